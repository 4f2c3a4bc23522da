#include "platform/vpc/terminal/picture/window_picture_view.h"

#include <SDL.h>
#include <SDL_syswm.h>
// Xlib's, which PictureChange::None would meet.
#undef None

#include <cstring>
#include <string>

#include "platform/pc/screens.h"
#include "platform/vpc/terminal/picture/text_overlay.h"

namespace vpc {
namespace {

const char kTitle[] = "NIMBO picture";
const char kNote[] = "The picture is in its own window; the keys go to this terminal.";
}  // namespace

std::unique_ptr<WindowPictureView> WindowPictureView::Open(int terminalFd) {
    // Ctrl-C and termination belong to the program's own handling, not to SDL's quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
    return std::unique_ptr<WindowPictureView>(new WindowPictureView(terminalFd));
}

WindowPictureView::WindowPictureView(int terminalFd)
    : fd_(terminalFd), drawnPicture_(PictureBytes) {}

WindowPictureView::~WindowPictureView() {
    CloseWindow();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool WindowPictureView::OpenWindow() {
    if (window_ != nullptr) return true;
    if (closedByUser_) return false;
    window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                               PictureWidth, PictureHeight, SDL_WINDOW_RESIZABLE);
    if (window_ != nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (renderer_ != nullptr) {
        // Letterboxed to 4:3 at any window size; smoothed where it is not a whole multiple.
        SDL_RenderSetLogicalSize(renderer_, PictureWidth, PictureHeight);
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                     PictureWidth, PictureHeight);
    }
    if (texture_ == nullptr) {
        CloseWindow();
        return false;
    }
    SDL_SysWMinfo system;
    SDL_VERSION(&system.version);
    if (SDL_GetWindowWMInfo(window_, &system) && system.subsystem == SDL_SYSWM_X11) {
        eventFd_ = ConnectionNumber(system.info.x11.display);
    }
    return true;
}

void WindowPictureView::CloseWindow() {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    eventFd_ = -1;
    // The window's going reaches the desktop now, not at the next event.
    SDL_PumpEvents();
}

void WindowPictureView::Present() {
    void* pixels;
    int pitch;
    if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
    for (int y = 0; y < PictureHeight; ++y) {
        uint32_t* pixel = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
        const uint8_t* bytes = drawnPicture_.data() + y * PictureBytesPerRow;
        for (int x = 0; x < PictureWidth; ++x) {
            pixel[x] = (bytes[x / 8] >> (7 - x % 8)) & 1 ? 0xFFFFFFFFu : 0xFF000000u;
        }
    }
    SDL_UnlockTexture(texture_);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
}

// Also after drawing: what the desktop sent meanwhile waits in SDL's queue, where the
// descriptor no longer shows it.
void WindowPictureView::AnswerEvents() {
    SDL_Event event;
    bool uncovered = false;
    while (SDL_PollEvent(&event)) {
        if (event.type != SDL_WINDOWEVENT) continue;
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
            CloseWindow();
            closedByUser_ = true;
            return;
        }
        uncovered = uncovered || event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                    event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED;
    }
    if (uncovered && window_ != nullptr && drawn_) Present();
}

// The note on the last row; the text written over the picture above it, as in the other views.
void WindowPictureView::DrawTerminal(const TextCell* text, int columns, int rows) {
    std::string out;
    if (!drawn_ || columns != drawnColumns_ || rows != drawnRows_) {
        out += "\x1b[0m\x1b[2J\x1b[" + std::to_string(rows) + ";1H";
        out.append(kNote, std::min<size_t>(sizeof kNote - 1, static_cast<size_t>(columns)));
        shownText_.assign(static_cast<size_t>(columns) * (rows > 1 ? rows - 1 : rows), TerminalCell());
    }
    int textRows = rows > 1 ? rows - 1 : rows;
    AppendTextOverlayChanges(text, columns, textRows, &shownText_, &out);
    WriteToTerminal(fd_, out);
}

PictureChange WindowPictureView::Pending(const uint8_t* videoMemory, const TextCell* text,
                                         int columns, int rows) {
    if (!drawn_ || columns != drawnColumns_ || rows != drawnRows_) return PictureChange::Whole;
    bool changed = std::memcmp(videoMemory, drawnPicture_.data(), PictureBytes) != 0 ||
                   drawnText_.Differs(text);
    return changed ? PictureChange::Part : PictureChange::None;
}

void WindowPictureView::Draw(const uint8_t* videoMemory, const TextCell* text, int columns, int rows) {
    if (columns <= 0 || rows <= 0) return;
    DrawTerminal(text, columns, rows);
    std::memcpy(drawnPicture_.data(), videoMemory, PictureBytes);
    drawnText_.Take(text);
    drawnColumns_ = columns;
    drawnRows_ = rows;
    drawn_ = true;
    if (OpenWindow()) Present();
    AnswerEvents();
}

int WindowPictureView::EventDescriptor() const { return eventFd_; }

void WindowPictureView::Service() { AnswerEvents(); }

void WindowPictureView::Forget() { drawn_ = false; }

void WindowPictureView::Leave() {
    CloseWindow();
    closedByUser_ = false;
    drawn_ = false;
}

}  // namespace vpc
