#include "platform/host/picture/chafa_picture_view.h"

#include <chafa.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/host/picture/text_overlay.h"

extern char** environ;

namespace vpc {
namespace {

const int kWidth = 640;
const int kHeight = 480;
const int kBytesPerRow = kWidth / 8;

// Where the terminal does not say how big a cell is in pixels.
const int kDefaultCellWidth = 10;
const int kDefaultCellHeight = 20;

// Under the text (so the overlay shows) and without moving the cursor (so nothing scrolls).
const char kKittyImageStart[] = "\x1b_Ga=T,f=%1,s=%2,v=%3,c=%4,r=%5,z=-1,C=1,m=1\x1b\\";
const char kKittyDeleteImages[] = "\x1b_Ga=d,d=A\x1b\\";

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
    : fd_(terminalFd), mode_(mode), termInfo_(MakeTermInfo(mode)),
      pixels_(static_cast<size_t>(kWidth) * kHeight) {}

ChafaPictureView::~ChafaPictureView() {
    if (canvas_ != nullptr) chafa_canvas_unref(canvas_);
    chafa_term_info_unref(termInfo_);
}

void ChafaPictureView::PrepareCanvas(int columns, int rows) {
    if (canvas_ != nullptr && columns == canvasColumns_ && rows == canvasRows_) return;
    if (canvas_ != nullptr) chafa_canvas_unref(canvas_);

    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_geometry(config, columns, rows);
    chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
    // Repeat-character sequences are not understood everywhere.
    chafa_canvas_config_set_optimizations(config, CHAFA_OPTIMIZATION_REUSE_ATTRIBUTES);
    if (mode_ == PictureMode::Symbols) {
        chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_SYMBOLS);
        chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_INDEXED_16);
        ChafaSymbolMap* symbols = chafa_symbol_map_new();
        chafa_symbol_map_add_by_tags(symbols, static_cast<ChafaSymbolTags>(
                                                  CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_SPACE));
        chafa_symbol_map_remove_by_tags(symbols, static_cast<ChafaSymbolTags>(
                                                     CHAFA_SYMBOL_TAG_BAD | CHAFA_SYMBOL_TAG_WIDE));
        chafa_canvas_config_set_symbol_map(config, symbols);
        chafa_symbol_map_unref(symbols);
    } else {
        chafa_canvas_config_set_pixel_mode(config, mode_ == PictureMode::Sixel
                                                       ? CHAFA_PIXEL_MODE_SIXELS
                                                       : CHAFA_PIXEL_MODE_KITTY);
        chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
        int cellWidth, cellHeight;
        CellSize(fd_, &cellWidth, &cellHeight);
        chafa_canvas_config_set_cell_geometry(config, cellWidth, cellHeight);
    }
    canvas_ = chafa_canvas_new(config);
    chafa_canvas_config_unref(config);
    canvasColumns_ = columns;
    canvasRows_ = rows;
}

void ChafaPictureView::ExpandPixels(const uint8_t* videoMemory) {
    uint32_t* pixel = pixels_.data();
    for (int offset = 0; offset < kBytesPerRow * kHeight; ++offset) {
        uint8_t byte = videoMemory[offset];
        for (int bit = 7; bit >= 0; --bit) {
            // RGBA bytes in memory order; opaque either way.
            *pixel++ = (byte >> bit) & 1 ? 0xFFFFFFFFu : 0xFF000000u;
        }
    }
}

void ChafaPictureView::AppendPicture(int rows, std::string* out) {
    GString* printed = chafa_canvas_print(canvas_, termInfo_);
    if (mode_ == PictureMode::Symbols) {
        // Each row placed on its own: the terminal may not turn a line feed into a new line.
        const char* line = printed->str;
        for (int row = 0; row < rows && line != nullptr; ++row) {
            const char* end = strchr(line, '\n');
            *out += "\x1b[" + std::to_string(row + 1) + ";1H";
            out->append(line, end != nullptr ? static_cast<size_t>(end - line) : strlen(line));
            line = end != nullptr ? end + 1 : nullptr;
        }
    } else {
        if (mode_ == PictureMode::Kitty) *out += kKittyDeleteImages;
        *out += "\x1b[H";
        out->append(printed->str, printed->len);
    }
    *out += "\x1b[0m";
    g_string_free(printed, TRUE);
}

std::string ChafaPictureView::Render(const uint8_t* videoMemory, const TextCell* text,
                                     int columns, int rows) {
    std::string out;
    if (columns <= 0 || rows <= 0) return out;
    // A sixel image that reaches the last row scrolls the screen; keep that row free.
    int pictureRows = mode_ == PictureMode::Sixel && rows > 1 ? rows - 1 : rows;
    PrepareCanvas(columns, pictureRows);
    ExpandPixels(videoMemory);
    chafa_canvas_draw_all_pixels(canvas_, CHAFA_PIXEL_RGBA8_UNASSOCIATED,
                                 reinterpret_cast<const guint8*>(pixels_.data()), kWidth, kHeight,
                                 kWidth * 4);
    AppendPicture(pictureRows, &out);
    if (text != nullptr) AppendTextOverlay(text, columns, rows, &out);
    return out;
}

void ChafaPictureView::Draw(const uint8_t* videoMemory, const TextCell* text, int columns,
                            int rows) {
    WriteAll(fd_, Render(videoMemory, text, columns, rows));
}

void ChafaPictureView::Leave() {
    if (mode_ == PictureMode::Kitty) WriteAll(fd_, kKittyDeleteImages);
}

}  // namespace vpc
