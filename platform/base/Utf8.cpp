#include "platform/base/Utf8.h"

namespace engine {
namespace {

// The length of the well-formed sequence at `pos`, or 0 with `bad` set to the bytes of the maximal
// ill-formed prefix there (at least 1). The ranges of the second byte follow the Unicode table of
// well-formed sequences, which rules out overlong forms, surrogates and values above U+10FFFF.
std::size_t SequenceAt(std::string_view s, std::size_t pos, std::size_t& bad) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b0 = byte(pos);
    bad = 1;
    if (b0 < 0x80) return 1;
    std::size_t length = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (pos + i >= s.size()) return 0;
        const unsigned char b = byte(pos + i);
        if (b < (i == 1 ? lo : 0x80) || b > (i == 1 ? hi : 0xBF)) return 0;
        bad = i + 1;
    }
    return length;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
    for (std::size_t pos = 0, bad = 0; pos < text.size();) {
        std::size_t n = SequenceAt(text, pos, bad);
        if (n == 0) return false;
        pos += n;
    }
    return true;
}

std::string ValidUtf8(std::string_view text) {
    if (IsValidUtf8(text)) return std::string(text);
    std::string out;
    out.reserve(text.size() + 16);
    for (std::size_t pos = 0, bad = 0; pos < text.size();) {
        std::size_t n = SequenceAt(text, pos, bad);
        if (n > 0) {
            out.append(text, pos, n);
            pos += n;
        } else {
            out += "\xEF\xBF\xBD";
            pos += bad;
        }
    }
    return out;
}

}  // namespace engine
