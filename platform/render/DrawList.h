// One frame's drawing, in order from back to front, as the scene produces it and a renderer consumes it.
// Strings are views into the scene's own objects, valid until the next frame is built.
#pragma once

#include <string_view>
#include <vector>

#include "platform/base/Geometry.h"

namespace engine {

enum class TextAlign { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

struct DrawCommand {
    enum class Kind {
        Sprite,  // the image at `sprite` (an asset path, SVG or PNG) stretched over `rect`, tinted
        Fill,    // `rect` filled with `color`
        Text,    // `text` (UTF-8) laid out inside `rect`
    };

    Kind kind = Kind::Fill;
    RectF rect;   // screen pixels
    Color color;  // tint (sprite), fill colour, or text colour; alpha already includes fades
    std::string_view sprite;
    std::string_view text;
    std::string_view font;  // asset path of a TrueType font
    float fontSize = 0;     // pixels
    TextAlign align = TextAlign::Center;
    bool wrap = true;      // text: break lines at the rectangle's width
    bool clipped = false;  // when set, nothing is drawn outside `clip`
    RectF clip;
};

struct DrawList {
    Color clearColor{0, 0, 0, 1};
    std::vector<DrawCommand> commands;
    // Sprites laid out but not drawn in this frame because they are faded out entirely (a kit waiting
    // off screen, a hidden panel), at the rectangle they would be drawn over. They usually appear at that
    // size, so a renderer may prepare them ahead; it never draws them.
    std::vector<DrawCommand> ahead;

    void Clear() {
        commands.clear();
        ahead.clear();
    }
};

}  // namespace engine
