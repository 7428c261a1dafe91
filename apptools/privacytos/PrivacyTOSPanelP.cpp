/*
 * Fills the portrait layout from its controller and passes its four button actions on to the
 * class-wide PrivacyTOS functions. It keeps no state of its own between shows and has no row
 * navigation, as the controller sends remote keys to the landscape layout.
 */
#include "apptools/privacytos/PrivacyTOSPanelP.h"

#include "apptools/privacytos/PrivacyTOS.h"
#include "apptools/privacytos/PrivacyTOSPanelFill.h"
#include "platform/scene/ComponentRegistry.h"

// Reads the texts and switches through privacyTOS, so that field must be set and the controller's
// texts must be up to date before this call.
void PrivacyTOSPanelP::SetComponents(bool isConsent) {
    FillPrivacyTOSPanel(*this, isConsent);
}

void PrivacyTOSPanelP::Show(bool isConsent) {
    SetComponents(isConsent);
}

// The address comes from this layout's controller, the viewer is opened through the registered one; the
// scene makes them the same.
void PrivacyTOSPanelP::ShowPrivacyText() {
    PrivacyTOS::ShowPrivacyTOSViewer(privacyTOS->rtfPrivacyLink);
}

void PrivacyTOSPanelP::ShowTOSText() {
    PrivacyTOS::ShowPrivacyTOSViewer(privacyTOS->rtfTOSlink);
}

void PrivacyTOSPanelP::Close() {
    PrivacyTOS::ClosePrivacyTOSPanel();
}

// Consent is recorded and reported first, then the panel is closed; a listener on both lists hears
// of the acceptance before the closing.
void PrivacyTOSPanelP::Accept() {
    PrivacyTOS::AcceptPrivacyTOS();
    PrivacyTOS::ClosePrivacyTOSPanel();
}

// The action names differ from those of the landscape layout, for example Close here and _Close
// there, so a name registered for one layout does not fit the other.
void PrivacyTOSPanelP::Register() {
    engine::ComponentRegistry::Global()
        .Register<PrivacyTOSPanelP>("PrivacyTOSPanelP")
        .Field("canvasPanelPrivacyTOS", &PrivacyTOSPanelP::canvasPanelPrivacyTOS)
        .Field("panelContactUs", &PrivacyTOSPanelP::panelContactUs)
        .Field("panelPrivacySel", &PrivacyTOSPanelP::panelPrivacySel)
        .Field("panelTOSSel", &PrivacyTOSPanelP::panelTOSSel)
        .Field("panelClose", &PrivacyTOSPanelP::panelClose)
        .Field("panelAccept", &PrivacyTOSPanelP::panelAccept)
        .Field("textContactUsDesc", &PrivacyTOSPanelP::textContactUsDesc)
        .Field("spToggleOn", &PrivacyTOSPanelP::spToggleOn)
        .Field("spToggleOff", &PrivacyTOSPanelP::spToggleOff)
        .Field("textTitle", &PrivacyTOSPanelP::textTitle)
        .Field("textDesc", &PrivacyTOSPanelP::textDesc)
        .Field("appLogo", &PrivacyTOSPanelP::appLogo)
        .Field("appName", &PrivacyTOSPanelP::appName)
        .Field("privacyTOS", &PrivacyTOSPanelP::privacyTOS)
        .Field("panelMain", &PrivacyTOSPanelP::panelMain)
        .Operation("ShowPrivacyText", &PrivacyTOSPanelP::ShowPrivacyText)
        .Operation("ShowTOSText", &PrivacyTOSPanelP::ShowTOSText)
        .Operation("Close", &PrivacyTOSPanelP::Close)
        .Operation("Accept", &PrivacyTOSPanelP::Accept);
}
