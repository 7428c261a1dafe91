// Scrolls a content object inside a viewport: a pointer dragged on the content, or the mouse wheel,
// moves it; the content is drawn clipped to the viewport and is kept from scrolling past its ends.
#pragma once

#include "platform/base/Geometry.h"
#include "platform/scene/Component.h"
#include "platform/scene/PointerTarget.h"

namespace engine {

class SceneObject;

class ScrollView : public Component, public PointerTarget {
public:
    SceneObject* content = nullptr;
    SceneObject* viewport = nullptr;
    bool horizontal = false;
    bool vertical = true;
    float wheelStep = 60;  // reference units per wheel notch

    // Moves the content by a distance in screen pixels (a drag) or in wheel notches.
    void DragBy(Vec2 pixels);
    void WheelBy(Vec2 notches);
    // 0 at the top (or left), 1 at the bottom (or right).
    Vec2 NormalizedPosition() const;
    void SetNormalizedPosition(Vec2 position);

    bool TakesDrag() const override { return true; }
    void OnDrag(Vec2 pixels) override { DragBy(pixels); }
    void OnWheel(Vec2 notches) override { WheelBy(notches); }

    static void Register();

private:
    Vec2 Range() const;  // how far the content can move, in reference units
    void Clamp();
};

}  // namespace engine
