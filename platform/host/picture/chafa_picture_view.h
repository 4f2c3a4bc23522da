// The picture through chafa: Unicode block symbols, sixel or kitty graphics.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/picture/picture_mode.h"
#include "platform/host/picture/picture_view.h"

typedef struct ChafaCanvas ChafaCanvas;
typedef struct ChafaTermInfo ChafaTermInfo;

namespace vpc {

class ChafaPictureView : public PictureView {
public:
    ChafaPictureView(int terminalFd, PictureMode mode);
    ~ChafaPictureView() override;
    ChafaPictureView(const ChafaPictureView&) = delete;
    ChafaPictureView& operator=(const ChafaPictureView&) = delete;

    void Draw(const uint8_t* videoMemory, const TextCell* text, int columns, int rows) override;
    void Leave() override;

    // What Draw writes, without writing it.
    std::string Render(const uint8_t* videoMemory, const TextCell* text, int columns, int rows);

private:
    void PrepareCanvas(int columns, int rows);
    void ExpandPixels(const uint8_t* videoMemory);
    void AppendPicture(int rows, std::string* out);

    int fd_;
    PictureMode mode_;
    ChafaTermInfo* termInfo_;
    ChafaCanvas* canvas_ = nullptr;
    int canvasColumns_ = 0;
    int canvasRows_ = 0;
    std::vector<uint32_t> pixels_;
};

}  // namespace vpc
