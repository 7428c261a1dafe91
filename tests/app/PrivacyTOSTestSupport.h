// The privacy/terms controller on the real main scene: a fixture that starts the app with the toolkit's
// controller registered, helpers that read the panel's objects by path, and access to the controller's
// private remote handlers, which only the remote keys call.
#pragma once

#include <string>
#include <vector>

#include "MenuTestSupport.h"
#include "apptools/privacytos/PrivacyTOS.h"
#include "platform/base/Geometry.h"

class PrivacyTOSTestAccess {
public:
    static void Back(PrivacyTOS& tos) { tos.backButton(); }
    static void Down(PrivacyTOS& tos) { tos.DownPressed(0, ""); }
    static void Up(PrivacyTOS& tos) { tos.UpPressed(0, ""); }
    static void Center(PrivacyTOS& tos) { tos.CenterPressed(0, ""); }
    // The mode of the last show, back at its class initial value as in a new process.
    static void ResetMode() { PrivacyTOS::isThisAConsentPanel = false; }
};

namespace apptest {

inline const std::string kToolkit = "KestrowAppTools";
inline const std::string kPanel = kToolkit + "/PrivacyTOSPanel";
inline const std::string kLandscape = kPanel + "/canvasPrivacyTOSL";
inline const std::string kPortrait = kPanel + "/canvasPrivacyTOSP";
inline const std::string kViewerL = kToolkit + "/canvasPrivacyTOSViewerL";
inline const std::string kViewerP = kToolkit + "/canvasPrivacyTOSViewerP";

class PrivacyTest : public MenuTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the app on the main scene and steps its first frame.
    void Start(engine::Size screen = {800, 450});
    // Turns the screen to another size, as a rotated device reports it.
    void Resize(engine::Size screen);

    PrivacyTOS& Tos() { return *PrivacyTOS::Instance; }
    bool ActiveSelf(const std::string& path);
    engine::Color ColorOf(const std::string& path);
    // Each callback list entry appends its list's name to `calls`, noting whether the panel was active.
    void RecordCallbacks();

    std::vector<std::string> calls;
};

}  // namespace apptest
