// Time-stamped hits through the real engine: a device whose clock the test runs (callbacks every 128
// frames at 48 kHz, some waking late), mouse presses on two pads dispatched with event times 10.0 ms
// apart, one pad playing its clip on the one-shot source and the other a pool sample. With stamped
// timing the two clicks come out 480 frames apart, as far apart as the events were; with next-block
// timing they land on block starts. Also: blocks that the device clock says were finished late are
// counted.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <random>

#include "TestAssets.h"
#include "platform/backend/sdl/SdlBackends.h"
#include "platform/mixer/AudioEngine.h"
#include "platform/mixer/SamplePool.h"
#include "platform/mixer/WavWriter.h"
#include "platform/runtime/Engine.h"
#include "tests/support/HeadlessWithAudioOutput.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int Rate = 48000;
constexpr int Block = 128;

// An output whose callbacks the test makes, each at a time the test chooses.
class SimulatedDevice final : public engine::AudioDevice {
public:
    explicit SimulatedDevice(engine::AudioRenderer& renderer) : renderer(renderer), buffer(2 * Block) {}
    int SampleRate() const override { return Rate; }
    int BufferFrames() const override { return Block; }
    std::string Description() const override { return "simulated device"; }
    void Start() override {}
    Clock::time_point Now() const override {
        if (!begun) {
            begun = true;
            return now;
        }
        return now + renderCost;
    }
    // The test's own thread makes the calls.
    bool WantsRealtimeThread() const override { return false; }

    // A callback at `at` whose rendering takes `cost`: the device's clock moves on by that much once
    // the block has begun.
    void Callback(Clock::time_point at, Clock::duration cost = {}) {
        now = at;
        renderCost = cost;
        begun = false;
        renderer.RenderAudio(buffer.data(), Block);
        out.insert(out.end(), buffer.begin(), buffer.end());
    }
    const std::vector<float>& Out() const { return out; }

private:
    engine::AudioRenderer& renderer;
    std::vector<float> buffer;
    std::vector<float> out;
    Clock::time_point now{};
    Clock::duration renderCost{};
    mutable bool begun = false;
};

// A pad that plays a pool sample, as a kit does with lag optimisation on.
class PoolPad : public engine::Component {
public:
    static engine::SamplePool*& Pool() {
        static engine::SamplePool* pool = nullptr;
        return pool;
    }
    static int32_t& Sample() {
        static int32_t id = 0;
        return id;
    }
    void Play() { Pool()->Play(Sample(), 1.0f, -1.0f, 1, 0, 1.0f); }
    static void Register() {
        engine::ComponentRegistry::Global().Register<PoolPad>("PoolPad").Operation("Play", &PoolPad::Play);
    }
};

const char* kScene = R"({"reference": [1000, 1000], "objects": [
  {"name": "EventSystem", "components": [{"type": "EventSystem"}]},
  {"name": "Kit", "rect": "stretch",
   "components": [{"type": "Canvas"}, {"type": "AudioSource", "clip": "click.wav"}, {"type": "PoolPad"}],
   "children": [
    {"name": "oneshot",
     "rect": {"anchor": [0, 0], "pivot": [0, 0], "position": [100, 100], "size": [200, 200]},
     "components": [{"type": "Image"}], "on": {"pointer-down": "AudioSource.Play"}},
    {"name": "pool", "rect": {"anchor": [0, 0], "pivot": [0, 0], "position": [400, 100], "size": [200, 200]},
     "components": [{"type": "Image"}], "on": {"pointer-down": "PoolPad.Play"}}]}]})";

struct TimingCase {
    const char* name;
    engine::AudioTiming timing;
    const char* first;   // the pad struck first: "oneshot" or "pool"
    const char* second;  // the pad struck 10.0 ms later
    bool lateWakeUps;    // callbacks wake up to 0.3 ms late
};

void PrintTo(const TimingCase& c, std::ostream* os) {
    *os << c.name;
}

class SimulatedDeviceTest : public enginetest::AssetFolder {
protected:
    void StartEngine(engine::AudioTiming timing) {
        PoolPad::Register();
        // A click: one loud sample, then silence.
        std::string error;
        auto writer =
            engine::WavWriter::Create(root / "click.wav", Rate, engine::WavWriter::Format::Float32, error);
        ASSERT_TRUE(writer) << error;
        const float click[8] = {0.5f, 0.5f, 0, 0, 0, 0, 0, 0};
        ASSERT_TRUE(writer->Write(click, 4));
        ASSERT_TRUE(writer->Close());
        Write("s.json", kScene);

        engine::EngineOptions options;
        options.headless = false;  // a device, though a simulated one
        options.audioTiming = timing;
        options.settingsPath = root / "settings.db";
        options.screen = {1000, 1000};
        options.scene = "s.json";
        // The headless backend with the simulated device as its sound output.
        auto output = [this](const engine::AudioDeviceRequest&, engine::AudioRenderer& renderer,
                             std::string&) {
            auto made = std::make_unique<SimulatedDevice>(renderer);
            device = made.get();
            return std::unique_ptr<engine::AudioDevice>(std::move(made));
        };
        app = std::make_unique<engine::Engine>(
            options, std::make_unique<testsupport::HeadlessWithAudioOutput>(options.screen, output));
        auto started = app->Start();
        ASSERT_TRUE(started) << started.ErrorText();
        ASSERT_NE(device, nullptr);
        PoolPad::Pool() = app->Audio()->MakePool(16);
        PoolPad::Sample() = PoolPad::Pool()->Load("click.wav", false);
        ASSERT_GT(PoolPad::Sample(), 0);
        app->Step();
    }
    void TearDown() override {
        app.reset();
        AssetFolder::TearDown();
    }

