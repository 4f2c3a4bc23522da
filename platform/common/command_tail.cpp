#include "platform/common/command_tail.h"

static bool IsSeparator(char c) { return static_cast<uint8_t>(c) <= 32; }

// Start of the next argument at or after `from`, or `length` when there is none.
static uint16_t SkipSeparators(const char* tail, uint16_t length, uint16_t from) {
    while (from < length && IsSeparator(tail[from])) {
        ++from;
    }
    return from;
}

static uint16_t SkipArgument(const char* tail, uint16_t length, uint16_t from) {
    while (from < length && !IsSeparator(tail[from])) {
        ++from;
    }
    return from;
}

uint8_t CountTailArguments(const char* tail, uint16_t length) {
    uint8_t count = 0;
    uint16_t at = SkipSeparators(tail, length, 0);
    while (at < length && count < 255) {
        ++count;
        at = SkipSeparators(tail, length, SkipArgument(tail, length, at));
    }
    return count;
}

ShortString TailArgument(const char* tail, uint16_t length, uint8_t n) {
    ShortString argument;
    argument.length = 0;
    uint16_t at = SkipSeparators(tail, length, 0);
    for (uint8_t index = 1; n != 0 && at < length; ++index) {
        uint16_t end = SkipArgument(tail, length, at);
        if (index == n) {
            for (uint16_t i = at; i < end && argument.length < 255; ++i) {
                argument.text[argument.length++] = tail[i];
            }
            break;
        }
        at = SkipSeparators(tail, length, end);
    }
    return argument;
}
