#include "platform/pc/screens.h"
#include "platform/vpc/terminal/picture/chafa_picture_view.h"

#include <chafa.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/vpc/terminal/picture/text_overlay.h"

extern char** environ;

namespace vpc {
namespace {

const int kBytesPerRow = PictureWidth / 8;
const int PictureBytes = kBytesPerRow * PictureHeight;
const int kTextCells = TextColumns * TextRows;

// Where the terminal does not say how big a cell is in pixels.
const int kDefaultCellWidth = 10;
const int kDefaultCellHeight = 20;

// Under the text (so the overlay shows) and without moving the cursor (so nothing scrolls).
const char kKittyImageStart[] = "\x1b_Ga=T,f=%1,s=%2,v=%3,c=%4,r=%5,z=-1,C=1,m=1\x1b\\";
const char kKittyDeleteImages[] = "\x1b_Ga=d,d=A\x1b\\";

// Never matches a cell, so that every cell is written.
const TerminalCell kUnknownCell{0xFFFFFFFF, 0xFF, 0xFF};

ChafaTermInfo* MakeTermInfo(PictureMode mode) {
    ChafaTermDb* db = chafa_term_db_get_default();
    ChafaTermInfo* info = chafa_term_db_detect(db, environ);
    // The database knows terminals by name only; what we detected ourselves may be missing.
    ChafaTermInfo* fallback = chafa_term_db_get_fallback_info(db);
    chafa_term_info_supplement(info, fallback);
    chafa_term_info_unref(fallback);
    if (mode == PictureMode::Kitty) {
        chafa_term_info_set_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1,
                                kKittyImageStart, nullptr);
    }
    return info;
}

void CellSize(int fd, int* width, int* height) {
    *width = kDefaultCellWidth;
    *height = kDefaultCellHeight;
    winsize size;
    if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_xpixel > 0 && size.ws_ypixel > 0 &&
        size.ws_col > 0 && size.ws_row > 0) {
        *width = size.ws_xpixel / size.ws_col;
        *height = size.ws_ypixel / size.ws_row;
    }
}

void WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t count = write(fd, data.data() + done, data.size() - done);
        if (count > 0) {
            done += static_cast<size_t>(count);
        } else if (count < 0 && errno == EAGAIN) {
            pollfd waiting = {fd, POLLOUT, 0};
            poll(&waiting, 1, 100);
        } else if (count < 0 && errno == EINTR) {
            continue;
        } else {
            return;  // the terminal is gone; nothing to show it on
        }
    }
}

}  // namespace

ChafaPictureView::ChafaPictureView(int terminalFd, PictureMode mode)
    : fd_(terminalFd), mode_(mode), drawnPicture_(PictureBytes), drawnText_(kTextCells) {
    // A redraw is a few cells, or a whole image now and then: worker threads would cost more
    // than they save.
    chafa_set_n_threads(1);
    if (mode_ != PictureMode::Symbols) {
        termInfo_ = MakeTermInfo(mode);
        pixels_.resize(static_cast<size_t>(PictureWidth) * PictureHeight);
    }
}

ChafaPictureView::~ChafaPictureView() {
    if (canvas_ != nullptr) chafa_canvas_unref(canvas_);
    if (termInfo_ != nullptr) chafa_term_info_unref(termInfo_);
}

bool ChafaPictureView::ChangedPixels(const uint8_t* videoMemory, PixelArea* changed) const {
    int firstRow = -1, lastRow = -1, firstByte = kBytesPerRow, lastByte = -1;
    for (int row = 0; row < PictureHeight; ++row) {
        const uint8_t* now = videoMemory + row * kBytesPerRow;
        const uint8_t* before = drawnPicture_.data() + row * kBytesPerRow;
        if (std::memcmp(now, before, kBytesPerRow) == 0) continue;
        if (firstRow < 0) firstRow = row;
        lastRow = row;
        int first = 0, last = kBytesPerRow - 1;
        while (now[first] == before[first]) ++first;
        while (now[last] == before[last]) --last;
        if (first < firstByte) firstByte = first;
        if (last > lastByte) lastByte = last;
    }
    if (firstRow < 0) return false;
    *changed = PixelArea{firstByte * 8, lastByte * 8 + 7, firstRow, lastRow};
    return true;
}

