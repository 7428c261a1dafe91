// A window at rest: frames are drawn only when they would look different, the loop then sleeps in its
// input wait and wakes for the first event, and a headless run draws every frame as captures expect. On a
// clock the test controls: a frame after a rest sees the real time that passed (all of it at a heartbeat,
// the time since the event that ended the rest otherwise), and a component that counts time in its frame
// step keeps the frames coming until it is done.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <thread>

#include "TestAssets.h"
#include "platform/backend/sdl/SdlBackends.h"
#include "platform/runtime/Engine.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Image.h"
#include "tests/support/SimulatedWindow.h"

namespace {

using Clock = std::chrono::steady_clock;

// A device that counts what is drawn and answers waits from a script of its own.
class CountingBackend : public engine::Backend {
public:
    engine::Size ScreenSize() const override { return {400, 300}; }
    void Present(const engine::DrawList&) override { ++presents; }
    bool CaptureFrame(const std::filesystem::path&) override { return false; }
    bool WaitEvent(Clock::time_point deadline, engine::InputEvent& event) override {
        if (!queued.empty()) {
            event = queued.front();
            queued.pop_front();
            return true;
        }
        if (onWait && onWait(deadline - Clock::now(), event)) return true;
        // Frame waits pass as they would on a device, so that the loop's pacing sees real time.
        if (deadline - Clock::now() < std::chrono::milliseconds(100)) std::this_thread::sleep_until(deadline);
        return false;
    }
    void PostEvent(const engine::InputEvent& event) override { queued.push_back(event); }
    bool OpenUrl(std::string_view) override { return false; }
    bool OpenFolder(const std::filesystem::path&) override { return false; }
    engine::Vec2 MeasureText(std::string_view, std::string_view, float, float) override { return {0, 0}; }

    int presents = 0;
    std::deque<engine::InputEvent> queued;
    // Called for a wait with nothing queued: how long the loop offered to wait; true with an event to end it.
    std::function<bool(Clock::duration, engine::InputEvent&)> onWait;
};

class AtRestTest : public enginetest::AssetFolder {
protected:
    // The engine in a window (or headless) on a scene of one picture; a looping animation when asked.
    void Start(bool headless, bool animated = false) {
        std::string objects =
            R"([{"name": "Main", "rect": "stretch", "components": [{"type": "Canvas"}], "children": [
            {"name": "pad", "rect": "stretch",
             "components": [{"type": "Image", "color": [0.2, 0.2, 0.3, 1]}]})";
        if (animated)
            objects += R"(, {"name": "spinner", "rect": {"anchor": [0.5, 0.5], "size": [50, 50]},
                "components": [{"type": "Image"}, {"type": "Animator", "controller": {"default": "Spin",
                "states": {"Spin": {"length": 1, "loop": true,
                                    "offset": [[0, -100, 0], [0.5, 100, 0], [1, -100, 0]]}}}}]})";
        objects += "]}]";
        Write("Scenes/Still.json", "{\"objects\": " + objects + "}");
        engine::EngineOptions options;
        options.headless = headless;
        options.fixedFps = headless ? 60 : 0;
        options.scene = "Scenes/Still.json";
        options.settingsPath = root / "settings.db";
        auto owned = std::make_unique<CountingBackend>();
        backend = owned.get();
        app = std::make_unique<engine::Engine>(options, std::move(owned));
        auto started = app->Start();
        ASSERT_TRUE(started) << started.ErrorText();
    }

    CountingBackend* backend = nullptr;
    std::unique_ptr<engine::Engine> app;
};

TEST_F(AtRestTest, AWindowIsDrawnOnlyWhenTheFrameWouldLookDifferent) {
    Start(false);
    for (int i = 0; i < 3; ++i) app->Step();
    EXPECT_EQ(backend->presents, 1) << "the first frame, then nothing changed";

    auto* image = app->GetScene().FindPath("Main/pad")->GetComponent<engine::Image>();
    image->color = {1, 0, 0, 1};
    app->Step();
    EXPECT_EQ(backend->presents, 2) << "a colour changed";
    app->Step();
    EXPECT_EQ(backend->presents, 2);

    engine::InputEvent resize;
    resize.type = engine::InputEvent::Type::Resize;
    app->Dispatch(resize);
    app->Step();
    EXPECT_EQ(backend->presents, 3) << "a resize, or a window shown again, draws the next frame";
}

TEST_F(AtRestTest, AHeadlessRunDrawsEveryFrame) {
    Start(true);
    for (int i = 0; i < 5; ++i) app->Step();
    EXPECT_EQ(backend->presents, 5);
}

