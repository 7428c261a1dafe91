/*
 * Keeps a button's tint in step with its state and runs its click actions. The setters store a new
 * value and then hand TargetTint's colour for the resulting state to ApplyTint, which either sets
 * it at once or starts a fade that OnFrame carries on. The result goes to stateTint of the Image
 * on the same object, if there is one. Register reads the state colours from JSON and throws on
 * malformed input.
 */
#include "platform/ui/Button.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/JsonNumbers.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Image.h"

namespace engine {
namespace {

Color ReadColor(const nlohmann::json& v, const char* name) {
    if (!v.is_array() || (v.size() != 3 && v.size() != 4))
        throw std::runtime_error(std::string("colors.") + name + " must be [r, g, b, a]");
    // Alpha starts at 1, so a three-number array gives an opaque colour: [1, 0, 0] becomes {1, 0,
    // 0, 1}.
    float c[4] = {0, 0, 0, 1};
    for (size_t i = 0; i < v.size(); ++i)
        if (!JsonFloat(v[i], c[i]))
            throw std::runtime_error(std::string("colors.") + name + " must be finite numbers");
    return {c[0], c[1], c[2], c[3]};
}

ColorBlock ReadColorBlock(const nlohmann::json& v) {
    if (!v.is_object()) throw std::runtime_error("colors must be an object of state colours");
    // Keys that the object leaves out keep ColorBlock's defaults; an unknown key throws, so a
    // misspelt state is not passed over silently.
    ColorBlock block;
    for (auto& [key, value] : v.items()) {
        if (key == "normal")
            block.normalColor = ReadColor(value, "normal");
        else if (key == "highlighted")
            block.highlightedColor = ReadColor(value, "highlighted");
        else if (key == "pressed")
            block.pressedColor = ReadColor(value, "pressed");
        else if (key == "selected")
            block.selectedColor = ReadColor(value, "selected");
        else if (key == "disabled")
            block.disabledColor = ReadColor(value, "disabled");
        else if (key == "colorMultiplier" && JsonFloat(value, block.colorMultiplier))
            continue;
        else if (key == "fadeDuration" && JsonFloat(value, block.fadeDuration))
            continue;
        else
            throw std::runtime_error("colors has no entry \"" + key + "\"");
    }
    return block;
}

}  // namespace

void Button::SetColors(const ColorBlock& block) {
    colors = block;
    ApplyTint(TargetTint());
}

void Button::Click() {
    // Copies, because a click may destroy the button or change its bindings.
    auto clickBindings = bindings;
    auto clickCallbacks = callbacks;
    for (auto& b : clickBindings) b.Invoke();
    for (auto& cb : clickCallbacks)
        if (cb) cb();
}

void Button::SetInteractable(bool on) {
    interactable = on;
    ApplyTint(TargetTint());
}

void Button::SetHovered(bool on) {
    hovered = on;
    ApplyTint(TargetTint());
}

void Button::SetPressed(bool on) {
    pressed = on;
    ApplyTint(TargetTint());
}

// The order of the tests is the priority: a button that is not interactable shows Disabled even
// while hovered and pressed, and one both pressed and hovered shows Pressed.
Button::State Button::CurrentState() const {
    if (!interactable) return State::Disabled;
    if (pressed) return State::Pressed;
    if (hovered) return State::Highlighted;
    return State::Normal;
}

Color Button::TargetTint() const {
    Color c;
    switch (CurrentState()) {
        case State::Normal:
            c = colors.normalColor;
            break;
        case State::Highlighted:
            c = colors.highlightedColor;
            break;
        case State::Pressed:
            c = colors.pressedColor;
            break;
        case State::Disabled:
            c = colors.disabledColor;
            break;
    }
    // The multiplier scales alpha as well and nothing is clamped here: with 2, the default
    // disabled alpha of 0.5 becomes 1.
    return {c.r * colors.colorMultiplier, c.g * colors.colorMultiplier, c.b * colors.colorMultiplier,
            c.a * colors.colorMultiplier};
}

void Button::ApplyTint(Color tint) {
    // Without this test, repeating a setter during a fade would reset fadeElapsed and stretch the
    // fade.
    if (tint == fadeTo && (fading || tint == current)) return;
    // Starting from the colour shown now, not the old state's colour, keeps an interrupted fade
    // from jumping.
    fadeFrom = current;
    fadeTo = tint;
    fadeElapsed = 0;
    // With no fade time, or before the component is created, the colour is applied at once.
    fading = colors.fadeDuration > 0 && IsCreated();
    if (!fading) {
        current = tint;
        if (auto* image = Object().GetComponent<Image>()) image->stateTint = current;
    }
}

void Button::OnCreate() {
    // fadeTo is set along with current, so a later ApplyTint with the same colour returns early.
    current = fadeTo = TargetTint();
    fading = false;
    if (auto* image = Object().GetComponent<Image>()) image->stateTint = current;
}

void Button::OnFrame() {
    if (!fading) return;
    fadeElapsed += Object().OwnerScene().Context().deltaTime;
    // Capped at 1 so a long frame cannot overshoot. With a fade of 0.1 and 0.025 elapsed, t is
    // 0.25, and a channel going from 1 to 0.78 stands at 0.945.
    float t = colors.fadeDuration > 0 ? std::min(1.f, fadeElapsed / colors.fadeDuration) : 1.f;
    current = {fadeFrom.r + (fadeTo.r - fadeFrom.r) * t, fadeFrom.g + (fadeTo.g - fadeFrom.g) * t,
               fadeFrom.b + (fadeTo.b - fadeFrom.b) * t, fadeFrom.a + (fadeTo.a - fadeFrom.a) * t};
    if (t >= 1) fading = false;
    if (auto* image = Object().GetComponent<Image>()) image->stateTint = current;
}

void Button::Register() {
    ComponentRegistry::Global()
        .Register<Button>("Button")
        .Field("interactable", &Button::interactable)
        .JsonField("colors", [](Button& b, const nlohmann::json& v) { b.colors = ReadColorBlock(v); });
}

void Button::Dump(nlohmann::json& entry) const {
    if (!bindings.empty()) entry["bindings"]["click"] = bindings.front().label;
}

}  // namespace engine
