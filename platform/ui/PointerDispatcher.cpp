/*
 * Turns input events into hovers, presses, drags, clicks and wheel turns on scene objects.
 * DispatchLive takes events as they arrive and may hold back a pointer's release until a frame has
 * been drawn since its press; FrameDrawn marks held events as due and DeliverDue passes them on.
 * Dispatch then updates the InputState and the pointer's record through MoveTo, Press and Release.
 * Those records hold raw object pointers, which Forget drops.
 */
#include "platform/ui/PointerDispatcher.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/input/InputState.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/PointerTarget.h"
#include "platform/scene/Scene.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/SceneView.h"

namespace engine {
namespace {

// A press moves scroll content only once the pointer has travelled this far, so taps stay taps.
constexpr float kDragThresholdPixels = 8;

bool Contains(const std::vector<SceneObject*>& chain, const SceneObject* o) {
    return std::find(chain.begin(), chain.end(), o) != chain.end();
}

// The first target on the object that takes a press now (an interactable button), or null.
PointerTarget* PressTarget(SceneObject& o) {
    for (auto& c : o.Components())
        if (PointerTarget* t = PointerTargetOf(*c); t && t->TakesPress()) return t;
    return nullptr;
}

// The first target on the object that a press may drag (a scroll view), or null.
PointerTarget* DragTarget(SceneObject& o) {
    for (auto& c : o.Components())
        if (PointerTarget* t = PointerTargetOf(*c); t && t->TakesDrag()) return t;
    return nullptr;
}

}  // namespace

PointerDispatcher::PointerDispatcher(Scene& scene, SceneView& view, InputState& input)
    : scene(scene), view(view), input(input) {}

bool PointerDispatcher::Accepting() const {
    return EventSystem::Current(scene) != nullptr;
}

// The chain runs from the object hit up through its parents, innermost first, and leaves out the
// root, which has no parent. Without an active EventSystem it is empty, so nothing is hovered or
// pressed.
std::vector<SceneObject*> PointerDispatcher::ChainAt(Vec2 position) const {
    std::vector<SceneObject*> chain;
    if (!Accepting()) return chain;
    for (SceneObject* o = view.HitTest(position); o && o->Parent(); o = o->Parent()) chain.push_back(o);
    return chain;
}

void PointerDispatcher::Send(SceneObject& object, PointerEvent event) {
    if (object.Destroyed()) return;
    // Only Enter and Exit reach the components here; presses, drags and clicks are sent to a
    // PointerTarget directly by the methods below.
    if (event == PointerEvent::Enter || event == PointerEvent::Exit)
        for (auto& c : object.Components())
            if (PointerTarget* t = PointerTargetOf(*c)) t->OnPointerHover(event == PointerEvent::Enter);
    if (const Binding* b = object.BindingFor(event)) {
        ++handlersRun;
        // Copied: the handler may rebind or destroy the object.
        Binding binding = *b;
        binding.Invoke();
    }
}

// Compares the old and new chains so that only objects entered or left hear of it. Moving from
// child B to child C of the same parent sends Exit to B and Enter to C, and nothing to the parent.
void PointerDispatcher::MoveTo(Pointer& p, Vec2 position) {
    std::vector<SceneObject*> next = ChainAt(position);
    std::vector<SceneObject*> previous = p.chain;
    p.chain = next;
    for (SceneObject* o : previous)
        if (!Contains(next, o)) Send(*o, PointerEvent::Exit);
    // Outermost first, as a pointer reaches a parent before its child.
    for (auto it = next.rbegin(); it != next.rend(); ++it)
        if (!Contains(previous, *it)) Send(**it, PointerEvent::Enter);

    if (p.pressed && !p.dragStarted) {
        float dx = position.x - p.pressPosition.x, dy = position.y - p.pressPosition.y;
        // Without a drag target a press stays a press however far it moves. With one, a travel of
        // (6, 6) is about 8.5 pixels and starts the drag, while (5, 6) is about 7.8 and does not.
        if (p.dragging && std::hypot(dx, dy) >= kDragThresholdPixels) {
            p.dragStarted = true;
            // A drag is not a click.
            if (p.pressedTarget) p.pressedTarget->OnPress(false);
            p.pressedTarget = nullptr;
        }
    }
    // The step is measured from the last position, not from the press: pressed at x 100 and moved
    // to 105 and then 110, the content first moves by 5. Release clears dragging but not
    // dragStarted, so both are tested.
    if (p.dragStarted && p.dragging) p.dragging->OnDrag(position - p.lastPosition);
    p.lastPosition = position;
}

// Relies on p.chain, so MoveTo must have run for this position first. The pressed object and the
// dragged one are looked up separately: on a button inside a scroll view, the button takes the
// press while the scroll view stands ready to drag.
void PointerDispatcher::Press(Pointer& p, Vec2 position) {
    p.pressPosition = p.lastPosition = position;
    p.pressed = nullptr;
    p.pressedTarget = nullptr;
    p.dragged = nullptr;
    p.dragging = nullptr;
    p.dragStarted = false;
    for (SceneObject* o : p.chain) {
        if (o->BindingFor(PointerEvent::Down) || PressTarget(*o)) {
            p.pressed = o;
            break;
        }
    }
    for (SceneObject* o : p.chain) {
        if (PointerTarget* t = DragTarget(*o)) {
            p.dragged = o;
            p.dragging = t;
            // MoveTo starts a drag only while something is pressed, so the drag object stands in
            // when nothing else took the press.
            if (!p.pressed) p.pressed = o;
            break;
        }
    }
    if (!p.pressed) return;
    // pressedTarget stays null for an object that has just a Down binding; such an object gets its
    // event but no OnPress or OnClick.
    if ((p.pressedTarget = PressTarget(*p.pressed))) p.pressedTarget->OnPress(true);
    Send(*p.pressed, PointerEvent::Down);
}

void PointerDispatcher::Release(Pointer& p, Vec2 position) {
    // Moving first refreshes the chain for the click test below, and may itself start a drag,
    // which clears pressedTarget and so rules out a click.
    MoveTo(p, position);
    SceneObject* pressed = p.pressed;
    PointerTarget* target = p.pressedTarget;
    // The record is cleared before any Up handler runs; the rest of the method works from the
    // local copies.
    p.pressed = nullptr;
    p.pressedTarget = nullptr;
    p.dragged = nullptr;
    p.dragging = nullptr;
    if (pressed) Send(*pressed, PointerEvent::Up);
    // Released over another object than the one pressed: that one hears the release too.
    for (SceneObject* o : p.chain) {
        if (o->BindingFor(PointerEvent::Up)) {
            if (o != pressed) Send(*o, PointerEvent::Up);
            break;
        }
    }
    if (target && pressed) {
        target->OnPress(false);
        // A click needs the release to land on the pressed object or something inside it.
        // TakesPress is asked again after the Up handlers, so a button they made not interactable
        // is not clicked.
        if (Contains(p.chain, pressed) && target->TakesPress() && !pressed->Destroyed()) target->OnClick();
    }
}

void PointerDispatcher::EndAll() {
    // Held events go out first, due or not, so that none arrives after its pointer has been ended.
    ReleaseHeld(nullptr, false);
    pressedSinceDrawn.clear();
    // The ids are collected first because the loop below erases from pointers; each is looked up
    // again in case a handler's work has already removed it.
    std::vector<std::int64_t> touches;
    for (auto& [id, p] : pointers)
        if (id != kMouse) touches.push_back(id);
    for (std::int64_t id : touches) {
        auto it = pointers.find(id);
        if (it == pointers.end()) continue;
        Release(it->second, it->second.lastPosition);
        ExitAll(it->second);
        input.TouchEnded(id);
        pointers.erase(id);
    }
    if (auto mouse = pointers.find(kMouse); mouse != pointers.end()) {
        // A held button counts as released; the mouse itself stays and finds what is under it anew at
        // its next move.
        if (mouse->second.pressed || input.MouseButtonHeld(0)) {
            input.SetMouseButton(0, false);
            Release(mouse->second, mouse->second.lastPosition);
        }
        ExitAll(mouse->second);
    }
}

void PointerDispatcher::ExitAll(Pointer& p) {
    // The chain is emptied before the handlers run, so the record no longer lists these objects
    // while they hear their Exit.
    std::vector<SceneObject*> chain = std::move(p.chain);
    p.chain.clear();
    for (SceneObject* o : chain) Send(*o, PointerEvent::Exit);
}

// Names the pointer an event belongs to, keeping a touch with id 0 apart from the mouse. Wheel,
// key and other mouse button events have no key, so DispatchLive never holds them back.
std::optional<PointerDispatcher::PointerKey> PointerDispatcher::KeyOf(const InputEvent& e) {
    using T = InputEvent::Type;
    switch (e.type) {
        case T::TouchDown:
        case T::TouchMove:
        case T::TouchUp:
            return PointerKey{false, e.pointerId};
        case T::MouseMove:
            return PointerKey{true, 0};
        case T::MouseDown:
        case T::MouseUp:
            if (e.button == 0) return PointerKey{true, 0};
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

// Lets a short tap show its pressed look: if touch 7 goes down and up before a frame is drawn, the
// down is dispatched at once, and the up waits for FrameDrawn and then DeliverDue.
void PointerDispatcher::DispatchLive(const InputEvent& e) {
    using T = InputEvent::Type;
    const auto key = KeyOf(e);
    if (!key) {
        Dispatch(e);
        return;
    }
    const bool holding =
        std::any_of(held.begin(), held.end(), [&](const Held& h) { return KeyOf(h.event) == key; });
    if (e.type == T::TouchDown || e.type == T::MouseDown) {
        // A new press is never delayed, so its sound is not either; the last one's release goes first.
        if (holding) ReleaseHeld(&*key, false);
        Dispatch(e);
        pressedSinceDrawn.insert(*key);
        return;
    }
    const bool release = e.type == T::TouchUp || e.type == T::MouseUp;
    // Once one event of a pointer is held, its later moves and releases must queue behind it, or
    // they would overtake it.
    if (holding || (release && pressedSinceDrawn.count(*key))) {
        held.push_back({e, false});
        return;
    }
    Dispatch(e);
}

void PointerDispatcher::FrameDrawn() {
    pressedSinceDrawn.clear();
    // Only events held by now become due; one queued later waits for the next drawn frame.
    for (Held& h : held) h.due = true;
}

void PointerDispatcher::DeliverDue() {
    ReleaseHeld(nullptr, true);
}

// Dispatches held events in arrival order: those of one pointer, or of all when only is null, and
// with dueOnly just the due ones.
void PointerDispatcher::ReleaseHeld(const PointerKey* only, bool dueOnly) {
    std::vector<InputEvent> events;
    for (auto it = held.begin(); it != held.end();) {
        if ((only && KeyOf(it->event) != *only) || (dueOnly && !it->due)) {
            ++it;
            continue;
        }
        events.push_back(it->event);
        it = held.erase(it);
    }
    // Dispatching waits until the events have left held, so no handler runs while that list is
    // being walked.
    for (const InputEvent& e : events) Dispatch(e);
}

void PointerDispatcher::Dispatch(const InputEvent& e) {
    using T = InputEvent::Type;
    Vec2 pos{e.x, e.y};
    switch (e.type) {
        case T::TouchDown: {
            input.TouchBegan(e.pointerId);
            Pointer& p = pointers[e.pointerId];
            MoveTo(p, pos);
            Press(p, pos);
            break;
        }
        case T::TouchMove: {
            auto it = pointers.find(e.pointerId);
            // A move for a touch with no record, such as one already ended by EndAll, is ignored.
            if (it != pointers.end()) MoveTo(it->second, pos);
            break;
        }
        case T::TouchUp: {
            auto it = pointers.find(e.pointerId);
            if (it == pointers.end()) break;
            // The ending touch is counted until the next frame begins.
            Release(it->second, pos);
            // A lifted finger hovers over nothing, so the touch leaves its whole chain and its
            // record is erased; the mouse keeps both after a release.
            ExitAll(it->second);
            input.TouchEnded(e.pointerId);
            pointers.erase(e.pointerId);
            break;
        }
        case T::MouseMove:
            MoveTo(pointers[kMouse], pos);
            break;
        case T::MouseDown: {
            // A press where the pointer has not been seen yet first moves it there with the button still
            // up, so the objects it reaches hear an enter of a hovering mouse, then the press.
            if (e.button == 0) MoveTo(pointers[kMouse], pos);
            input.SetMouseButton(e.button, true);
            if (e.button == 0) Press(pointers[kMouse], pos);
            break;
        }
        case T::MouseUp: {
            // The button is marked as up before Release, so click handlers already see it
            // released.
            input.SetMouseButton(e.button, false);
            if (e.button != 0) break;
            Release(pointers[kMouse], pos);
            break;
        }
        case T::MouseWheel: {
            // The wheel goes to the innermost drag target under the position and changes no
            // pointer record.
            for (SceneObject* o : ChainAt(pos)) {
                if (PointerTarget* t = DragTarget(*o)) {
                    t->OnWheel({e.wheelX, e.wheelY});
                    break;
                }
            }
            break;
        }
        case T::KeyDown:
            input.KeyPressed(e.key);
            break;
        default:
            break;
    }
}

void PointerDispatcher::Forget(const SceneObject& object) {
    for (auto& [id, p] : pointers) {
        std::erase(p.chain, &object);
        if (p.pressed == &object) {
            // The target belongs to the object's components, so both pointers are dropped
            // together; a later release then finds nothing to click.
            p.pressed = nullptr;
            p.pressedTarget = nullptr;
        }
        if (p.dragged == &object) {
            p.dragged = nullptr;
            p.dragging = nullptr;
        }
    }
}

}  // namespace engine
