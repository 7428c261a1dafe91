// A line or block of UTF-8 text drawn inside its object's rectangle.
#pragma once

#include <string>

#include "platform/base/Geometry.h"
#include "platform/render/DrawList.h"
#include "platform/scene/Component.h"
#include "platform/scene/Drawable.h"
#include "platform/scene/Dumpable.h"

namespace engine {

class TextLabel : public Component, public Drawable, public Dumpable {
public:
    std::string text;
    Color color{0, 0, 0, 1};
    float fontSize = 32;  // reference units; scaled with the screen like every other length
    std::string font = "Fonts/DejaVuSans.ttf";
    TextAlign align = TextAlign::Center;
    bool wrap = true;
    bool raycastTarget = false;
    // When set, the object's height follows the height of the wrapped text (for scrolling content).
    bool fitHeight = false;
    // A plate of this colour behind the text block, `platePadding` reference units larger on every side,
    // so the text reads on whatever is drawn beneath it; none while its alpha is 0.
    Color plate{0, 0, 0, 0};
    float platePadding = 8;
    // The text block's size in pixels as the last layout measured it (only for a label with a plate).
    Vec2 measuredPx{0, 0};

    void Draw(const DrawSite& site, DrawList& list) const override;
    bool CatchesPointers() const override { return raycastTarget; }
    void Dump(nlohmann::json& entry) const override;

    static void Register();
    static bool ParseAlign(std::string_view name, TextAlign& out);
};

}  // namespace engine
