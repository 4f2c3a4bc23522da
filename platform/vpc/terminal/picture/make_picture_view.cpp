#include "platform/vpc/terminal/picture/chafa_picture_view.h"
#include "platform/vpc/terminal/picture/picture_mode.h"
#include "platform/vpc/terminal/picture/picture_view.h"

namespace vpc {

std::unique_ptr<PictureView> MakePictureView(int terminalFd, const EnvironmentLookup& environment) {
    return std::make_unique<ChafaPictureView>(terminalFd, DetectPictureMode(terminalFd, environment));
}

}  // namespace vpc
