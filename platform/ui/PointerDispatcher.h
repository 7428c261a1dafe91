// Turns input events into pointer events on scene objects. Each pointer (the mouse, every touch) has
// the chain of objects it is over, from the hit object up to the root, and the object it pressed:
//   - down: enter along the chain (for a touch that just began), then down to the nearest object in the
//     chain with a down binding or a component that takes presses (a button; see PointerTarget);
//   - move: exit for the objects it left, enter for those it reached; a press on scroll content drags it;
//   - up: up to the pressed object (and to the object under the pointer, if another), a click when it
//     is released over the button it pressed; a touch then exits everything it was over.
// The input facts (touch count, mouse buttons, keys) are updated before the events they belong to are
// delivered, and an ending touch is still counted while its up and exit events run.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "platform/base/Geometry.h"
#include "platform/input/InputEvent.h"

namespace engine {

class Scene;
class SceneObject;
class SceneView;
class InputState;
class PointerTarget;
enum class PointerEvent;

class PointerDispatcher {
public:
    PointerDispatcher(Scene& scene, SceneView& view, InputState& input);

    void Dispatch(const InputEvent& event);
    // Drops every reference to an object that leaves the scene.
    void Forget(const SceneObject& object);

    // The mouse's pointer id; touches use their own ids.
    static constexpr std::int64_t kMouse = -1;

    // Statistics for tests and benchmarks: pointer handlers run so far.
    long HandlersRun() const { return handlersRun; }

private:
    struct Pointer {
        std::vector<SceneObject*> chain;         // hit object first, then its ancestors
        SceneObject* pressed = nullptr;          // the object that took the down
        PointerTarget* pressedTarget = nullptr;  // on `pressed`: the target that took the press (a button)
        SceneObject* dragged = nullptr;          // the object whose target the press may drag (a scroll view)
        PointerTarget* dragging = nullptr;
        Vec2 pressPosition, lastPosition;
        bool dragStarted = false;
    };

    std::vector<SceneObject*> ChainAt(Vec2 position) const;
    void MoveTo(Pointer& p, Vec2 position);
    void Press(Pointer& p, Vec2 position);
    void Release(Pointer& p, Vec2 position);
    void ExitAll(Pointer& p);
    void Send(SceneObject& object, PointerEvent event);
    bool Accepting() const;

    Scene& scene;
    SceneView& view;
    InputState& input;
    std::map<std::int64_t, Pointer> pointers;
    long handlersRun = 0;
};

}  // namespace engine
