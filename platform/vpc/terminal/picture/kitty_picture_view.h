// The picture through the kitty graphics protocol, as PNG images in bands of one cell row, so
// that a reception sends only the band its new row falls into. The terminal scales each band to
// its cells; the bands together keep the picture's 4:3 shape.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/vpc/terminal/picture/picture_fit.h"
#include "platform/vpc/terminal/picture/picture_mode.h"
#include "platform/vpc/terminal/picture/picture_view.h"
#include "platform/vpc/terminal/picture/terminal_cells.h"
#include "platform/vpc/terminal/picture/text_overlay.h"

namespace vpc {

class KittyPictureView : public PictureView {
public:
    KittyPictureView(int terminalFd, const TerminalGraphics& graphics);

    void Draw(const uint8_t* videoMemory, const TextCell* text, int columns, int rows) override;
    PictureChange Pending(const uint8_t* videoMemory, const TextCell* text, int columns,
                          int rows) override;
    void Forget() override;
    void Leave() override;

    // What Draw writes, without writing it; the view then takes it as shown.
    std::string Render(const uint8_t* videoMemory, const TextCell* text, int columns, int rows);

private:
    PictureFit Fit(int columns, int rows) const;
    bool SameTerminal(int columns, int rows) const;
    int FirstPixelRow(int band) const;
    bool BandChanged(const uint8_t* videoMemory, int band) const;
    int ChangedBands(const uint8_t* videoMemory) const;
    void AppendBand(const uint8_t* videoMemory, int band, std::string* out) const;

    int fd_;
    TerminalGraphics graphics_;

    // What the terminal shows, when `drawn_`.
    bool drawn_ = false;
    int drawnColumns_ = 0, drawnRows_ = 0;
    PictureFit fit_{};
    std::vector<uint8_t> drawnPicture_;
    DrawnTextLayer drawnText_;
    std::vector<TerminalCell> shownText_;
};

}  // namespace vpc
