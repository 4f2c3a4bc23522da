// The module nimbo-picture-chafa: chafa's view, with chafa and glib behind it.
#include <type_traits>

#include "platform/vpc/terminal/picture/chafa_picture_view.h"
#include "platform/vpc/terminal/picture/picture_modules.h"

extern "C" vpc::PictureView* NimboMakeChafaPictureView(int terminalFd,
                                                       const vpc::TerminalGraphics& graphics) {
    return new vpc::ChafaPictureView(terminalFd, graphics);
}
static_assert(std::is_same_v<decltype(NimboMakeChafaPictureView), vpc::MakeChafaViewEntry>);
