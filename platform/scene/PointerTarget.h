// The pointer side of a component type: what it does when a pointer comes over its object, presses it,
// releases it or drags across it. The pointer dispatcher delivers these to any type that implements it.
#pragma once

#include "platform/base/Geometry.h"

namespace engine {

class PointerTarget {
public:
    virtual ~PointerTarget() = default;

    // A pointer came over the object, or left it.
    virtual void OnPointerHover(bool over) { (void)over; }

    // Whether a press goes to this target now (a button that is interactable); the nearest object under
    // the pointer with such a target, or with a down binding, takes the press.
    virtual bool TakesPress() const { return false; }
    // The press began, or ended (released, or turned into a drag).
    virtual void OnPress(bool down) { (void)down; }
    // Released over the object it pressed.
    virtual void OnClick() {}

    // Whether a press on the object or below it may drag it (scroll content), and the moves.
    virtual bool TakesDrag() const { return false; }
    virtual void OnDrag(Vec2 pixels) { (void)pixels; }
    virtual void OnWheel(Vec2 notches) { (void)notches; }
};

}  // namespace engine
