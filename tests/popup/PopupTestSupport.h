// A small scene with an event system and the app's popup part (the service with its scene colours and
// key navigation), started headless; helpers that find the dialogs, press their buttons as a finger
// does, send keys and let frame time pass.
#pragma once

#include <string>
#include <vector>

#include "apptools/popup/Vantix.h"
#include "apptools/popup/VantixStd.h"
#include "tests/app/AppTestSupport.h"

// Reaches the dialog's navigation operations, which only input sources call.
struct VantixStdAccess {
    static void Left(VantixStd& d) { d.LeftEvent(1, "Remote"); }
    static void Right(VantixStd& d) { d.RightEvent(1, "Remote"); }
    static void Centre(VantixStd& d) { d.Centerpressed(1, "Remote"); }
    static void Back(VantixStd& d) { d.BackButton(); }
};

// Reaches the service's own _Show with a list of names and callbacks.
struct VantixAccess : Vantix {
    static void ShowList(const std::vector<std::string>& names, const std::vector<Callback>& callbacks,
                         std::int32_t defaultButton) {
        using Form = void (Vantix::*)(const std::string&, const std::string&, const std::vector<std::string>&,
                                      const std::vector<Callback>&, std::int32_t);
        Form show = &VantixAccess::_Show;
        (Vantix::Instance()->*show)("Title", "Message", names, callbacks, defaultButton);
    }
};

namespace popuptest {

class PopupTest : public apptest::AppTest {
protected:
    // Starts the popup scene on a screen of this size (landscape unless told).
    void StartPopups(engine::Size screen = {1280, 720}, bool withEventSystem = true);

    engine::SceneObject& Service();
    int DialogCount() { return Service().ChildCount(); }
    // The dialog at a place among the service's children; the newest when -1.
    VantixStd& Dialog(int index = -1);
    engine::SceneObject& ButtonOf(VantixStd& dialog, int k);
    std::string LabelOf(VantixStd& dialog, int k);
    // A tap in the middle of a dialog's button, as the event system delivers it.
    void Tap(VantixStd& dialog, int k);
    void Tap(engine::Vec2 at);
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Step();
    }
    // Frames of 1/60 s adding up to this much frame time.
    void Seconds(float s) { Frames(static_cast<int>(s * 60 + 0.5f)); }
};

}  // namespace popuptest