    void Press(const char* pad, Clock::time_point at) {
        const float x = std::string(pad) == "oneshot" ? 200.0f : 500.0f;
        for (auto type : {engine::InputEvent::Type::MouseDown, engine::InputEvent::Type::MouseUp}) {
            engine::InputEvent e;
            e.type = type;
            e.x = x;
            e.y = 200;
            e.time = at;
            app->Dispatch(e);
        }
    }

    std::unique_ptr<engine::Engine> app;
    SimulatedDevice* device = nullptr;
};

TEST_F(SimulatedDeviceTest, BlocksFinishedAfterTheyWereDueAreCountedLate) {
    StartEngine(engine::AudioTiming::Stamped);
    ASSERT_FALSE(HasFatalFailure());
    const Clock::time_point start = Clock::now();
    const auto period = std::chrono::nanoseconds(static_cast<int64_t>(Block * 1e9 / Rate));
    // Rendering takes a third of a period, but two blocks take longer than one period each.
    for (int n = 0; n < 100; ++n) {
        const auto cost = n == 40 || n == 70 ? period + std::chrono::microseconds(200) : period / 3;
        device->Callback(start + n * period, cost);
    }
    app->Audio()->Update();
    const engine::AudioStats stats = app->Audio()->Stats();
    EXPECT_EQ(stats.callbacks, 100u);
    EXPECT_EQ(stats.lateCallbacks, 2u);
}

class StampedTimingTest : public SimulatedDeviceTest, public ::testing::WithParamInterface<TimingCase> {
protected:
    void SetUp() override {
        SimulatedDeviceTest::SetUp();
        StartEngine(GetParam().timing);
    }
};

TEST_P(StampedTimingTest, TwoHitsTenMillisecondsApartSoundTenMillisecondsApart) {
    const TimingCase& c = GetParam();
    const char* seedText = std::getenv("PULVANO_TEST_SEED");
    const unsigned seed = seedText ? static_cast<unsigned>(std::strtoul(seedText, nullptr, 10)) : 14;
    std::printf("PULVANO_TEST_SEED=%u\n", seed);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> wake(0, c.lateWakeUps ? 300'000 : 0);

    // Any moment serves as the start of the device's timeline.
    const Clock::time_point start = Clock::now();
    const auto blockTime = [&](int n) {
        return start + std::chrono::nanoseconds(static_cast<int64_t>(std::llround(n * (Block * 1e9 / Rate))));
    };
    // The two events fall at different places inside their blocks (3/8 and 1/8 of the way), a second
    // after the device started; neither so close to a block's start that a callback waking late could
    // leave it behind.
    const Clock::time_point firstHit = blockTime(375) + std::chrono::microseconds(1000);
    const Clock::time_point secondHit = firstHit + std::chrono::microseconds(10'000);
    std::optional<Clock::time_point> pending[2] = {firstHit, secondHit};
    const char* pads[2] = {c.first, c.second};

    for (int n = 0; n < 400; ++n) {
        const Clock::time_point callback = blockTime(n) + std::chrono::nanoseconds(wake(random));
        // Events that arrived before this callback have been dispatched by then.
        for (int h = 0; h < 2; ++h) {
            if (pending[h] && *pending[h] < callback) {
                Press(pads[h], *pending[h]);
                pending[h].reset();
            }
        }
        device->Callback(callback);
        app->Audio()->Update();
    }
    ASSERT_FALSE(pending[0] || pending[1]);

    const std::vector<float>& out = device->Out();
    std::vector<int64_t> onsets;
    for (size_t f = 0; 2 * f < out.size(); ++f)
        if (out[2 * f] != 0.0f) onsets.push_back(static_cast<int64_t>(f));
    ASSERT_EQ(onsets.size(), 2u) << "each hit is one loud sample";
    const int64_t apart = onsets[1] - onsets[0];
    if (c.timing == engine::AudioTiming::Stamped) {
        EXPECT_NEAR(static_cast<double>(apart), 480.0, 1.0);
        EXPECT_EQ(app->Audio()->Stats().lateStarts, 0u);
    } else {
        // At the start of a block, and the output's fixed delay (the limiter's look-ahead) after it.
        const int64_t delay = app->Audio()->OutputDelayFrames();
        EXPECT_EQ((onsets[0] - delay) % Block, 0);
        EXPECT_EQ((onsets[1] - delay) % Block, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Hits, StampedTimingTest,
    ::testing::Values(
        TimingCase{"OneShots", engine::AudioTiming::Stamped, "oneshot", "oneshot", false},
        TimingCase{"PoolStreams", engine::AudioTiming::Stamped, "pool", "pool", false},
        TimingCase{"OneShotThenPoolWithLateWakeUps", engine::AudioTiming::Stamped, "oneshot", "pool", true},
        TimingCase{"PoolThenOneShotWithLateWakeUps", engine::AudioTiming::Stamped, "pool", "oneshot", true},
        TimingCase{"NextBlock", engine::AudioTiming::NextBlock, "oneshot", "pool", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
