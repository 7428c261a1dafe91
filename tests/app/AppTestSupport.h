// The app as the tests run it: the real headless engine on the real main scene (or a small scene for
// settings tests), a scratch folder per test, Globals back at their class initial values as in a new
// process, and helpers that touch and click pads where the layout puts them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/Geometry.h"
#include "platform/mixer/AudioEngine.h"
#include "platform/runtime/Engine.h"
#include "platform/settings/SettingsStore.h"

namespace apptest {

// A value to put in the settings store before the app starts, as a previous run would have left it.
struct Stored {
    std::string key;
    enum class Kind { Int, Text } kind;
    std::int32_t i = 0;
    std::string text;

    static Stored Int(std::string key, std::int32_t v) { return {std::move(key), Kind::Int, v, {}}; }
    static Stored Text(std::string key, std::string v) {
        return {std::move(key), Kind::Text, 0, std::move(v)};
    }
};

// The speakers/earphones recommendation acknowledged in an earlier run: the app starts without a dialog
// over the kit, so pointers reach the pads.
inline Stored RecommendationAcknowledged() {
    return Stored::Int("ShowearphonesMSG", 0);
}

// Puts Globals back to their class initial values, as at the start of a process.
void ResetGlobals();

class AppTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A scratch folder for this test, empty at the start.
    const std::filesystem::path& Scratch() const { return scratch; }
    std::filesystem::path SettingsFile() const { return scratch / "settings.db"; }

    // Writes values into the settings file before the app starts.
    void Store(const std::vector<Stored>& values);

    // Starts the app headless at `fixedFps` frames a second with the settings file and, unless `scene` names
    // another, the main scene; audio is captured so that Audio()->Captured() holds everything mixed. The
    // screen is small because the first frame rasterises the kit's pictures at the size drawn.
    void StartApp(std::string scene = "Scenes/Main.json", engine::Size screen = {800, 450});
    // One frame.
    void Step() { app->Step(); }

    engine::Engine& App() { return *app; }
    engine::AudioEngine& Audio() { return *app->Audio(); }
    engine::AudioStats Stats() { return app->Audio()->Stats(); }

    // An object of the scene by path ("Main/Rockset/snare1"); null, and a failure of the test, when missing.
    engine::SceneObject* Object(const std::string& path);
    // The centre of an object on screen, in pixels, as of the last layout.
    engine::Vec2 Centre(const std::string& path);
    // The sprite an object's image shows now.
    std::string SpriteOf(const std::string& path);
    // The animator state of a kit object ("Main/Rockset").
    std::string StateOf(const std::string& path);

    // Input as the event system receives it between frames.
    void TouchDown(std::int64_t id, engine::Vec2 at) { Send(engine::InputEvent::Type::TouchDown, at, id); }
    void TouchMove(std::int64_t id, engine::Vec2 at) { Send(engine::InputEvent::Type::TouchMove, at, id); }
    void TouchUp(std::int64_t id, engine::Vec2 at) { Send(engine::InputEvent::Type::TouchUp, at, id); }
    void MouseMove(engine::Vec2 at) { Send(engine::InputEvent::Type::MouseMove, at, 0); }
    void MouseDown(engine::Vec2 at) { Send(engine::InputEvent::Type::MouseDown, at, 0); }
    void MouseUp(engine::Vec2 at) { Send(engine::InputEvent::Type::MouseUp, at, 0); }
    void Key(engine::Key key);

    // Calls a kit's operation by the name the scene binds it with ("EnterSnare1").
    void Invoke(const std::string& kitPath, const std::string& operation);

    std::unique_ptr<engine::Engine> app;
    // The frame rate StartApp runs at; a power of two makes every frame time exact in binary.
    int fixedFps = 60;
    // The base address of the online services for the run StartApp makes (--services); empty: none.
    std::string servicesUrl;

private:
    void Send(engine::InputEvent::Type type, engine::Vec2 at, std::int64_t id);

    std::filesystem::path scratch;
};

}  // namespace apptest
