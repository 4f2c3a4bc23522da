#include "platform/runtime.h"

static const uint8_t Blank = ' ';

// Positions past 255 cannot be told apart; 255 still says "failed".
static uint8_t Position(uint16_t index) {
    return index >= 255 ? 255 : static_cast<uint8_t>(index + 1);
}

static int32_t Fail(uint16_t index, uint8_t& errorPosition) {
    errorPosition = Position(index);
    return 0;
}

static int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

int32_t ParseLongText(const ShortString& text, uint8_t& errorPosition) {
    uint16_t i = 0;
    while (i < text.length && static_cast<uint8_t>(text.text[i]) == Blank) {
        ++i;
    }
    bool negative = false;
    if (i < text.length && (text.text[i] == '+' || text.text[i] == '-')) {
        negative = text.text[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < text.length && text.text[i] == '$') {
        hex = true;
        ++i;
    }
    if (i >= text.length) {
        return Fail(i, errorPosition);
    }
    // Hexadecimal fills all 32 bits ($FFFFFFFF is -1); decimal stays within the signed range.
    uint32_t limit = hex ? 0xFFFFFFFFu : (negative ? 0x80000000u : 0x7FFFFFFFu);
    uint32_t base = hex ? 16 : 10;
    uint32_t magnitude = 0;
    for (; i < text.length; ++i) {
        int digit = hex ? HexDigitValue(text.text[i])
                        : (text.text[i] >= '0' && text.text[i] <= '9' ? text.text[i] - '0' : -1);
        if (digit < 0 || magnitude > (limit - static_cast<uint32_t>(digit)) / base) {
            return Fail(i, errorPosition);
        }
        magnitude = magnitude * base + static_cast<uint32_t>(digit);
    }
    errorPosition = 0;
    return static_cast<int32_t>(negative ? 0u - magnitude : magnitude);
}
