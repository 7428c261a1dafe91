// Driving the menus of the real main scene as a user does: clicks on their buttons where the layout puts
// them, and waiting for slides to end.
#pragma once

#include <string>

#include "AppTestSupport.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/TextLabel.h"

namespace apptest {

class MenuTest : public AppTest {
protected:
    // The menus are driven with no start-up dialog over them.
    void SetUp() override {
        AppTest::SetUp();
        Store({RecommendationAcknowledged()});
    }
    // Frames for `seconds` of frame time, plus one.
    void Wait(float seconds) {
        int frames = static_cast<int>(seconds * static_cast<float>(fixedFps)) + 1;
        for (int i = 0; i < frames; ++i) Step();
    }
    // A mouse click on the middle of an object, then the frames of a slide.
    void Click(const std::string& path) {
        engine::Vec2 at = Centre(path);
        MouseMove(at);
        MouseDown(at);
        MouseUp(at);
        Wait(0.4f);
    }
    void OpenMenu() { Click("Controls/MenuButton"); }
    void OpenSettings() {
        OpenMenu();
        Click("MainMenu/Panel/SettingsButton");
    }
    // The interface clicks started so far (nothing else in these tests plays a one-shot).
    unsigned long Clicks() { return static_cast<unsigned long>(Stats().oneShotsStarted); }
    // What the settings file holds now, read through a connection of its own.
    std::string StoredText(const std::string& key) {
        auto store = engine::SettingsStore::Open(SettingsFile());
        return store && store->HasKey(key) ? store->GetString(key) : "(missing)";
    }
    int StoredInt(const std::string& key) {
        auto store = engine::SettingsStore::Open(SettingsFile());
        return store && store->HasKey(key) ? store->GetInt(key) : -99;
    }
    std::string TextOf(const std::string& path) {
        engine::SceneObject* o = Object(path);
        auto* label = o ? o->GetComponent<engine::TextLabel>() : nullptr;
        return label ? label->text : "(no label)";
    }
    bool OnScreen(const std::string& path) {
        engine::SceneObject* o = Object(path);
        if (!o) return false;
        const engine::RectF& r = o->ScreenRect();
        engine::Size s = App().ScreenSize();
        return o->ActiveInHierarchy() && r.x >= 0 && r.y >= 0 && r.x + r.w <= s.w + 0.5f &&
               r.y + r.h <= s.h + 0.5f;
    }
};

}  // namespace apptest
