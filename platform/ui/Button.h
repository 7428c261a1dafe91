// A clickable control: it tints the image on its object by state (normal, highlighted, pressed,
// disabled), fading between state colours, and runs its click bindings and callbacks when a pointer goes
// down and up on it.
#pragma once

#include <functional>
#include <vector>

#include "platform/base/Geometry.h"
#include "platform/scene/Clickable.h"
#include "platform/scene/Component.h"
#include "platform/scene/Dumpable.h"
#include "platform/scene/PointerTarget.h"

namespace engine {

struct ColorBlock {
    Color normalColor{1, 1, 1, 1};
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    // Read from scene files and copied with the others, but no state of a Button shows it: the key focus
    // is drawn as a frame around the focused button (SceneView), not as a tint.
    Color selectedColor{0.96f, 0.96f, 0.96f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float colorMultiplier = 1;
    float fadeDuration = 0.1f;
    friend bool operator==(const ColorBlock&, const ColorBlock&) = default;
};

class Button : public Component, public Clickable, public PointerTarget, public Dumpable {
public:
    enum class State { Normal, Highlighted, Pressed, Disabled };

    bool interactable = true;
    // Changes interactable and moves the tint to the new state's colour.
    void SetInteractable(bool on);

    const ColorBlock& Colors() const { return colors; }
    // Takes a new set of state colours; the tint moves to the current state's colour over the fade time.
    void SetColors(const ColorBlock& block);

    // Code callbacks run after the scene's click bindings, in the order they were added.
    void AddOnClick(std::function<void()> callback) { callbacks.push_back(std::move(callback)); }
    void Click();

    // Pointer state, set by the event system.
    void SetHovered(bool on);
    void SetPressed(bool on);
    State CurrentState() const;

    void AddClickBinding(Binding binding) override { bindings.push_back(std::move(binding)); }
    const std::vector<Binding>& ClickBindings() const override { return bindings; }

    void OnCreate() override;
    void OnFrame() override;

    void OnPointerHover(bool over) override { SetHovered(over); }
    bool TakesPress() const override { return interactable; }
    void OnPress(bool down) override { SetPressed(down); }
    void OnClick() override { Click(); }

    // Its first click binding, under "bindings": the dump maps one operation to each event.
    void Dump(nlohmann::json& entry) const override;

    static void Register();

private:
    Color TargetTint() const;
    void ApplyTint(Color tint);

    ColorBlock colors;
    std::vector<Binding> bindings;
    std::vector<std::function<void()>> callbacks;
    bool hovered = false, pressed = false;
    Color fadeFrom, fadeTo, current{1, 1, 1, 1};
    float fadeElapsed = 0;
    bool fading = false;
};

}  // namespace engine
