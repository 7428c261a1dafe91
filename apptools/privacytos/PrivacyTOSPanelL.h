// The landscape layout of the privacy/terms panel: it fills itself from its controller's texts and
// switches, opens the two documents, closes or accepts, and carries a three-row navigation for a
// directional remote with a highlight on the selected row.
#pragma once

#include <cstdint>
#include <string>

#include "platform/scene/AssetRefs.h"
#include "platform/scene/Component.h"

namespace engine {
class SceneObject;
class TextLabel;
class Image;
}  // namespace engine

class PrivacyTOS;

// Does nothing when created or on its frames. The selected remote row is never reset by a show, and a
// show does not redraw the highlight: the next remote press moves on from the row last selected.
class PrivacyTOSPanelL : public engine::Component {
public:
    // The rows of the remote navigation.
    enum TVVertDesc : std::int32_t { privacy = 1, tos = 2, acceptClose = 3 };

    // Scene fields, in declared order.
    engine::SceneObject* panelContactUs = nullptr;
    engine::Sprite spToggleOn;   // read by no operation
    engine::Sprite spToggleOff;  // read by no operation
    engine::SceneObject* panelPrivacySel = nullptr;
    engine::SceneObject* panelTOSSel = nullptr;
    engine::SceneObject* panelClose = nullptr;   // information mode
    engine::SceneObject* panelAccept = nullptr;  // consent mode
    engine::TextLabel* textTitle = nullptr;
    engine::TextLabel* textDesc = nullptr;
    engine::TextLabel* textContactUsDesc = nullptr;
    engine::Image* appLogo = nullptr;
    engine::TextLabel* appName = nullptr;
    PrivacyTOS* privacyTOS = nullptr;
    engine::SceneObject* panelMain = nullptr;  // the controller gives its image the background colour

    // Shows the rows, the close or accept button, the logo, texts and contact section of the controller.
    void SetComponents(bool isConsent);
    void _Show(bool isConsent);
    void ShowPrivacyViewer();
    void ShowTOS();
    void _Close();
    void AcceptTOSPrivacy();

    // Remote navigation; the controller number and name are not used. Nothing moves while a viewer is open.
    void DownPressed(std::int32_t controller, const std::string& controllerName);
    void UpPressed(std::int32_t controller, const std::string& controllerName);
    void CenterPressed(std::int32_t controller, const std::string& controllerName);
    // Clears the four row images to transparent and paints the selected row's opaque white.
    void HiliteTVSel();

    std::int32_t SelectedRow() const { return tvVertIndex; }

    static void Register();

private:
    std::int32_t tvVertIndex = privacy;
};