bool ChafaPictureView::TextChanged(const TextCell* text) const {
    for (int i = 0; i < kTextCells; ++i) {
        TextCell was = text != nullptr ? text[i] : TextCell{0, 0};
        if (was.code != drawnText_[i].code || was.attribute != drawnText_[i].attribute) return true;
    }
    return false;
}

bool ChafaPictureView::SameTerminal(int columns, int rows) const {
    return drawn_ && columns == drawnColumns_ && rows == drawnRows_;
}

void ChafaPictureView::Remember(const uint8_t* videoMemory, const TextCell* text, int columns,
                                int rows) {
    std::memcpy(drawnPicture_.data(), videoMemory, PictureBytes);
    for (int i = 0; i < kTextCells; ++i) drawnText_[i] = text != nullptr ? text[i] : TextCell{0, 0};
    drawnColumns_ = columns;
    drawnRows_ = rows;
    drawn_ = true;
}

PictureChange ChafaPictureView::Pending(const uint8_t* videoMemory, const TextCell* text,
                                        int columns, int rows) {
    if (columns <= 0 || rows <= 0) return PictureChange::None;
    if (!SameTerminal(columns, rows)) return PictureChange::Whole;
    PixelArea changed;
    bool pictureChanged = ChangedPixels(videoMemory, &changed);
    if (!pictureChanged) return TextChanged(text) ? PictureChange::Part : PictureChange::None;
    if (mode_ != PictureMode::Symbols) return PictureChange::Whole;
    CellArea area = sampler_.Covering(changed.firstX, changed.lastX, changed.firstY, changed.lastY);
    bool everywhere = area.left == 0 && area.top == 0 && area.right == columns && area.bottom == rows;
    return everywhere ? PictureChange::Whole : PictureChange::Part;
}

void ChafaPictureView::RenderSymbols(const uint8_t* videoMemory, const TextCell* text,
                                     int columns, int rows, std::string* out) {
    size_t cells = static_cast<size_t>(columns) * rows;
    CellArea area;
    bool whole = !SameTerminal(columns, rows);
    if (whole) {
        sampler_.Prepare(columns, rows);
        samples_.assign(cells * kSamplesPerCell, 0);
        freshSamples_.assign(cells * kSamplesPerCell, 0);
        pictureCells_.assign(cells, TerminalCell());
        shownCells_.assign(cells, kUnknownCell);
        area = CellArea{0, 0, columns, rows};
    } else {
        PixelArea changed;
        if (ChangedPixels(videoMemory, &changed)) {
            area = sampler_.Covering(changed.firstX, changed.lastX, changed.firstY, changed.lastY);
        }
    }

    // Only cells whose samples moved need chafa's work.
    sampler_.Sample(videoMemory, area, freshSamples_.data());
    std::vector<const uint8_t*> picked;
    std::vector<size_t> pickedCells;
    for (int row = area.top; row < area.bottom; ++row) {
        for (int column = area.left; column < area.right; ++column) {
            size_t cell = static_cast<size_t>(row) * columns + column;
            uint8_t* kept = &samples_[cell * kSamplesPerCell];
            const uint8_t* fresh = &freshSamples_[cell * kSamplesPerCell];
            if (!whole && std::memcmp(kept, fresh, kSamplesPerCell) == 0) continue;
            std::memcpy(kept, fresh, kSamplesPerCell);
            picked.push_back(kept);
            pickedCells.push_back(cell);
        }
    }
    std::vector<TerminalCell> symbols(picked.size());
    symbols_.Pick(picked, symbols.data());
    for (size_t k = 0; k < pickedCells.size(); ++k) pictureCells_[pickedCells[k]] = symbols[k];

    wantedCells_ = pictureCells_;
    if (text != nullptr) PlaceTextOverlay(text, columns, rows, wantedCells_.data());
    AppendCells(wantedCells_.data(), shownCells_.data(), columns, rows, out);
}

