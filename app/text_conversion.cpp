#include "app/text_conversion.h"

#include "platform/runtime.h"

uint8_t UpperCaseChar(uint8_t code) {
    return (code >= 'a' && code <= 'z') ? static_cast<uint8_t>(code - 32) : code;
}

ShortString UpperCase(const ShortString& text) {
    ShortString result;
    result.length = text.length;
    for (uint16_t i = 0; i < text.length; ++i) {
        result.text[i] = static_cast<char>(UpperCaseChar(static_cast<uint8_t>(text.text[i])));
    }
    return result;
}

int16_t ParseInteger(const ShortString& text) {
    uint8_t errorPosition;
    // ParseLongText already gives 0 for anything that does not convert.
    return static_cast<int16_t>(ParseLongText(text, errorPosition));
}
