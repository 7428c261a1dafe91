// The toolkit's popup service: one component in the scene through which any part of the app shows a
// modal message dialog with a title, a message and one to three buttons, each with its own label and
// callback. Callers use the class-level Show forms and never hold a dialog.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "apptools/popup/VantixStd.h"
#include "platform/base/Geometry.h"
#include "platform/scene/Component.h"

// Open dialogs are the children of the service's scene object, in creation order, the newest last;
// there is no other list. A dialog stops counting when its object is destroyed, 0.2 seconds after it
// was closed. The first service created registers itself; a later one destroys its own object. The
// service's object survives scene loads, so it and its dialogs live for the whole run.
//
// Main thread only, like everything that shows or answers about dialogs.
class Vantix : public engine::Component {
public:
    using Callback = VantixStd::Callback;

private:
    static inline Vantix* _instance = nullptr;

public:
    // Scene values; without them the colours are all zero (transparent).
    std::int32_t sortOrder = 999;  // every dialog's canvas sort order
    engine::Color popUpBackgroundColor{0, 0, 0, 0};
    engine::Color popUpDimmerColor{0, 0, 0, 0};
    engine::Color popUpTitleColor{0, 0, 0, 0};
    engine::Color popUpDescColor{0, 0, 0, 0};
    engine::Color popUpButtonColor{0, 0, 0, 0};
    engine::Color popUpButtonHiliteColor{0, 0, 0, 0};
    engine::Color popUpButtonTextColor{0, 0, 0, 0};

    static constexpr const char* kLandscapeTemplate = "KestrowKit/Vantix/VantixStdL";
    static constexpr const char* kPortraitTemplate = "KestrowKit/Vantix/VantixStdP";

    // The registered service, or null.
    static Vantix* Instance() { return _instance; }

    // One "OK" button that only closes the dialog.
    static void Show(const std::string& title, const std::string& message);
    static void Show(const std::string& title, const std::string& message, const std::string& button1Name,
                     Callback button1Callback);
    static void Show(const std::string& title, const std::string& message, const std::string& button1Name,
                     const std::string& button2Name, Callback button1Callback, Callback button2Callback,
                     std::int32_t defaultButton);
    static void Show(const std::string& title, const std::string& message, const std::string& button1Name,
                     const std::string& button2Name, const std::string& button3Name, Callback button1Callback,
                     Callback button2Callback, Callback button3Callback, std::int32_t defaultButton);
    // Whether a dialog is present, closing ones included; false when no service is registered.
    static bool IsActive();
    // The number of buttons the newest dialog shows; 0 with no dialog or no service.
    static std::int32_t GetNoOfButtonsActive();

    void OnCreate() override;
    void OnDestroy() override;

    static void Register();

protected:
    void _Show(const std::string& title, const std::string& message);
    // Builds one dialog from the template that suits the screen's shape now and starts its fade-in.
    // One to three callbacks show that many buttons; any other number shows none.
    void _Show(const std::string& title, const std::string& message,
               const std::vector<std::string>& buttonnames, const std::vector<Callback>& callbacks,
               std::int32_t defaultButton);
    bool _IsAtive() const;
    std::int32_t _GetNoOfButtonsActive() const;

private:
    // The registered service for a Show, or null after logging that there is none.
    static Vantix* ServiceFor(const std::string& title);
    void Paint(VantixStd& dialog) const;
};
