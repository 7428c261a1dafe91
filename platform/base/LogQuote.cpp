/*
 * Builds the quoted text piece by piece, a piece being one ASCII character, possibly escaped, or
 * one multi-byte sequence copied as it is. A piece is added whole or not at all.
 */
#include "platform/base/LogQuote.h"

#include <cstdio>

namespace engine {
namespace {

std::string Escape(unsigned char c) {
    switch (c) {
        case '\n':
            return "\\n";
        case '\r':
            return "\\r";
        case '\t':
            return "\\t";
        case '\\':
            return "\\\\";
        default:
            break;
    }
    if (c < 0x20 || c == 0x7F) {
        // Four characters such as \x1B, plus the terminating zero.
        char buffer[5];
        std::snprintf(buffer, sizeof buffer, "\\x%02X", c);
        return buffer;
    }
    return std::string(1, static_cast<char>(c));
}

// The length of the UTF-8 sequence a lead byte opens; 1 for a stray continuation byte, so that a
// broken sequence is still consumed byte by byte.
std::size_t SequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead < 0xF8) return 4;
    // Bytes from 0xF8 up open no sequence and count as 1.
    if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}

}  // namespace

std::string QuoteForLog(std::string_view text, std::size_t limit) {
    std::string out;
    out.reserve(std::min(text.size(), limit) + 16);
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::string piece;
        std::size_t consumed = 1;
        if (c < 0x80) {
            piece = Escape(c);
        } else {
            // A sequence broken off by the end of the text takes only the bytes left.
            consumed = std::min(SequenceLength(c), text.size() - i);
            piece.assign(text.substr(i, consumed));
        }
        // The limit counts escaped bytes: with 3, "ab" and a newline stop after "ab", as \n would
        // make 4.
        if (out.size() + piece.size() > limit) break;
        out += piece;
        i += consumed;
    }
    if (i < text.size()) out += " [cut; " + std::to_string(text.size()) + " bytes in all]";
    return out;
}

}  // namespace engine
