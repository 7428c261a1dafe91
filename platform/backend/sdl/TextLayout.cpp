// Greedy line breaking measured with the font's own advances.
#include "platform/backend/sdl/TextLayout.h"

#include <algorithm>

namespace engine {
namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t';
}

// The byte after the UTF-8 sequence that starts at `pos`; continuation bytes are 10xxxxxx.
std::size_t NextCodePoint(std::string_view text, std::size_t pos) {
    ++pos;
    while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) ++pos;
    return pos;
}

}  // namespace

TextLayout::TextLayout(TTF_Font* font, std::string_view text, int wrapWidth) : font(font) {
    if (!font || text.empty()) return;
    lineSkip = TTF_FontLineSkip(font);
    std::size_t begin = 0;
    while (true) {
        std::size_t newline = text.find('\n', begin);
        std::string_view paragraph =
            text.substr(begin, newline == std::string_view::npos ? newline : newline - begin);
        if (!paragraph.empty() && paragraph.back() == '\r') paragraph.remove_suffix(1);
        BreakParagraph(paragraph, wrapWidth);
        if (newline == std::string_view::npos) break;
        begin = newline + 1;
    }
    for (const auto& line : lines) width = std::max(width, line.width);
    height = static_cast<int>(lines.size() - 1) * lineSkip + TTF_FontHeight(font);
}

void TextLayout::BreakParagraph(std::string_view p, int wrapWidth) {
    if (wrapWidth <= 0) {
        Push(p);
        return;
    }
    std::size_t linesBefore = lines.size();
    std::size_t start = 0;  // first byte of the line being filled
    std::size_t end = 0;    // end of the words accepted on it; equal to start while it holds none
    std::size_t pos = 0;
    // The width of the words accepted on the line, and how many were added to it by estimate.
    int lineWidth = 0, estimated = 0;
    while (true) {
        std::size_t wordStart = pos;
        while (wordStart < p.size() && IsSpace(p[wordStart])) ++wordStart;
        if (wordStart >= p.size()) break;
        std::size_t wordEnd = wordStart;
        while (wordEnd < p.size() && !IsSpace(p[wordEnd])) ++wordEnd;

        // Measuring the whole line again for every word costs the square of its length. A word is
        // first added by the width of its own spaces and letters; only when that estimate comes within
        // its possible error (a pixel of rounding a word) of the wrap width is the line measured exactly,
        // so lines break exactly where measuring each whole line would break them.
        bool fits;
        if (end > start && wordEnd - end <= kLongRunBytes) {
            const int estimate = lineWidth + Measure(p.substr(end, wordEnd - end));
            const int error = estimated + 2;
            if (estimate + error <= wrapWidth) {
                fits = true;
                lineWidth = estimate;
                ++estimated;
            } else if (estimate - error > wrapWidth) {
                fits = false;
            } else {
                fits = Fits(p, start, wordEnd, wrapWidth);
                if (fits) {
                    lineWidth = Measure(p.substr(start, wordEnd - start));
                    estimated = 0;
                }
            }
        } else {
            fits = Fits(p, start, wordEnd, wrapWidth);
            if (fits) {
                lineWidth = Measure(p.substr(start, wordEnd - start));
                estimated = 0;
            }
        }

        if (fits) {
            end = pos = wordEnd;
        } else if (end == start) {
            // The word alone is wider than a line: it is cut between characters, as much per line as fits.
            std::size_t cut = LongestFittingPrefix(p, start, wordEnd, wrapWidth);
            Push(p.substr(start, cut - start));
            start = end = pos = cut;
        } else {
            Push(p.substr(start, end - start));
            start = end = pos = wordStart;
        }
    }
    if (end > start || lines.size() == linesBefore) Push(p.substr(start, end - start));
}

bool TextLayout::Fits(std::string_view p, std::size_t begin, std::size_t end, int wrapWidth) {
    // A run far longer than a line could hold (a document without spaces) is not measured whole for
    // every line it fills: what fits of it is found by growing a prefix instead.
    if (end - begin > kLongRunBytes) return LongestFittingPrefix(p, begin, end, wrapWidth) == end;
    return Measure(p.substr(begin, end - begin)) <= wrapWidth;
}

std::size_t TextLayout::LongestFittingPrefix(std::string_view p, std::size_t begin, std::size_t limit,
                                             int wrapWidth) {
    // Ends of the first characters after `begin`, collected as far as they are needed.
    std::vector<std::size_t> ends{std::min(NextCodePoint(p, begin), limit)};
    auto endOf = [&](std::size_t index) {
        while (ends.size() <= index && ends.back() < limit)
            ends.push_back(std::min(NextCodePoint(p, ends.back()), limit));
        return ends[std::min(index, ends.size() - 1)];
    };
    auto fits = [&](std::size_t index) {
        return Measure(p.substr(begin, endOf(index) - begin)) <= wrapWidth;
    };
    // Widths grow with each character. A window that doubles until it no longer fits bounds the work by
    // the length of the line, not of the run; bisection then finds the longest fitting prefix in it.
    std::size_t lo = 0, hi = 1;
    while (endOf(hi) < limit && fits(hi)) {
        lo = hi;
        hi *= 2;
    }
    if (endOf(hi) >= limit) hi = ends.size() - 1;
    if (fits(hi)) return endOf(hi);
    while (lo + 1 < hi) {
        std::size_t mid = (lo + hi) / 2;
        if (fits(mid))
            lo = mid;
        else
            hi = mid;
    }
    return endOf(lo);
}

int TextLayout::Measure(std::string_view text) {
    if (text.empty()) return 0;
    scratch.assign(text);
    int w = 0, h = 0;
    if (TTF_SizeUTF8(font, scratch.c_str(), &w, &h) != 0) return 0;
    return w;
}

void TextLayout::Push(std::string_view text) {
    lines.push_back({text, Measure(text)});
}

}  // namespace engine
