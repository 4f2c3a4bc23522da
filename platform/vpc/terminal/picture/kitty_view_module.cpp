// The module nimbo-picture-kitty: the kitty graphics view, with libpng and zlib behind its bands.
#include <type_traits>

#include "platform/vpc/terminal/picture/kitty_picture_view.h"
#include "platform/vpc/terminal/picture/picture_modules.h"

extern "C" vpc::PictureView* NimboMakeKittyPictureView(int terminalFd,
                                                       const vpc::TerminalGraphics& graphics) {
    return new vpc::KittyPictureView(terminalFd, graphics);
}
static_assert(std::is_same_v<decltype(NimboMakeKittyPictureView), vpc::MakeKittyViewEntry>);
