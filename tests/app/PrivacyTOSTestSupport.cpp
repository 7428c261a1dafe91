/*
 * Gives the privacy and terms tests a running app and a clean slate around it. The callback lists
 * and the panel mode are static, so they outlive one app and are reset between tests. Start has to
 * come first, since the other helpers read or resize the app it leaves running.
 */
#include "PrivacyTOSTestSupport.h"

#include "platform/ui/Image.h"
#include "platform/ui/TextLabel.h"

namespace apptest {

namespace {

void ClearCallbackLists() {
    PrivacyTOS::onAcceptedConsent.clear();
    PrivacyTOS::onDeclinedConsent.clear();
    PrivacyTOS::onPrivacyTOSPanelClosed.clear();
}

}  // namespace

void PrivacyTest::SetUp() {
    MenuTest::SetUp();
    ClearCallbackLists();
    PrivacyTOSTestAccess::ResetMode();
}

void PrivacyTest::TearDown() {
    MenuTest::TearDown();
    // The recorded callbacks capture this fixture, so none may stay in the static lists once it is
    // gone.
    ClearCallbackLists();
    EXPECT_EQ(PrivacyTOS::Instance, nullptr) << "a destroyed controller leaves no registration behind";
}

void PrivacyTest::Start(engine::Size screen) {
    // The speakers-or-earphones recommendation, acknowledged in an earlier run, stays out of the way.
    Store({Stored::Int("ShowearphonesMSG", 0)});
    StartApp("Scenes/Main.json", screen);
    Step();
    ASSERT_NE(PrivacyTOS::Instance, nullptr);
}

void PrivacyTest::Resize(engine::Size screen) {
    engine::InputEvent e;
    e.type = engine::InputEvent::Type::Resize;
    e.x = static_cast<float>(screen.w);
    e.y = static_cast<float>(screen.h);
    App().GetBackend().PostEvent(e);
    // The event is only queued until this dispatch, and the size check below depends on it.
    App().DispatchUntil(std::chrono::steady_clock::now());
    ASSERT_EQ(App().ScreenSize(), screen);
}

bool PrivacyTest::ActiveSelf(const std::string& path) {
    engine::SceneObject* o = Object(path);
    return o && o->ActiveSelf();
}

engine::Color PrivacyTest::ColorOf(const std::string& path) {
    engine::SceneObject* o = Object(path);
    auto* image = o ? o->GetComponent<engine::Image>() : nullptr;
    // A missing object or image gives -1 in every channel, so a colour comparison fails instead of
    // crashing.
    return image ? image->color : engine::Color{-1, -1, -1, -1};
}

void PrivacyTest::RecordCallbacks() {
    auto note = [this](const char* name) {
        return [this, name] {
            calls.push_back(std::string(name) + (PrivacyTOS::IsActive() ? " (shown)" : " (hidden)"));
        };
    };
    PrivacyTOS::onAcceptedConsent.push_back(note("accepted"));
    PrivacyTOS::onDeclinedConsent.push_back(note("declined"));
    PrivacyTOS::onPrivacyTOSPanelClosed.push_back(note("closed"));
}

}  // namespace apptest
