// The component at the root of every popup dialog: it shows a title, a message and up to three buttons,
// runs a button's callback when that button is pressed, fades the dialog out and removes it 0.2 seconds
// later. A selection lets left, right and centre inputs move between the buttons, highlight the selected
// one and press it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/base/Geometry.h"
#include "platform/scene/Component.h"

namespace engine {
class Animator;
class Button;
class Canvas;
class SceneObject;
class TextLabel;
}  // namespace engine

class VantixStd : public engine::Component {
public:
    // An operation without arguments or result; an empty one is no callback.
    using Callback = std::function<void()>;

    // References set in the dialog's template.
    engine::TextLabel* textTitle = nullptr;
    engine::TextLabel* textMessage = nullptr;
    // Each is a button with a text label on it or below it.
    engine::SceneObject* button1 = nullptr;
    engine::SceneObject* button2 = nullptr;
    engine::SceneObject* button3 = nullptr;
    engine::Canvas* canvas = nullptr;
    engine::Animator* animator = nullptr;
    // Holds an event system of the dialog's own, active only when the scene has none.
    engine::SceneObject* eventSystem = nullptr;
    engine::SceneObject* panelBox = nullptr;
    engine::SceneObject* imageDimmer = nullptr;
    engine::SceneObject* title = nullptr;
    engine::SceneObject* desc = nullptr;
    // Normal colours of the unselected and the selected button once the selection has moved.
    engine::Color btnColor{0, 0, 0, 0};
    engine::Color btnColorHilite{0, 0, 0, 0};

private:
    std::int32_t selectedBtnIndex = 1;  // 1-based
    std::int32_t defaultButtonIndex = 1;
    std::int32_t noOfCustomButtons = 0;

public:
    Callback actionButton1;  // may be empty: the button then only closes the dialog
    Callback actionButton2;
    Callback actionButton3;

    void SetTitle(const std::string& title);
    void SetMessage(const std::string& message);
    void SetNoOfCustomBtns(std::int32_t amnt);
    // Taken as given, without a range check; FadeIn selects it.
    void SetDefaultButton(std::int32_t index);

    // Bound to the clicks of the three buttons: each runs its callback, then closes the dialog.
    void Button1Click();
    void Button2Click();
    void Button3Click();

    // Plays "FadeIn" at speed 2 and selects the default button; the buttons keep their colours. The
    // dialog opens a modal layer, which stays open until its object leaves the scene.
    void FadeIn();
    // How many of the three button objects have their own active flag set.
    std::int32_t ReturnNoOfActiveButtons() const;
    // Closes the dialog without running any callback.
    void ExitDialog();
    void EnableEventSystem(bool e);

    // What the dialog stands at, for the input that drives it and for inspection.
    std::int32_t SelectedBtnIndex() const { return selectedBtnIndex; }
    std::int32_t DefaultButtonIndex() const { return defaultButtonIndex; }
    std::int32_t NoOfCustomButtons() const { return noOfCustomButtons; }
    // True from the press (or exit) that started the fade-out until the dialog is gone. A closing
    // dialog takes no more input, so a second press cannot run a callback again.
    bool IsClosing() const { return closing; }

    // The name of the first reference the template left empty, or empty when all are set.
    std::string MissingReference() const;

    static void Register();

private:
    friend class VantixNavigation;
    friend struct VantixStdAccess;  // tests drive the navigation operations directly

    // Plays "FadeOut" at speed 3; it must fit in the 0.2 seconds before the dialog is destroyed.
    void FadeOut();
    void DestroyObject();
    // The navigation inputs: the controller number and name say where the input came from.
    void LeftEvent(std::int32_t controllno, const std::string& controllername);
    void RightEvent(std::int32_t controllno, const std::string& controllername);
    void Centerpressed(std::int32_t controllerno, const std::string& controllername);
    void HiliteSelectedButton();
    void BackButton();

    // Presses button k (1 to 3): its callback if it has one, then the fade-out and the destruction.
    void Press(int k);
    // Starts the fade-out and schedules the destruction, once.
    void Close();
    engine::SceneObject* ButtonObject(int k) const;

    bool closing = false;
};
