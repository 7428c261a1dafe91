// Conversions between UTF-8 texts and UTF-16 code units, for formats that count lengths in UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace engine {

// Each ill-formed part of the UTF-8 input (a stray continuation byte, a truncated or overlong sequence,
// an encoded surrogate, a value past U+10FFFF) becomes one U+FFFD per maximal subpart, as Unicode
// recommends, so the result is always well-formed UTF-16.
std::u16string Utf8ToUtf16(std::string_view text);

// A surrogate without its partner becomes U+FFFD, so the result is always well-formed UTF-8.
std::string Utf16ToUtf8(std::u16string_view text);

inline bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
inline bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace engine
