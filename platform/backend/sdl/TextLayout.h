// Breaks UTF-8 text into lines for a font, the way labels wrap: at '\n', at spaces when a line would grow
// wider than the wrap width, and inside a word only when that word alone is wider than a line. Drawing
// and measuring both use it, so a measured size is exactly the size drawn.
#pragma once

#include <SDL_ttf.h>

#include <string>
#include <string_view>
#include <vector>

namespace engine {

class TextLayout {
public:
    struct Line {
        std::string_view text;  // a view into the text given to the constructor
        int width = 0;          // pixels
    };

    // `wrapWidth` 0 or less breaks lines at '\n' only. The text must outlive the layout.
    TextLayout(TTF_Font* font, std::string_view text, int wrapWidth);

    const std::vector<Line>& Lines() const { return lines; }
    int Width() const { return width; }
    int Height() const { return height; }
    int LineSkip() const { return lineSkip; }

private:
    // Runs longer than this many bytes are measured by growing prefixes.
    static constexpr std::size_t kLongRunBytes = 1024;

    void BreakParagraph(std::string_view paragraph, int wrapWidth);
    bool Fits(std::string_view paragraph, std::size_t begin, std::size_t end, int wrapWidth);
    // The end of the longest run of whole characters from `begin` (up to `limit`) that fits `wrapWidth`;
    // at least one character.
    std::size_t LongestFittingPrefix(std::string_view paragraph, std::size_t begin, std::size_t limit,
                                     int wrapWidth);
    int Measure(std::string_view text);
    void Push(std::string_view text);

    TTF_Font* font;
    std::vector<Line> lines;
    int width = 0;
    int height = 0;
    int lineSkip = 0;
    std::string scratch;  // SDL_ttf wants terminated strings; reused to avoid an allocation per measure
};

}  // namespace engine
