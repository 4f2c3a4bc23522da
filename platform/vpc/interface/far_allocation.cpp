// Blocks of conventional memory for the program's lifetime (kept apart: it needs the run time).
#include "platform/far_memory.h"
#include "platform/vpc/machine/machine.h"
#include "platform/runtime.h"

namespace {
constexpr uint8_t kHeapOverflow = 203;
}

FarPointer AllocateFarMemory(uint16_t paragraphs) {
    uint16_t segment = 0;
    if (!vpc::CurrentMachine().AllocateParagraphs(paragraphs, segment)) {
        RaiseRunTimeError(kHeapOverflow);
    }
    return MakeFarPointer(segment, 0);
}
