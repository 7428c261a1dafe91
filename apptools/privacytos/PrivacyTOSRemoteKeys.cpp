#include "apptools/privacytos/PrivacyTOSRemoteKeys.h"

#include "apptools/privacytos/PrivacyTOS.h"
#include "apptools/privacytos/PrivacyTOSVIewer.h"
#include "platform/runtime/App.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/ScrollView.h"

namespace {

// Wheel notches a key press scrolls an open document by.
constexpr float kNotchesPerKey = 2;

}  // namespace

bool PrivacyTOSRemoteKeys::TakesKeys() const {
    return privacyTOS->_IsActive() && privacyTOS->canvasPrivacyTOSL->ActiveSelf() &&
           engine::App::ScreenWidth() > engine::App::ScreenHeight();
}

void PrivacyTOSRemoteKeys::OnFrame() {
    if (tookKeys && TakesKeys()) {
        using engine::Key;
        using engine::Input::KeyWentDown;
        if (privacyTOS->_IsPrivacyTOSViewerActive()) {
            auto* viewer = privacyTOS->canvasPrivacyTOSViewerL->GetComponent<PrivacyTOSVIewer>();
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
}

void PrivacyTOSRemoteKeys::Register() {
    engine::ComponentRegistry::Global()
        .Register<PrivacyTOSRemoteKeys>("PrivacyTOSRemoteKeys")
        .Field("privacyTOS", &PrivacyTOSRemoteKeys::privacyTOS);
}
