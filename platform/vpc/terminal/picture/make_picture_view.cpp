#include "platform/vpc/terminal/picture/chafa_picture_view.h"
#include "platform/vpc/terminal/picture/kitty_picture_view.h"
#include "platform/vpc/terminal/picture/picture_mode.h"
#include "platform/vpc/terminal/picture/picture_view.h"
#include "platform/vpc/terminal/picture/window_picture_view.h"

namespace vpc {

std::unique_ptr<PictureView> MakePictureView(int terminalFd, const EnvironmentLookup& environment,
                                             const WindowKeys& windowKeys) {
    TerminalGraphics graphics = DetectTerminalGraphics(terminalFd, environment);
    switch (graphics.mode) {
        case PictureMode::Kitty: return std::make_unique<KittyPictureView>(terminalFd, graphics);
        case PictureMode::Window:
            if (std::unique_ptr<WindowPictureView> window = WindowPictureView::Open(terminalFd, windowKeys)) {
                return window;
            }
            // A desktop that cannot be reached: the terminal's symbols after all.
            graphics.mode = PictureMode::Symbols;
            break;
        case PictureMode::Sixel:
        case PictureMode::Symbols: break;
    }
    return std::make_unique<ChafaPictureView>(terminalFd, graphics);
}

}  // namespace vpc
