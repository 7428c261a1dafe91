// Turns input events into pointer events on scene objects. Each pointer (the mouse, every touch) has
// the chain of objects it is over, from the hit object up to the root, and the object it pressed:
//   - down: enter along the chain (for a touch that just began), then down to the nearest object in the
//     chain with a down binding or a component that takes presses (a button; see PointerTarget);
//   - move: exit for the objects it left, enter for those it reached; a press on scroll content drags it;
//   - up: up to the pressed object (and to the object under the pointer, if another), a click when it
//     is released over the button it pressed; a touch then exits everything it was over.
// The input facts (touch count, mouse buttons, keys) are updated before the events they belong to are
// delivered, and an ending touch is still counted while its up and exit events run.
//
// Events from the device go through DispatchLive. A tap shorter than a frame (pressed and released before
// the next frame is drawn) would never show what the press changed: its release, and any later event of
// that pointer, is held until the frame that shows the press has been drawn (FrameDrawn) and is delivered
// as the next frame begins (DeliverDue). Presses are delivered at once, so nothing that sounds is delayed.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>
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

    // Delivers the event at once.
    void Dispatch(const InputEvent& event);
    // Delivers an event from the device, holding the release of a press that has not been drawn yet.
    void DispatchLive(const InputEvent& event);
    // Called after each frame is drawn: what was held for it is due.
    void FrameDrawn();
    // Called as a frame begins: delivers what is due, in the order it came.
    void DeliverDue();
    // True while a release waits for a frame to be drawn.
    bool HoldsEvents() const { return !held.empty(); }
    // Ends every pointer as the layout under it is about to change (a turn of the device): held events
    // are delivered, every press is released where its pointer is, and each touch exits what it was
    // over and is forgotten, so its later moves and its own release reach nothing. Call it while the old
    // layout still stands.
    void EndAll();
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

    // A pointer as events name it: the mouse (its primary button), or a touch by id.
    using PointerKey = std::pair<bool, std::int64_t>;
    static std::optional<PointerKey> KeyOf(const InputEvent& event);
    // Delivers held events in the order they came: those of one pointer or all, due or not.
    void ReleaseHeld(const PointerKey* only, bool dueOnly);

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
    std::set<PointerKey> pressedSinceDrawn;
    struct Held {
        InputEvent event;
        bool due;  // the frame it waited for has been drawn
    };
    std::vector<Held> held;
    long handlersRun = 0;
};

}  // namespace engine
