// Where an object sits relative to its parent: anchors and pivot as fractions of the parent's rectangle,
// a position and size delta in reference units, and the offsets an animator applies on top.
#pragma once

#include <optional>

#include "platform/base/Geometry.h"

namespace engine {

// The six values that place an object in its parent; a rect may hold a second set for upright screens.
struct RectPlacement {
    Vec2 anchorMin, anchorMax, pivot, position, sizeDelta, keepAspect;
};

struct RectTransform {
    // Fractions of the parent's rectangle, origin top left, y downwards.
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    // In reference units: the pivot's offset from the anchors' reference point, and the size beyond the
    // anchors' span (the whole size when both anchors coincide).
    Vec2 position{0, 0};
    Vec2 sizeDelta{100, 100};
    // When set (both above 0), the object is a drawing of this design size: its rectangle keeps the
    // aspect ratio and shrinks to fit inside the space the anchors give it, and its children are laid
    // out in design units, scaled with it. One kit drawing thus fits landscape, portrait and square.
    Vec2 keepAspect{0, 0};
    // Where the object sits on a portrait screen (width not above height, so a square one too) when it
    // differs from the landscape placement above; chosen afresh at every layout, so a turn or a resize
    // moves the object at once.
    std::optional<RectPlacement> portrait;

    // Written by the animator: an offset as a fraction of the parent's size, one in reference units,
    // a scale about the pivot and an alpha that multiplies down the hierarchy.
    Vec2 animOffsetFraction{0, 0};
    Vec2 animOffset{0, 0};
    float animScale = 1;
    float animAlpha = 1;

    RectPlacement Landscape() const { return {anchorMin, anchorMax, pivot, position, sizeDelta, keepAspect}; }
    RectPlacement For(bool portraitScreen) const {
        return portraitScreen && portrait ? *portrait : Landscape();
    }

    static RectTransform Stretch() {
        RectTransform r;
        r.anchorMin = {0, 0};
        r.anchorMax = {1, 1};
        r.sizeDelta = {0, 0};
        return r;
    }
};

}  // namespace engine
