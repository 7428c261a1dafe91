// The frame loop with the real headless backend: keys count for the frame after they went down, a
// quit ends the run with exit steps, and a component's routines end with it.
#include <gtest/gtest.h>

#include "TestAssets.h"
#include "platform/backend/sdl/SdlBackends.h"
#include "platform/runtime/App.h"
#include "platform/runtime/Engine.h"
#include "platform/time/Awaitables.h"

namespace {

// Notes the Escape key in its per-frame step, quits on Space, and runs a routine that ticks each frame.
class Watcher : public engine::Component {
public:
    // The scene creates the component from its type name, so the tests read its results through
    // statics. They outlive each engine, which is why SetUp resets all three.
    static std::vector<long>& EscapeFrames() {
        static std::vector<long> f;
        return f;
    }
    static int& RoutineTicks() {
        static int n = 0;
        return n;
    }
    static bool& Exited() {
        static bool e = false;
        return e;
    }
    // Passing this makes the component the routine's owner, which is what ends the endless loop in
    // Tick when the object is destroyed.
    void OnFirstFrame() override { engine::App::StartRoutine(Tick(), this); }
    void OnFrame() override {
        if (engine::Input::KeyWentDown(engine::Key::Escape))
            EscapeFrames().push_back(engine::Engine::Current()->FrameCount());
        if (engine::Input::KeyWentDown(engine::Key::Space)) engine::App::Quit();
    }
    void OnAppExit() override { Exited() = true; }
    engine::Routine Tick() {
        for (;;) {
            // The wait comes before the count, so the frame that starts the routine adds no tick.
            co_await engine::NextFrame();
            ++RoutineTicks();
        }
    }
    static void Register() { engine::ComponentRegistry::Global().Register<Watcher>("Watcher"); }
};

class EngineTest : public enginetest::AssetFolder {
protected:
    void SetUp() override {
        AssetFolder::SetUp();
        // Must come before Start, which loads a scene that names this type.
        Watcher::Register();
        Watcher::EscapeFrames().clear();
        Watcher::RoutineTicks() = 0;
        Watcher::Exited() = false;
        Write("Scenes/Main.json",
              R"({"objects": [{"name": "EventSystem", "components": [{"type": "EventSystem"}]},
            {"name": "Watcher", "components": [{"type": "Watcher"}]}]})");
        engine::EngineOptions options;
        options.headless = true;
        options.fixedFps = 60;
        options.settingsPath = root / "settings.db";
        options.screen = {320, 200};
        e = std::make_unique<engine::Engine>(options, engine::CreateHeadlessBackend(options.screen));
        auto started = e->Start();
        ASSERT_TRUE(started) << started.ErrorText();
    }
    // Dispatches between steps, so the key counts as going down in the step that follows.
    void Key(engine::Key key) {
        engine::InputEvent ev;
        ev.type = engine::InputEvent::Type::KeyDown;
        ev.key = key;
        e->Dispatch(ev);
    }
    std::unique_ptr<engine::Engine> e;
};

TEST_F(EngineTest, AKeyBetweenFramesCountsForTheNextFrameOnly) {
    e->Step();  // frame 0
    Key(engine::Key::Escape);
    e->Step();  // frame 1 sees it
    e->Step();  // frame 2 does not
    // One entry shows that the key was seen once, and its value that this was frame 1 and neither
    // frame 0 nor frame 2.
    EXPECT_EQ(Watcher::EscapeFrames(), std::vector<long>{1});
}

TEST_F(EngineTest, AQuitEndsTheRunAfterItsStepAndRunsTheExitSteps) {
    // Posted to the backend, not dispatched, because Run takes its events from the backend. It is
    // queued before the run begins but is read after frame 0.
    e->GetBackend().PostEvent([] {
        engine::InputEvent ev;
        ev.type = engine::InputEvent::Type::KeyDown;
        ev.key = engine::Key::Space;
        return ev;
    }());
    EXPECT_EQ(e->Run(), 0);
    // Frames 0 and 1 both complete, so the count is 2: the quit lets the frame it was asked in
    // finish.
    EXPECT_EQ(e->FrameCount(), 2) << "the key arrives after frame 0 and frame 1 quits";
    EXPECT_TRUE(Watcher::Exited());
}

TEST_F(EngineTest, AComponentsRoutineEndsWithItsObject) {
    for (int i = 0; i < 4; ++i) e->Step();
    // Four steps give three ticks: the first step starts the routine, and the next three each
    // resume it once.
    EXPECT_EQ(Watcher::RoutineTicks(), 3);
    e->GetScene().FindPath("Watcher")->Destroy();
    // More frames after the destruction must not resume the routine, as its owner is gone.
    for (int i = 0; i < 3; ++i) e->Step();
    EXPECT_EQ(Watcher::RoutineTicks(), 3);
    // The routine has been removed from the scheduler, not merely left suspended.
    EXPECT_EQ(e->Routines().RunningCount(), 0u);
}

}  // namespace
