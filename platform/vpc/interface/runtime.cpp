#include "platform/vpc/interface/command_line.h"

#include <string>

#include "platform/common/command_tail.h"
#include "platform/runtime.h"

namespace vpc {
namespace {

std::string tail;

uint16_t TailLength() { return static_cast<uint16_t>(tail.size() > 0xFFFF ? 0xFFFF : tail.size()); }

}  // namespace

void SetCommandLine(int argc, char** argv) {
    tail.clear();
    for (int i = 1; i < argc; ++i) {
        if (i > 1) tail += ' ';
        tail += argv[i];
    }
}

}  // namespace vpc

uint8_t ArgumentCount() { return CountTailArguments(vpc::tail.data(), vpc::TailLength()); }

ShortString ArgumentText(uint8_t n) {
    return TailArgument(vpc::tail.data(), vpc::TailLength(), n);
}
