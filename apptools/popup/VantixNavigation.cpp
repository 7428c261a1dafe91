#include "apptools/popup/VantixNavigation.h"

#include "apptools/popup/VantixStd.h"
#include "platform/input/InputState.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneContext.h"
#include "platform/scene/SceneObject.h"

namespace {

constexpr int kKeyboard = 0;
const std::string kKeyboardName = "Keyboard";

}  // namespace

VantixStd* VantixNavigation::NewestOpenDialog() const {
    const engine::SceneObject& service = Object();
    for (int i = service.ChildCount() - 1; i >= 0; --i) {
        auto* dialog = service.Child(i)->GetComponent<VantixStd>();
        if (!dialog) continue;
        // A dialog takes its first-frame step in the frame after it was shown. Until then it takes no
        // keys, and neither do the dialogs it covers; nor while it fades out: the one beneath is not
        // seen yet.
        return dialog->IsStarted() && !dialog->IsClosing() ? dialog : nullptr;
    }
    return nullptr;
}

void VantixNavigation::OnFrame() {
    using engine::Key;
    const bool left = Context().Input().KeyWentDown(Key::Left);
    const bool right = Context().Input().KeyWentDown(Key::Right);
    const bool centre = Context().Input().KeyWentDown(Key::Enter);
    if (!left && !right && !centre) return;
    VantixStd* dialog = NewestOpenDialog();
    if (!dialog) return;
    if (left) dialog->LeftEvent(kKeyboard, kKeyboardName);
    if (right) dialog->RightEvent(kKeyboard, kKeyboardName);
    if (centre) dialog->Centerpressed(kKeyboard, kKeyboardName);
}

void VantixNavigation::Register() {
    engine::ComponentRegistry::Global().Register<VantixNavigation>("VantixNavigation");
}
