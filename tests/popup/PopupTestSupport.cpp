/*
 * Writes a small scene file into the scratch directory, starts the app on it and finds dialogs as
 * children of the service object, where the last child is the newest. Taps are worked out from a
 * button's current screen rectangle and sent as a touch down and up at its middle, so they pass
 * through whatever covers that point. An app has to be running before the lookups are used.
 */
#include "tests/popup/PopupTestSupport.h"

#include <fstream>

#include "platform/scene/Scene.h"
#include "platform/ui/TextLabel.h"

namespace popuptest {

void PopupTest::StartPopups(engine::Size screen, bool withEventSystem) {
    const auto file = Scratch() / "Popups.json";
    std::ofstream(file) << R"({"reference": [1920, 1080], "objects": [)"
                        << (withEventSystem
                                ? R"({"name": "EventSystem", "components": [{"type": "EventSystem"}]},)"
                                : "")
                        << R"({"include": "Scenes/Popup.json"}]})";
    StartApp(file.string(), screen);
    Step();
}

engine::SceneObject& PopupTest::Service() {
    engine::SceneObject* service = App().GetScene().FindPath("Vantix");
    EXPECT_TRUE(service);
    return *service;
}

VantixStd& PopupTest::Dialog(int index) {
    engine::SceneObject& service = Service();
    engine::SceneObject* object = service.Child(index < 0 ? service.ChildCount() - 1 : index);
    VantixStd* dialog = object ? object->GetComponent<VantixStd>() : nullptr;
    // Returning a reference leaves no way to report a missing dialog, so the exception ends the
    // test.
    if (!dialog) throw std::runtime_error("no dialog at " + std::to_string(index));
    return *dialog;
}

engine::SceneObject& PopupTest::ButtonOf(VantixStd& dialog, int k) {
    return *(k == 1 ? dialog.button1 : k == 2 ? dialog.button2 : dialog.button3);
}

std::string PopupTest::LabelOf(VantixStd& dialog, int k) {
    return ButtonOf(dialog, k).GetComponentInChildren<engine::TextLabel>()->text;
}

void PopupTest::Tap(VantixStd& dialog, int k) {
    const engine::RectF& r = ButtonOf(dialog, k).ScreenRect();
    Tap({r.x + r.w / 2, r.y + r.h / 2});
}

void PopupTest::Tap(engine::Vec2 at) {
    TouchDown(1, at);
    TouchUp(1, at);
}

}  // namespace popuptest
