/*
 * Converts text between UTF-8 and UTF-16 in one forward pass each way, with a code point as the
 * middle step. Each loop decodes one character, has a helper encode it in the other form and steps
 * past the units it used; ASCII bytes are copied straight across. Input that does not decode
 * yields U+FFFD and the pass goes on, so neither direction reports a failure.
 */
#include "platform/base/Utf16.h"

#include <cstdint>

namespace engine {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

void AppendCodePoint(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        // The subtraction leaves 20 bits, ten for each surrogate: U+1F600 gives 0xF600, whose
        // halves 0x3D and 0x200 become D83D and DE00.
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // The lead byte takes the top bits and each following byte six more: U+20AC becomes E2 82
        // AC.
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    // Enough for any input, since no sequence yields more UTF-16 units than it has bytes.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<std::uint8_t>(text[i]);
        if (lead < 0x80) {
            out += static_cast<char16_t>(lead);
            ++i;
            continue;
        }
        // The well-formed sequences: how many bytes follow the lead byte, and the range the first of
        // them must lie in (it excludes overlong forms, surrogates and values past U+10FFFF).
        std::size_t follow = 0;
        std::uint8_t low = 0x80, high = 0xBF;
        char32_t c = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            follow = 1;
            c = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            follow = 2;
            c = lead & 0x0F;
            // After E0, a second byte below A0 would encode a value under U+0800; after ED, one
            // above 9F would land among the surrogates.
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            follow = 3;
            c = lead & 0x07;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            out += kReplacement;
            ++i;
            continue;
        }
        // Counts the lead byte plus the continuation bytes accepted so far. For E2 82 41 it stops
        // at 2, so the output is U+FFFD and then "A".
        std::size_t taken = 1;
        bool complete = true;
        for (std::size_t k = 0; k < follow; ++k) {
            if (i + taken >= text.size()) {
                complete = false;
                break;
            }
            const auto b = static_cast<std::uint8_t>(text[i + taken]);
            const bool fits = k == 0 ? (b >= low && b <= high) : (b >= 0x80 && b <= 0xBF);
            if (!fits) {
                complete = false;
                break;
            }
            c = c << 6 | (b & 0x3F);
            ++taken;
        }
        // A sequence cut short is replaced once as a whole; the byte that broke it starts afresh.
        if (complete)
            AppendCodePoint(out, c);
        else
            out += kReplacement;
        i += taken;
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    // Only a starting size: one unit can need three bytes.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        // The bounds test must come before the look at the next unit, as a high surrogate may end
        // the text.
        if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            // Skips the low half, which would otherwise be read again as a surrogate without a
            // partner.
            ++i;
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

}  // namespace engine
