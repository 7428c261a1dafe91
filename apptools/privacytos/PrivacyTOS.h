// The toolkit's privacy/terms controller: the one entry point that shows the privacy-policy and
// terms-of-service panel, in the landscape or portrait layout that suits the screen, opens the policy
// viewer on a document, records acceptance in the settings store and reports acceptance, refusal and
// closing through three class-wide callback lists.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/Geometry.h"
#include "platform/scene/AssetRefs.h"
#include "platform/scene/Component.h"

namespace engine {
class SceneObject;
}

class PrivacyTOSRemoteKeys;

// The panel has two modes: information (texts, document rows, a close button) and consent (an accept
// button in place of the close button; accepting records consent). Nothing happens when the component is
// created or on its frames: only SetInit(), called by the toolkit bootstrap, sets it up.
//
// Main thread only. Callback lists are called synchronously, in registration order, before the operation
// that calls them returns.
class PrivacyTOS : public engine::Component {
public:
    using Callback = std::function<void()>;

    // The registered controller; every class-wide operation acts on it. Nothing may call them before the
    // bootstrap has run SetInit().
    static inline PrivacyTOS* Instance = nullptr;
    // Called after acceptance has been recorded.
    static inline std::vector<Callback> onAcceptedConsent;
    // Called when a consent-mode panel is left by the back action.
    static inline std::vector<Callback> onDeclinedConsent;
    // Called each time the panel is closed, before it is hidden.
    static inline std::vector<Callback> onPrivacyTOSPanelClosed;

    // Scene fields, in declared order.
    engine::SceneObject* privacyTOSPanel = nullptr;  // root of the whole panel
    engine::SceneObject* canvasPrivacyTOSL = nullptr;
    engine::SceneObject* canvasPrivacyTOSP = nullptr;
    engine::SceneObject* canvasPrivacyTOSViewerL = nullptr;
    engine::SceneObject* canvasPrivacyTOSViewerP = nullptr;
    std::int32_t sortOrder = 0;  // the layouts draw at this order, the viewers one above
    engine::Color colorBackground;
    std::string prefsConsentSavedVar;  // settings-store key of the consent record
    engine::Sprite appLogo;
    std::string appName;
    std::string title;        // replaced by every show
    std::string description;  // replaced by every show
    std::string rtfPrivacyLink;
    bool showPrivacy = true;
    std::string rtfTOSlink;
    bool showTOS = true;
    std::string contactUsDetails;  // an empty text hides the contact section

    // Class-wide operations, each acting on Instance.
    static void ShowPrivacyTOSPanel(bool isConsent, const std::string& _title, const std::string& _desc);
    static void ClosePrivacyTOSPanel();
    static void ShowPrivacyTOSViewer(const std::string& url);
    static void AcceptPrivacyTOS();
    static bool WasConsentAccpeted();
    static bool IsActive();
    static bool IsPrivacyTOSViewerActive();
    static bool IsShowPrivacyChecked();
    static bool IsTOSChecked();

    // Registers this controller unless a live one is registered, sets the canvases' drawing order and
    // hides the panel.
    void SetInit();
    void _ShowPrivacyTOSPanel(bool isConsent, const std::string& _title, const std::string& _desc);
    void _ClosePrivacyTOSPanel();
    void _ShowPrivacyTOSViewer(const std::string& url);
    bool _IsActive() const;
    bool _IsPrivacyTOSViewerActive() const;
    bool _WasConsentAccpeted() const;
    void _AcceptPrivacyTOS();

    void OnDestroy() override;

    static void Register();

private:
    // The remote keys of a TV box reach the handlers below.
    friend class PrivacyTOSRemoteKeys;
    friend class PrivacyTOSTestAccess;

    // Mode of the most recent show; keeps its value after closing.
    static inline bool isThisAConsentPanel = false;

    // Remote-control handlers: they forward to the landscape layout whatever the orientation. The
    // controller number and name are not used.
    void DownPressed(std::int32_t controller, const std::string& controllerName);
    void UpPressed(std::int32_t controller, const std::string& controllerName);
    void CenterPressed(std::int32_t controller, const std::string& controllerName);
    // Closes an open viewer, or else refuses (in consent mode) and closes the panel.
    void backButton();

    // The viewer canvas that suits the screen now.
    engine::SceneObject* ViewerCanvas() const;
};
