// The picture through chafa: Unicode block symbols or sixel graphics. Symbols are kept cell by
// cell, so that a change is drawn as the cells it touches; sixels draw the whole image each time,
// in the picture's 4:3 shape.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/vpc/terminal/picture/cell_sampler.h"
#include "platform/vpc/terminal/picture/chafa_symbols.h"
#include "platform/vpc/terminal/picture/picture_mode.h"
#include "platform/vpc/terminal/picture/picture_view.h"
#include "platform/vpc/terminal/picture/terminal_cells.h"
#include "platform/vpc/terminal/picture/text_overlay.h"

typedef struct ChafaCanvas ChafaCanvas;
typedef struct ChafaTermInfo ChafaTermInfo;

namespace vpc {

class ChafaPictureView : public PictureView {
public:
    // `graphics.mode` is Symbols or Sixel.
    ChafaPictureView(int terminalFd, const TerminalGraphics& graphics);
    ~ChafaPictureView() override;
    ChafaPictureView(const ChafaPictureView&) = delete;
    ChafaPictureView& operator=(const ChafaPictureView&) = delete;

    void Draw(const uint8_t* videoMemory, const TextCell* text, int columns, int rows) override;
    PictureChange Pending(const uint8_t* videoMemory, const TextCell* text, int columns,
                          int rows) override;
    void Forget() override;
    void Leave() override;

    // What Draw writes, without writing it; the view then takes it as shown.
    std::string Render(const uint8_t* videoMemory, const TextCell* text, int columns, int rows);

private:
    // The pixels that differ from the last picture drawn, as a rectangle; false when none do.
    struct PixelArea {
        int firstX, lastX, firstY, lastY;
    };
    bool ChangedPixels(const uint8_t* videoMemory, PixelArea* changed) const;
    bool SameTerminal(int columns, int rows) const;
    // The text and the terminal size drawn; each way of drawing takes the picture it drew.
    void Remember(const TextCell* text, int columns, int rows);

    // Marks in `changedCells_` the cells whose samples take in pixels which differ from the last
    // picture drawn, and takes the rows as drawn.
    void MarkChangedCells(const uint8_t* videoMemory, int columns);
    // Has the marked cells picked afresh, and unmarks them.
    void PickChangedCells(const uint8_t* videoMemory, int columns, int rows);
    void RenderSymbols(const uint8_t* videoMemory, const TextCell* text, int columns, int rows,
                       std::string* out);
    void RenderSixels(const uint8_t* videoMemory, const TextCell* text, int columns, int rows,
                      std::string* out);
    void PrepareSixelCanvas(int width, int height);
    void ExpandPixels(const uint8_t* videoMemory);

    int fd_;
    PictureMode mode_;
    TerminalGraphics graphics_;

    // What the terminal shows, when `drawn_`.
    bool drawn_ = false;
    int drawnColumns_ = 0, drawnRows_ = 0;
    std::vector<uint8_t> drawnPicture_;
    DrawnTextLayer drawnText_;

    // Symbols: one cell row's samples at a time, each cell's symbol, and the cells on the
    // terminal with the text.
    CellSampler sampler_;
    ChafaSymbols symbols_;
    std::vector<uint8_t> samples_;
    std::vector<TerminalCell> pictureCells_, wantedCells_, shownCells_;
    std::vector<uint8_t> changedCells_;

    // Sixel.
    ChafaTermInfo* termInfo_ = nullptr;
    ChafaCanvas* canvas_ = nullptr;
    int canvasWidth_ = 0;
    int canvasHeight_ = 0;
    std::vector<uint32_t> pixels_;
};

}  // namespace vpc