// At rest the loop offers to wait far longer than a frame; the first event ends the wait and is handled
// at once. While an animation plays, every wait is at most a frame long.
TEST_F(AtRestTest, TheLoopSleepsInItsInputWaitOnlyWhenNothingMoves) {
    for (bool animated : {false, true}) {
        SCOPED_TRACE(animated ? "animated" : "still");
        Start(false, animated);
        int waits = 0;
        Clock::duration longest{};
        backend->onWait = [&](Clock::duration offered, engine::InputEvent& event) {
            ++waits;
            longest = std::max(longest, offered);
            // A sleep longer than ten frames, or enough frames seen: the run ends.
            if (offered > std::chrono::milliseconds(170) || waits >= 40) {
                event.type = engine::InputEvent::Type::Quit;
                return true;
            }
            return false;
        };
        EXPECT_EQ(app->Run(), 0);
        if (animated) {
            EXPECT_LE(longest, std::chrono::milliseconds(20));
            EXPECT_GT(backend->presents, 30) << "every frame of the animation is drawn";
        } else {
            EXPECT_GT(longest, std::chrono::milliseconds(170));
            EXPECT_LT(waits, 10) << "at rest within a few frames";
            EXPECT_LE(backend->presents, 2);
        }
        app.reset();
    }
}

// Counts a second of frame time down once started, as a timer in a frame step does, and records the
// frame times it sees.
class Countdown : public engine::Component {
public:
    void Begin() { left = 1.0f; }
    void OnFrame() override {
        engine::SceneContext& context = Object().OwnerScene().Context();
        seen.push_back(context.deltaTime);
        if (left < 0) return;
        left -= context.deltaTime;
        if (left < 0) return;
        context.KeepFramesComing();
    }
    static void Register() {
        engine::ComponentRegistry::Global()
            .Register<Countdown>("Countdown")
            .Operation("Begin", &Countdown::Begin);
    }
    float left = -1;
    std::vector<float> seen;
};

class SimulatedRestTest : public enginetest::AssetFolder {
protected:
    void SetUp() override {
        AssetFolder::SetUp();
        Countdown::Register();
        Write("Scenes/Timer.json", R"({"objects": [{"name": "Main", "rect": "stretch",
            "components": [{"type": "Canvas"}], "children": [
            {"name": "pad", "rect": "stretch", "components": [{"type": "Image"}]},
            {"name": "timer", "components": [{"type": "Countdown"}]}]}]})");
        engine::EngineOptions options;
        options.scene = "Scenes/Timer.json";
        options.settingsPath = root / "settings.db";
        options.midi = false;
        auto owned =
            std::make_unique<engine::testsupport::SimulatedWindow>(engine::CreateHeadlessBackend({400, 300}));
        window = owned.get();
        app = std::make_unique<engine::Engine>(options, std::move(owned));
        app->SetClock([w = window] { return w->Now(); });
        auto started = app->Start();
        ASSERT_TRUE(started) << started.ErrorText();
        timer = app->GetScene().FindPath("Main/timer")->GetComponent<Countdown>();
    }

    engine::InputEvent Wake() {
        engine::InputEvent e;
        e.type = engine::InputEvent::Type::Wake;
        return e;
    }

    void TearDown() override {
        app.reset();
        AssetFolder::TearDown();
    }

    engine::testsupport::SimulatedWindow* window = nullptr;
    std::unique_ptr<engine::Engine> app;
    Countdown* timer = nullptr;
};

// Nothing moves: the loop rests through its half-second heartbeats, and each frame a heartbeat brings
// sees the half second, not a stall's cap of a tenth.
TEST_F(SimulatedRestTest, AFrameAfterAHeartbeatSeesTheWholeRest) {
    window->QuitAt(3.2);
    EXPECT_EQ(app->Run(), 0);
    ASSERT_GE(timer->seen.size(), 4u);
    EXPECT_LT(timer->seen.size(), 20u) << "the loop rested";
    int heartbeats = 0;
    for (float dt : timer->seen)
        if (std::abs(dt - 0.5f) < 1e-3f) ++heartbeats;
    EXPECT_GE(heartbeats, 4) << "frames that saw a whole heartbeat's rest";
}

// A countdown started by an event in the middle of a rest: the loop does not rest while it counts, the
// first frame's time counts from the event, not from the last frame before the rest, and the second ends
// within a frame of one second after the event.
TEST_F(SimulatedRestTest, ACountdownStartedInARestCountsRealTimeFromItsStart) {
    double startedAt = 2.3, endedAt = -1;
    window->At(startedAt, [&] {
        timer->Begin();
        return Wake();
    });
    window->QuitAt(5.0);
    size_t framesBefore = 0;
    window->onWait = [&] {
        if (window->Seconds() < startedAt) framesBefore = timer->seen.size();
        if (timer->left < 0 && endedAt < 0 && window->Seconds() >= startedAt) endedAt = window->Seconds();
    };
    EXPECT_EQ(app->Run(), 0);
    ASSERT_GT(timer->seen.size(), framesBefore);
    EXPECT_LT(timer->seen[framesBefore], 1.0f / 60) << "the first frame after the event";
    ASSERT_GE(endedAt, 0);
    std::printf("a second counted in %.3f s\n", endedAt - startedAt);
    EXPECT_GE(endedAt - startedAt, 1.0);
    EXPECT_LE(endedAt - startedAt, 1.0 + 2.0 / 60);
}

}  // namespace
