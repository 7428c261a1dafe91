/*
 * Fills the landscape layout from its controller and turns button presses and remote keys into
 * calls on the class-wide PrivacyTOS functions. The remote keys move tvVertIndex through the rows
 * 1 to 3, and HiliteTVSel() repaints the highlight after each move. A centre press then acts on
 * the selected row through the same functions the buttons use. While a viewer is open, the three
 * key handlers return at once and the selection stays where it was.
 */
#include "apptools/privacytos/PrivacyTOSPanelL.h"

#include "apptools/privacytos/PrivacyTOS.h"
#include "apptools/privacytos/PrivacyTOSPanelFill.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextLabel.h"

// The work is in the shared template, which reaches the members by name; renaming one here means
// renaming it in the portrait layout and the template too.
void PrivacyTOSPanelL::SetComponents(bool isConsent) {
    FillPrivacyTOSPanel(*this, isConsent);
}

void PrivacyTOSPanelL::_Show(bool isConsent) {
    SetComponents(isConsent);
}

// The address comes from this layout's controller, the viewer is opened through the registered one; the
// scene makes them the same.
void PrivacyTOSPanelL::ShowPrivacyViewer() {
    PrivacyTOS::ShowPrivacyTOSViewer(privacyTOS->rtfPrivacyLink);
}

void PrivacyTOSPanelL::ShowTOS() {
    PrivacyTOS::ShowPrivacyTOSViewer(privacyTOS->rtfTOSlink);
}

void PrivacyTOSPanelL::_Close() {
    PrivacyTOS::ClosePrivacyTOSPanel();
}

// Accepting comes before closing, so the accepted callbacks run before the closed ones, and both
// while the panel is still active.
void PrivacyTOSPanelL::AcceptTOSPrivacy() {
    PrivacyTOS::AcceptPrivacyTOS();
    PrivacyTOS::ClosePrivacyTOSPanel();
}

// With the terms row shown, repeated presses go 1, 2, 3 and then from 4 back to 1; with it hidden
// they go 1, 3, 1.
void PrivacyTOSPanelL::DownPressed(std::int32_t, const std::string&) {
    if (PrivacyTOS::IsPrivacyTOSViewerActive()) return;
    ++tvVertIndex;
    // A hidden terms row is skipped; the privacy row stays in the cycle whether it is shown or not.
    if (tvVertIndex == tos && !privacyTOS->showTOS)
        tvVertIndex = acceptClose;
    else if (tvVertIndex >= 4)
        tvVertIndex = privacy;
    HiliteTVSel();
}

// The reverse cycle: from row 1 the index drops to 0 and wraps to 3. With the terms row hidden,
// going up from 3 gives 2, which is turned into 1.
void PrivacyTOSPanelL::UpPressed(std::int32_t, const std::string&) {
    if (PrivacyTOS::IsPrivacyTOSViewerActive()) return;
    --tvVertIndex;
    if (tvVertIndex == tos && !privacyTOS->showTOS)
        tvVertIndex = privacy;
    else if (tvVertIndex <= 0)
        tvVertIndex = acceptClose;
    HiliteTVSel();
}

void PrivacyTOSPanelL::CenterPressed(std::int32_t, const std::string&) {
    if (PrivacyTOS::IsPrivacyTOSViewerActive()) return;
    switch (tvVertIndex) {
        case privacy:
            ShowPrivacyViewer();
            break;
        case tos:
            ShowTOS();
            break;
        case acceptClose:
            // Either button on this row records consent when none is recorded yet, in both modes.
            if (!PrivacyTOS::WasConsentAccpeted()) PrivacyTOS::AcceptPrivacyTOS();
            // Closing comes last and happens whether or not consent was recorded just now, so the
            // closed callbacks already find the outcome of the step above.
            PrivacyTOS::ClosePrivacyTOSPanel();
            break;
        default:
            break;
    }
}

void PrivacyTOSPanelL::HiliteTVSel() {
    const engine::Color off = engine::Color::Clear(), on = engine::Color::White();
    // Clearing the four images first means the previous row need not be known. Each of these
    // objects must carry an Image, including those that are currently hidden.
    for (engine::SceneObject* row : {panelPrivacySel, panelTOSSel, panelClose, panelAccept})
        row->GetComponent<engine::Image>()->color = off;
    switch (tvVertIndex) {
        case privacy:
            panelPrivacySel->GetComponent<engine::Image>()->color = on;
            break;
        case tos:
            panelTOSSel->GetComponent<engine::Image>()->color = on;
            break;
        case acceptClose:
            // Both buttons of the row are lit; only the one shown is seen.
            panelAccept->GetComponent<engine::Image>()->color = on;
            panelClose->GetComponent<engine::Image>()->color = on;
            break;
        default:
            break;
    }
}

// Besides the fields, the four button actions are registered by name. The remote handlers are not
// among them; they are reached through the controller's own handlers.
void PrivacyTOSPanelL::Register() {
    engine::ComponentRegistry::Global()
        .Register<PrivacyTOSPanelL>("PrivacyTOSPanelL")
        .Field("panelContactUs", &PrivacyTOSPanelL::panelContactUs)
        .Field("spToggleOn", &PrivacyTOSPanelL::spToggleOn)
        .Field("spToggleOff", &PrivacyTOSPanelL::spToggleOff)
        .Field("panelPrivacySel", &PrivacyTOSPanelL::panelPrivacySel)
        .Field("panelTOSSel", &PrivacyTOSPanelL::panelTOSSel)
        .Field("panelClose", &PrivacyTOSPanelL::panelClose)
        .Field("panelAccept", &PrivacyTOSPanelL::panelAccept)
        .Field("textTitle", &PrivacyTOSPanelL::textTitle)
        .Field("textDesc", &PrivacyTOSPanelL::textDesc)
        .Field("textContactUsDesc", &PrivacyTOSPanelL::textContactUsDesc)
        .Field("appLogo", &PrivacyTOSPanelL::appLogo)
        .Field("appName", &PrivacyTOSPanelL::appName)
        .Field("privacyTOS", &PrivacyTOSPanelL::privacyTOS)
        .Field("panelMain", &PrivacyTOSPanelL::panelMain)
        .Operation("ShowPrivacyViewer", &PrivacyTOSPanelL::ShowPrivacyViewer)
        .Operation("ShowTOS", &PrivacyTOSPanelL::ShowTOS)
        .Operation("_Close", &PrivacyTOSPanelL::_Close)
        .Operation("AcceptTOSPrivacy", &PrivacyTOSPanelL::AcceptTOSPrivacy);
}
