/*
 * Turns the static Show calls into dialogs on screen. Each form finds the registered service
 * through ServiceFor and packs its labels and callbacks into two parallel lists, and one _Show
 * builds the dialog from them. That _Show instantiates a template under the service's own scene
 * object, checks it, paints it, fills in the text and buttons and starts the fade. The queries
 * keep no record of their own: they look at the service's children, so parentage and child order
 * are the shared state.
 */
#include "apptools/popup/Vantix.h"

#include "platform/base/Log.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneContext.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextLabel.h"

namespace {

// A null object, or one without an Image, is left alone, so a template may lack a coloured part.
void SetImageColor(engine::SceneObject* object, engine::Color color) {
    if (auto* image = object ? object->GetComponent<engine::Image>() : nullptr) image->color = color;
}

// Same rule as SetImageColor, for text labels.
void SetLabelColor(engine::SceneObject* object, engine::Color color) {
    if (auto* label = object ? object->GetComponent<engine::TextLabel>() : nullptr) label->color = color;
}

// The first text label on a button or below it.
engine::TextLabel* LabelOf(engine::SceneObject* button) {
    return button ? button->GetComponentInChildren<engine::TextLabel>() : nullptr;
}

}  // namespace

// The title goes into the log so that a dialog that was dropped can be identified. Callers must
// test the result for null.
Vantix* Vantix::ServiceFor(const std::string& title) {
    if (!_instance)
        engine::LogError("Vantix: no popup service is registered; the dialog \"" + title + "\" is not shown");
    return _instance;
}

void Vantix::Show(const std::string& title, const std::string& message) {
    if (Vantix* service = ServiceFor(title)) service->_Show(title, message);
}

// A single button needs no choice of default, so button 1 is passed.
void Vantix::Show(const std::string& title, const std::string& message, const std::string& button1Name,
                  Callback button1Callback) {
    if (Vantix* service = ServiceFor(title))
        service->_Show(title, message, {button1Name}, {button1Callback}, 1);
}

void Vantix::Show(const std::string& title, const std::string& message, const std::string& button1Name,
                  const std::string& button2Name, Callback button1Callback, Callback button2Callback,
                  std::int32_t defaultButton) {
    if (Vantix* service = ServiceFor(title))
        service->_Show(title, message, {button1Name, button2Name}, {button1Callback, button2Callback},
                       defaultButton);
}

void Vantix::Show(const std::string& title, const std::string& message, const std::string& button1Name,
                  const std::string& button2Name, const std::string& button3Name, Callback button1Callback,
                  Callback button2Callback, Callback button3Callback, std::int32_t defaultButton) {
    if (Vantix* service = ServiceFor(title))
        service->_Show(title, message, {button1Name, button2Name, button3Name},
                       {button1Callback, button2Callback, button3Callback}, defaultButton);
}

// Without a service the test stops at the null pointer and gives false, with no error logged,
// unlike Show.
bool Vantix::IsActive() {
    return _instance && _instance->_IsAtive();
}

std::int32_t Vantix::GetNoOfButtonsActive() {
    return _instance ? _instance->_GetNoOfButtonsActive() : 0;
}

void Vantix::OnCreate() {
    if (!_instance) {
        _instance = this;
    } else if (_instance != this) {
        // The first service stands; a second one (a scene loaded again) removes its own object.
        Object().Destroy();
    }
    Object().KeepAcrossLoads();
}

void Vantix::OnDestroy() {
    // The service lives for the whole run; it is freed only when the scene itself goes (the app's end,
    // or a test's engine), and must not stay registered past that.
    if (_instance == this) _instance = nullptr;
}

// The callback is empty but still takes a place in the list. The list's length decides how many
// buttons appear, so an empty list here would show no button at all.
void Vantix::_Show(const std::string& title, const std::string& message) {
    _Show(title, message, {"OK"}, {Callback{}}, 1);
}

