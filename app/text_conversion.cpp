#include "app/text_conversion.h"

#include "platform/runtime.h"

ShortString UpperCase(const ShortString& text) {
    ShortString result;
    result.length = text.length;
    for (uint16_t i = 0; i < text.length; ++i) {
        char c = text.text[i];
        result.text[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    }
    return result;
}

int16_t ParseInteger(const ShortString& text) {
    uint8_t errorPosition;
    // ParseLongText already gives 0 for anything that does not convert.
    return static_cast<int16_t>(ParseLongText(text, errorPosition));
}
