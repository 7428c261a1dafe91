// The portrait layout of the privacy/terms panel: it fills itself from its controller's texts and
// switches, opens the two documents, closes or accepts. It has no remote navigation.
#pragma once

#include <cstdint>

#include "platform/scene/AssetRefs.h"
#include "platform/scene/Component.h"

namespace engine {
class SceneObject;
class TextLabel;
class Image;
}  // namespace engine

class PrivacyTOS;

// Does nothing when created or on its frames.
class PrivacyTOSPanelP : public engine::Component {
public:
    // The rows of the remote navigation, the same as the landscape layout's.
    enum TVVertDesc : std::int32_t { privacy = 1, tos = 2, acceptClose = 3 };

    // Scene fields, in declared order.
    engine::SceneObject* canvasPanelPrivacyTOS = nullptr;  // read by no operation
    engine::SceneObject* panelContactUs = nullptr;
    engine::SceneObject* panelPrivacySel = nullptr;
    engine::SceneObject* panelTOSSel = nullptr;
    engine::SceneObject* panelClose = nullptr;
    engine::SceneObject* panelAccept = nullptr;
    engine::TextLabel* textContactUsDesc = nullptr;
    engine::Sprite spToggleOn;   // read by no operation
    engine::Sprite spToggleOff;  // read by no operation
    engine::TextLabel* textTitle = nullptr;
    engine::TextLabel* textDesc = nullptr;
    engine::Image* appLogo = nullptr;
    engine::TextLabel* appName = nullptr;
    PrivacyTOS* privacyTOS = nullptr;
    engine::SceneObject* panelMain = nullptr;

    void SetComponents(bool isConsent);
    void Show(bool isConsent);
    void ShowPrivacyText();
    void ShowTOSText();
    void Close();
    void Accept();

    static void Register();

private:
    [[maybe_unused]] std::int32_t tvVertIndex = privacy;  // read by no operation
};
