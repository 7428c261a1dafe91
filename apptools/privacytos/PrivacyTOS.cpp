/*
 * Shows and closes the privacy and terms panel, opens documents in a viewer above it and records
 * consent. The static calls forward to the one controller registered by SetInit, without a null
 * check, so SetInit has to run first. A show stores the mode and texts in the controller, then has
 * the layout for the current screen shape fill itself. Closing, accepting and declining run
 * callback lists shared by the whole class, and the back action relies on the mode left by the
 * last show.
 */
#include "apptools/privacytos/PrivacyTOS.h"

#include "apptools/privacytos/PrivacyTOSPanelL.h"
#include "apptools/privacytos/PrivacyTOSPanelP.h"
#include "apptools/privacytos/PrivacyTOSVIewer.h"
#include "platform/runtime/UserSettings.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneContext.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"

namespace {

// A callback may add or remove entries of the list it is called from; it runs over the list as it was.
void CallAll(const std::vector<PrivacyTOS::Callback>& list) {
    // Looping over the copy keeps the iterators valid if a callback grows the list and its storage
    // moves. An entry removed during the run is still called this time; an added one waits for the
    // next run.
    const std::vector<PrivacyTOS::Callback> entries = list;
    for (const auto& callback : entries)
        if (callback) callback();
}

// An object without a Canvas is skipped, but the object pointer itself must not be null.
void SetSortOrder(engine::SceneObject* canvasObject, std::int32_t order) {
    if (auto* canvas = canvasObject->GetComponent<engine::Canvas>()) canvas->sortOrder = order;
}

}  // namespace

void PrivacyTOS::ShowPrivacyTOSPanel(bool isConsent, const std::string& _title, const std::string& _desc) {
    Instance->_ShowPrivacyTOSPanel(isConsent, _title, _desc);
}

void PrivacyTOS::ClosePrivacyTOSPanel() {
    Instance->_ClosePrivacyTOSPanel();
}

void PrivacyTOS::ShowPrivacyTOSViewer(const std::string& url) {
    Instance->_ShowPrivacyTOSViewer(url);
}

void PrivacyTOS::AcceptPrivacyTOS() {
    Instance->_AcceptPrivacyTOS();
}

bool PrivacyTOS::WasConsentAccpeted() {
    return Instance->_WasConsentAccpeted();
}

bool PrivacyTOS::IsActive() {
    return Instance->_IsActive();
}

bool PrivacyTOS::IsPrivacyTOSViewerActive() {
    return Instance->_IsPrivacyTOSViewerActive();
}

// Reports the scene switch that shows or hides the privacy row, not something the user ticked.
bool PrivacyTOS::IsShowPrivacyChecked() {
    return Instance->showPrivacy;
}

bool PrivacyTOS::IsTOSChecked() {
    return Instance->showTOS;
}

// A second controller still prepares its own canvases and panel here, but the static calls keep
// going to the first.
void PrivacyTOS::SetInit() {
    // A destroyed controller clears its own registration (OnDestroy), so a null Instance covers both.
    if (!Instance) Instance = this;
    SetSortOrder(canvasPrivacyTOSL, sortOrder);
    SetSortOrder(canvasPrivacyTOSP, sortOrder);
    // With sortOrder 10 the layouts draw at 10 and the viewers at 11, so an open document covers
    // the panel.
    SetSortOrder(canvasPrivacyTOSViewerL, sortOrder + 1);
    SetSortOrder(canvasPrivacyTOSViewerP, sortOrder + 1);
    privacyTOSPanel->SetActive(false);
}

void PrivacyTOS::_ShowPrivacyTOSPanel(bool isConsent, const std::string& _title, const std::string& _desc) {
    isThisAConsentPanel = isConsent;
    // The texts must be stored before SetComponents runs, because filling a layout copies them
    // from the controller.
    title = _title;
    description = _desc;
    privacyTOSPanel->SetActive(true);
    engine::SceneObject* panelMain = nullptr;
    // Asked afresh at each showing, so a rotated device gets the layout of its new shape.
    if (Context().LandscapeScreen()) {
        canvasPrivacyTOSL->SetActive(true);
        auto* layout = canvasPrivacyTOSL->GetComponent<PrivacyTOSPanelL>();
        layout->SetComponents(isConsent);
        panelMain = layout->panelMain;
    } else {
        canvasPrivacyTOSP->SetActive(true);
        auto* layout = canvasPrivacyTOSP->GetComponent<PrivacyTOSPanelP>();
        layout->SetComponents(isConsent);
        panelMain = layout->panelMain;
    }
    panelMain->GetComponent<engine::Image>()->color = colorBackground;
}

