#include "apptools/privacytos/PrivacyTOSRemoteKeys.h"

#include "apptools/popup/Vantix.h"
#include "apptools/privacytos/PrivacyTOS.h"
#include "apptools/privacytos/PrivacyTOSVIewer.h"
#include "platform/input/InputState.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneContext.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/ScrollView.h"

namespace {

// Wheel notches a key press scrolls an open document by.
constexpr float kNotchesPerKey = 2;

}  // namespace

PrivacyTOSVIewer* PrivacyTOSRemoteKeys::OpenViewer() const {
    for (engine::SceneObject* canvas :
         {privacyTOS->canvasPrivacyTOSViewerP, privacyTOS->canvasPrivacyTOSViewerL})
        if (canvas->ActiveSelf()) return canvas->GetComponent<PrivacyTOSVIewer>();
    return nullptr;
}

bool PrivacyTOSRemoteKeys::LandscapePanelShown() const {
    return privacyTOS->_IsActive() && privacyTOS->canvasPrivacyTOSL->ActiveSelf() &&
           Context().LandscapeScreen();
}

bool PrivacyTOSRemoteKeys::TakesKeys() const {
    // A popup over the panel, closing ones included, has the keys until it is gone.
    if (Vantix::IsActive()) return false;
    return OpenViewer() != nullptr || LandscapePanelShown();
}

void PrivacyTOSRemoteKeys::OnFrame() {
    if (tookKeys && TakesKeys()) {
        using engine::Key;
        const auto KeyWentDown = [&input = Context().Input()](engine::Key key) {
            return input.KeyWentDown(key);
        };
        if (PrivacyTOSVIewer* viewer = OpenViewer()) {
            if (KeyWentDown(Key::Down)) viewer->scrollRect->WheelBy({0, -kNotchesPerKey});
            if (KeyWentDown(Key::Up)) viewer->scrollRect->WheelBy({0, kNotchesPerKey});
            if (KeyWentDown(Key::Enter)) viewer->CenterPressed(0, "");
        } else {
            if (KeyWentDown(Key::Down)) privacyTOS->DownPressed(0, "");
            if (KeyWentDown(Key::Up)) privacyTOS->UpPressed(0, "");
            if (KeyWentDown(Key::Enter)) privacyTOS->CenterPressed(0, "");
        }
    }
    tookKeys = TakesKeys();
    // While the landscape panel or a document is shown, the panels under it (the settings) do not move
    // their focus with the same keys. The portrait panel takes no layer: its buttons are a focus group
    // of their own, above the settings, so the focus navigation moves between them and presses them.
    if (OpenViewer() || (privacyTOS->_IsActive() && privacyTOS->canvasPrivacyTOSL->ActiveSelf()))
        Context().Host().OpenModalLayer(this);
    else
        Context().Host().CloseModalLayer(this);
}

void PrivacyTOSRemoteKeys::Register() {
    engine::ComponentRegistry::Global()
        .Register<PrivacyTOSRemoteKeys>("PrivacyTOSRemoteKeys")
        .Field("privacyTOS", &PrivacyTOSRemoteKeys::privacyTOS);
}