void ChafaPictureView::PrepareImageCanvas(int columns, int rows) {
    if (canvas_ != nullptr && columns == canvasColumns_ && rows == canvasRows_) return;
    if (canvas_ != nullptr) chafa_canvas_unref(canvas_);

    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_geometry(config, columns, rows);
    chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
    int cellWidth, cellHeight;
    if (mode_ == PictureMode::Sixel) {
        chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_SIXELS);
        // Two colours are all a bilevel picture needs, and far cheaper than a palette of its own.
        chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_FGBG);
        chafa_canvas_config_set_fg_color(config, 0xFFFFFF);
        chafa_canvas_config_set_bg_color(config, 0x000000);
        // Sixel pixels are the screen's own.
        CellSize(fd_, &cellWidth, &cellHeight);
    } else {
        chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_KITTY);
        chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
        // The terminal fits the image to the cells itself: send about the picture's own pixels.
        cellWidth = (PictureWidth + columns - 1) / columns;
        cellHeight = (PictureHeight + rows - 1) / rows;
    }
    chafa_canvas_config_set_cell_geometry(config, cellWidth, cellHeight);
    canvas_ = chafa_canvas_new(config);
    chafa_canvas_config_unref(config);
    canvasColumns_ = columns;
    canvasRows_ = rows;
}

void ChafaPictureView::ExpandPixels(const uint8_t* videoMemory) {
    uint32_t* pixel = pixels_.data();
    for (int offset = 0; offset < PictureBytes; ++offset) {
        uint8_t byte = videoMemory[offset];
        for (int bit = 7; bit >= 0; --bit) {
            // RGBA bytes in memory order; opaque either way.
            *pixel++ = (byte >> bit) & 1 ? 0xFFFFFFFFu : 0xFF000000u;
        }
    }
}

void ChafaPictureView::RenderImage(const uint8_t* videoMemory, const TextCell* text, int columns,
                                   int rows, std::string* out) {
    // A sixel image that reaches the last row scrolls the screen; keep that row free.
    int pictureRows = mode_ == PictureMode::Sixel && rows > 1 ? rows - 1 : rows;
    PrepareImageCanvas(columns, pictureRows);
    ExpandPixels(videoMemory);
    chafa_canvas_draw_all_pixels(canvas_, CHAFA_PIXEL_RGBA8_UNASSOCIATED,
                                 reinterpret_cast<const guint8*>(pixels_.data()), PictureWidth, PictureHeight,
                                 PictureWidth * 4);
    GString* printed = chafa_canvas_print(canvas_, termInfo_);
    if (mode_ == PictureMode::Kitty) *out += kKittyDeleteImages;
    *out += "\x1b[H";
    out->append(printed->str, printed->len);
    *out += "\x1b[0m";
    g_string_free(printed, TRUE);
    if (text != nullptr) AppendTextOverlay(text, columns, rows, out);
}

std::string ChafaPictureView::Render(const uint8_t* videoMemory, const TextCell* text,
                                     int columns, int rows) {
    std::string out;
    if (columns <= 0 || rows <= 0) return out;
    if (mode_ == PictureMode::Symbols) {
        RenderSymbols(videoMemory, text, columns, rows, &out);
    } else {
        RenderImage(videoMemory, text, columns, rows, &out);
    }
    Remember(videoMemory, text, columns, rows);
    return out;
}

void ChafaPictureView::Draw(const uint8_t* videoMemory, const TextCell* text, int columns,
                            int rows) {
    WriteAll(fd_, Render(videoMemory, text, columns, rows));
}

void ChafaPictureView::Forget() { drawn_ = false; }

void ChafaPictureView::Leave() {
    if (mode_ == PictureMode::Kitty) WriteAll(fd_, kKittyDeleteImages);
    drawn_ = false;
}

}  // namespace vpc
