#include "platform/common/run_time_error_text.h"

static void Append(ShortString& text, const char* literal) {
    while (*literal != '\0' && text.length < 255) {
        text.text[text.length++] = *literal++;
    }
}

static void AppendHexWord(ShortString& text, uint16_t value) {
    static const char digits[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4) {
        text.text[text.length++] = digits[(value >> shift) & 0xF];
    }
}

ShortString RunTimeErrorText(uint8_t code, uint16_t segment, uint16_t offset) {
    ShortString text;
    text.length = 0;
    Append(text, "Runtime error ");
    text.text[text.length++] = static_cast<char>('0' + code / 100);
    text.text[text.length++] = static_cast<char>('0' + code / 10 % 10);
    text.text[text.length++] = static_cast<char>('0' + code % 10);
    Append(text, " at ");
    AppendHexWord(text, segment);
    text.text[text.length++] = ':';
    AppendHexWord(text, offset);
    Append(text, ".\r\n");
    return text;
}
