// Drives the privacy/terms controller's remote handlers from the keys a TV remote or a game controller
// reports: Down and Up move the landscape panel's selection, Enter presses the selected row. While a
// policy viewer of either layout is open over the panel, Down and Up scroll its text and Enter closes
// it, so a remote is never stuck in a document. The portrait panel's buttons are left to the focus
// navigation, as the menus' are. The Escape/back key is left to the application controller.
#pragma once

#include "platform/scene/Component.h"

class PrivacyTOS;
class PrivacyTOSVIewer;

// The keys act only while the landscape layout or a document is shown and no popup dialog is open over
// it, and only when that was so before the frame began: the press that opened the panel, or closed a
// popup over it, is not also taken here. While the landscape panel or a document is shown it holds a
// modal layer, so the focus of the panels below stands still.
class PrivacyTOSRemoteKeys : public engine::Component {
public:
    PrivacyTOS* privacyTOS = nullptr;

    void OnFrame() override;

    static void Register();

private:
    bool TakesKeys() const;
    // The viewer whose document is shown, of either layout; null when none is.
    PrivacyTOSVIewer* OpenViewer() const;
    bool LandscapePanelShown() const;

    bool tookKeys = false;  // as of the end of the previous frame
};
