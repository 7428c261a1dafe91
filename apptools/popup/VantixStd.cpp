#include "apptools/popup/VantixStd.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/Animator.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneContext.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/TextLabel.h"

namespace {

// The dialog is removed this long after a press, whether or not the fade-out has ended.
constexpr float kDestroyDelaySeconds = 0.2f;
constexpr float kFadeInSpeed = 2;
constexpr float kFadeOutSpeed = 3;

// A channel as 8 bits: clamped to 0..1, scaled to 0..255 and rounded to the nearest whole number, a
// half going to the even neighbour, then brought back to 0..1.
float To8Bit(float channel) {
    float scaled = std::clamp(channel, 0.f, 1.f) * 255.f;
    float whole = std::floor(scaled);
    float rest = scaled - whole;
    if (rest > 0.5f || (rest == 0.5f && std::fmod(whole, 2.f) != 0)) whole += 1;
    return whole / 255.f;
}

engine::Color To8Bit(engine::Color c) {
    return {To8Bit(c.r), To8Bit(c.g), To8Bit(c.b), To8Bit(c.a)};
}

engine::Button* ButtonOn(engine::SceneObject* object) {
    return object ? object->GetComponent<engine::Button>() : nullptr;
}

}  // namespace

void VantixStd::SetTitle(const std::string& text) {
    if (textTitle) textTitle->text = text;
}

void VantixStd::SetMessage(const std::string& message) {
    if (textMessage) textMessage->text = message;
}

void VantixStd::SetNoOfCustomBtns(std::int32_t amnt) {
    noOfCustomButtons = amnt;
}

void VantixStd::SetDefaultButton(std::int32_t index) {
    defaultButtonIndex = index;
}

void VantixStd::Button1Click() {
    Press(1);
}
void VantixStd::Button2Click() {
    Press(2);
}
void VantixStd::Button3Click() {
    Press(3);
}

void VantixStd::Press(int k) {
    if (closing) return;
    // Marked first, so that a callback that presses again, or exits, cannot close the dialog twice.
    closing = true;
    const Callback& action = k == 1 ? actionButton1 : k == 2 ? actionButton2 : actionButton3;
    // A copy runs: the callback may show another dialog or reach this one.
    if (Callback run = action) run();
    FadeOut();
    DestroyObject();
}

void VantixStd::FadeIn() {
    // The dialog takes the keys from here until its object is gone (which closes the layer): the focus
    // navigation of the menus and panels below stands still meanwhile, closing included.
    Context().Host().OpenModalLayer(this);
    if (animator) {
        animator->speed = kFadeInSpeed;
        animator->Play("FadeIn");
    }
    selectedBtnIndex = defaultButtonIndex;
}

std::int32_t VantixStd::ReturnNoOfActiveButtons() const {
    std::int32_t n = 0;
    for (engine::SceneObject* b : {button1, button2, button3})
        if (b && b->ActiveSelf()) ++n;
    return n;
}

void VantixStd::ExitDialog() {
    Close();
}

void VantixStd::BackButton() {
    Close();
}

void VantixStd::Close() {
    if (closing) return;
    closing = true;
    FadeOut();
    DestroyObject();
}

void VantixStd::EnableEventSystem(bool e) {
    if (eventSystem) eventSystem->SetActive(e);
}

void VantixStd::FadeOut() {
    if (!animator) return;
    animator->speed = kFadeOutSpeed;
    animator->Play("FadeOut");
}

void VantixStd::DestroyObject() {
    Object().Destroy(kDestroyDelaySeconds);
}

// The default button is taken without a range check, so the selection may stand at either end of the
// 32-bit range; the step is worked out in 64 bits, and the result (at least 1, or at most the button
// count) fits again.
void VantixStd::LeftEvent(std::int32_t, const std::string&) {
    selectedBtnIndex =
        static_cast<std::int32_t>(std::max<std::int64_t>(std::int64_t{selectedBtnIndex} - 1, 1));
    HiliteSelectedButton();
}

void VantixStd::RightEvent(std::int32_t, const std::string&) {
    selectedBtnIndex = static_cast<std::int32_t>(
        std::min<std::int64_t>(std::int64_t{selectedBtnIndex} + 1, noOfCustomButtons));
    HiliteSelectedButton();
}

void VantixStd::Centerpressed(std::int32_t, const std::string&) {
    // Centre presses the button of the selected number, shown or not: a dialog that shows no button (or
    // a selection past the shown ones) is pressed, and so closed, like any other. A number that names no
    // button (0, or beyond 3) presses nothing.
    if (selectedBtnIndex < 1 || selectedBtnIndex > 3) return;
    Press(selectedBtnIndex);
}

void VantixStd::HiliteSelectedButton() {
    engine::Button* first = ButtonOn(button1);
    if (!first) return;
    engine::ColorBlock block = first->Colors();
    const engine::Color normal = To8Bit(btnColor);
    const engine::Color hilite = To8Bit(btnColorHilite);
    if (noOfCustomButtons < 2) return;
    // The hidden third button of a two-button dialog is recoloured too, so all three stay one set.
    for (int i = 1; i <= 3; ++i) {
        block.normalColor = selectedBtnIndex == i ? hilite : normal;
        if (engine::Button* b = ButtonOn(ButtonObject(i))) b->SetColors(block);
    }
}

engine::SceneObject* VantixStd::ButtonObject(int k) const {
    switch (k) {
        case 1:
            return button1;
        case 2:
            return button2;
        case 3:
            return button3;
    }
    return nullptr;
}

std::string VantixStd::MissingReference() const {
    const std::pair<const char*, const void*> refs[] = {
        {"textTitle", textTitle}, {"textMessage", textMessage},
        {"button1", button1},     {"button2", button2},
        {"button3", button3},     {"canvas", canvas},
        {"animator", animator},   {"eventSystem", eventSystem},
        {"panelBox", panelBox},   {"imageDimmer", imageDimmer},
        {"title", title},         {"desc", desc}};
    for (auto& [name, ref] : refs)
        if (!ref) return name;
    for (auto [name, button] : {std::pair{"button1", button1}, {"button2", button2}, {"button3", button3}}) {
        if (!ButtonOn(button)) return std::string(name) + " (a Button on it)";
        if (!button->GetComponentInChildren<engine::TextLabel>())
            return std::string(name) + " (a text label on it or below it)";
    }
    return {};
}

void VantixStd::Register() {
    engine::ComponentRegistry::Global()
        .Register<VantixStd>("VantixStd")
        .Field("textTitle", &VantixStd::textTitle)
        .Field("textMessage", &VantixStd::textMessage)
        .Field("button1", &VantixStd::button1)
        .Field("button2", &VantixStd::button2)
        .Field("button3", &VantixStd::button3)
        .Field("canvas", &VantixStd::canvas)
        .Field("animator", &VantixStd::animator)
        .Field("eventSystem", &VantixStd::eventSystem)
        .Field("panelBox", &VantixStd::panelBox)
        .Field("imageDimmer", &VantixStd::imageDimmer)
        .Field("title", &VantixStd::title)
        .Field("desc", &VantixStd::desc)
        .Field("btnColor", &VantixStd::btnColor)
        .Field("btnColorHilite", &VantixStd::btnColorHilite)
        .Operation("Button1Click", &VantixStd::Button1Click)
        .Operation("Button2Click", &VantixStd::Button2Click)
        .Operation("Button3Click", &VantixStd::Button3Click)
        .Operation("FadeIn", &VantixStd::FadeIn)
        .Operation("ExitDialog", &VantixStd::ExitDialog);
}