void Vantix::_Show(const std::string& title, const std::string& message,
                   const std::vector<std::string>& buttonnames, const std::vector<Callback>& callbacks,
                   std::int32_t defaultButton) {
    // The shape is read once per dialog: one that is open keeps its layout when the screen turns.
    const bool landscape = Context().LandscapeScreen();
    const engine::TemplateRef templ{landscape ? kLandscapeTemplate : kPortraitTemplate};
    // Making the dialog a child of the service's object is what makes it count as open and puts it
    // last, as the newest.
    auto created = Object().OwnerScene().Instantiate(templ, Object());
    if (!created) {
        engine::LogError("Vantix: the dialog template \"" + templ.resourcePath +
                         "\" cannot be loaded: " + created.ErrorText());
        return;
    }
    engine::SceneObject& object = *created.Value();
    // The template is checked before use because the code below follows the canvas and button
    // pointers without testing them.
    VantixStd* dialog = object.GetComponent<VantixStd>();
    std::string missing = dialog ? dialog->MissingReference() : "a VantixStd at its root";
    if (!missing.empty()) {
        engine::LogError("Vantix: the dialog template \"" + templ.resourcePath + "\" lacks " + missing);
        // A rejected dialog is already a child of the service; left in place it would go on
        // counting as an open one.
        object.Destroy();
        return;
    }

    Paint(*dialog);
    dialog->SetTitle(title);
    dialog->SetMessage(message);
    dialog->canvas->sortOrder = sortOrder;

    // The two arrays run in step: index 0 pairs button1 with actionButton1, and so on. The second
    // holds pointers to members, applied to this dialog in the loop below.
    engine::SceneObject* buttons[] = {dialog->button1, dialog->button2, dialog->button3};
    Callback VantixStd::*actions[] = {&VantixStd::actionButton1, &VantixStd::actionButton2,
                                      &VantixStd::actionButton3};
    // Starts with every button hidden, whatever the template shows, so the loop only has to switch
    // on the ones in use.
    for (engine::SceneObject* b : buttons) b->SetActive(false);
    dialog->SetDefaultButton(defaultButton);
    // The number of callbacks decides, not the number of labels. Two callbacks show button1 and
    // button2 and leave button3 hidden; none, or four, skip the whole block, so no button shows
    // and no count is set.
    const size_t n = callbacks.size();
    if (n >= 1 && n <= 3) {
        for (size_t i = 0; i < n; ++i) {
            buttons[i]->SetActive(true);
            // Callers give a name for every callback; a missing one leaves the template's label.
            if (i < buttonnames.size()) LabelOf(buttons[i])->text = buttonnames[i];
            (*dialog).*actions[i] = callbacks[i];
        }
        dialog->SetNoOfCustomBtns(static_cast<std::int32_t>(n));
    }
    dialog->FadeIn();
    // Without an event system in the scene, nothing would deliver the buttons' clicks.
    if (!engine::EventSystem::Current(Object().OwnerScene())) dialog->EnableEventSystem(true);
}

// Runs after _Show has checked the template, since the button pointers are used here untested.
// Images and labels take their colours directly, while the normal and highlight button colours are
// also stored on the dialog.
void Vantix::Paint(VantixStd& dialog) const {
    SetImageColor(dialog.panelBox, popUpBackgroundColor);
    SetImageColor(dialog.imageDimmer, popUpDimmerColor);
    SetLabelColor(dialog.title, popUpTitleColor);
    SetLabelColor(dialog.desc, popUpDescColor);
    dialog.btnColor = popUpButtonColor;
    dialog.btnColorHilite = popUpButtonHiliteColor;
    // All three buttons share button 1's state colours, with the service's normal colour.
    engine::ColorBlock block = dialog.button1->GetComponent<engine::Button>()->Colors();
    // block is a copy of button 1's colours, so this change reaches the buttons only through
    // SetColors below.
    block.normalColor = popUpButtonColor;
    for (engine::SceneObject* b : {dialog.button1, dialog.button2, dialog.button3}) {
        b->GetComponent<engine::Button>()->SetColors(block);
        LabelOf(b)->color = popUpButtonTextColor;
    }
}

// Counts any child, not just dialogs, so another object placed under the service would make it
// report an open dialog.
bool Vantix::_IsAtive() const {
    return Object().ChildCount() > 0;
}

// Looks only at the last child. With dialogs of three and then one button open the answer is 1; a
// last child without a VantixStd gives 0, even if a dialog lies beneath it.
std::int32_t Vantix::_GetNoOfButtonsActive() const {
    const engine::SceneObject& self = Object();
    if (self.ChildCount() == 0) return 0;
    auto* newest = self.Child(self.ChildCount() - 1)->GetComponent<VantixStd>();
    return newest ? newest->ReturnNoOfActiveButtons() : 0;
}

// These names are the keys a scene uses to set the popup's look. The template paths are constants
// in the class and cannot be set from a scene.
void Vantix::Register() {
    engine::ComponentRegistry::Global()
        .Register<Vantix>("Vantix")
        .Field("sortOrder", &Vantix::sortOrder)
        .Field("popUpBackgroundColor", &Vantix::popUpBackgroundColor)
        .Field("popUpDimmerColor", &Vantix::popUpDimmerColor)
        .Field("popUpTitleColor", &Vantix::popUpTitleColor)
        .Field("popUpDescColor", &Vantix::popUpDescColor)
        .Field("popUpButtonColor", &Vantix::popUpButtonColor)
        .Field("popUpButtonHiliteColor", &Vantix::popUpButtonHiliteColor)
        .Field("popUpButtonTextColor", &Vantix::popUpButtonTextColor);
}