// Callbacks run while the panel is still active, so IsActive() called from one returns true, and a
// panel shown again by one is hidden by the next step.
void PrivacyTOS::_ClosePrivacyTOSPanel() {
    CallAll(onPrivacyTOSPanelClosed);
    privacyTOSPanel->SetActive(false);
}

void PrivacyTOS::_ShowPrivacyTOSViewer(const std::string& url) {
    ViewerCanvas()->GetComponent<PrivacyTOSVIewer>()->Show(url);
}

bool PrivacyTOS::_IsActive() const {
    return privacyTOSPanel->ActiveSelf();
}

bool PrivacyTOS::_IsPrivacyTOSViewerActive() const {
    return ViewerCanvas()->ActiveSelf();
}

// Reads the key that _AcceptPrivacyTOS writes; after a change of prefsConsentSavedVar, consent
// saved under the old key is no longer found.
bool PrivacyTOS::_WasConsentAccpeted() const {
    return engine::UserSettings::GetBool(Context(), prefsConsentSavedVar);
}

void PrivacyTOS::_AcceptPrivacyTOS() {
    // The store commits it with its next save; a refused write is logged by the store itself.
    (void)engine::UserSettings::SetBool(Context(), prefsConsentSavedVar, true);
    // Runs after the write so that a callback can query the consent record. The panel is not
    // closed here.
    CallAll(onAcceptedConsent);
}

void PrivacyTOS::DownPressed(std::int32_t controller, const std::string& controllerName) {
    canvasPrivacyTOSL->GetComponent<PrivacyTOSPanelL>()->DownPressed(controller, controllerName);
}

void PrivacyTOS::UpPressed(std::int32_t controller, const std::string& controllerName) {
    canvasPrivacyTOSL->GetComponent<PrivacyTOSPanelL>()->UpPressed(controller, controllerName);
}

void PrivacyTOS::CenterPressed(std::int32_t controller, const std::string& controllerName) {
    canvasPrivacyTOSL->GetComponent<PrivacyTOSPanelL>()->CenterPressed(controller, controllerName);
}

// Each press leaves one layer: with a document open over a consent panel, the first press closes
// only the document, and the second runs the declined callbacks, then the closed ones, and hides
// the panel.
void PrivacyTOS::backButton() {
    engine::SceneObject* viewer = ViewerCanvas();
    if (viewer->ActiveSelf()) {
        viewer->GetComponent<PrivacyTOSVIewer>()->_Close();
        return;
    }
    if (isThisAConsentPanel) CallAll(onDeclinedConsent);
    _ClosePrivacyTOSPanel();
}

engine::SceneObject* PrivacyTOS::ViewerCanvas() const {
    return Context().LandscapeScreen() ? canvasPrivacyTOSViewerL : canvasPrivacyTOSViewerP;
}

// The comparison keeps an unregistered controller from clearing another's registration; once
// cleared, a later SetInit can register a new one.
void PrivacyTOS::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

void PrivacyTOS::Register() {
    engine::ComponentRegistry::Global()
        .Register<PrivacyTOS>("PrivacyTOS")
        .Field("privacyTOSPanel", &PrivacyTOS::privacyTOSPanel)
        .Field("canvasPrivacyTOSL", &PrivacyTOS::canvasPrivacyTOSL)
        .Field("canvasPrivacyTOSP", &PrivacyTOS::canvasPrivacyTOSP)
        .Field("canvasPrivacyTOSViewerL", &PrivacyTOS::canvasPrivacyTOSViewerL)
        .Field("canvasPrivacyTOSViewerP", &PrivacyTOS::canvasPrivacyTOSViewerP)
        .Field("sortOrder", &PrivacyTOS::sortOrder)
        .Field("colorBackground", &PrivacyTOS::colorBackground)
        .Field("prefsConsentSavedVar", &PrivacyTOS::prefsConsentSavedVar)
        .Field("appLogo", &PrivacyTOS::appLogo)
        .Field("appName", &PrivacyTOS::appName)
        .Field("title", &PrivacyTOS::title)
        .Field("description", &PrivacyTOS::description)
        .Field("rtfPrivacyLink", &PrivacyTOS::rtfPrivacyLink)
        .Field("showPrivacy", &PrivacyTOS::showPrivacy)
        .Field("rtfTOSlink", &PrivacyTOS::rtfTOSlink)
        .Field("showTOS", &PrivacyTOS::showTOS)
        .Field("contactUsDetails", &PrivacyTOS::contactUsDetails);
}
