// Whatever buffer a device grants: the engine mixes into exactly the buffer of each call, however long,
// whatever was asked for and whatever the device reported at its open, and a call of another length
// than the last loses nothing and repeats nothing. Each call's buffer here is allocated to its exact
// length, so a write past it is a heap overrun that AddressSanitizer stops at. The real SDL device is
// opened on its dummy driver (which takes only powers of two) at sizes it has to round.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/sdl/SdlAudioDevice.h"
#include "platform/base/Paths.h"
#include "platform/mixer/AudioEngine.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestAudio.h"
#include "tests/support/WavFixture.h"

namespace engine::audiotest {
namespace {

using Clock = std::chrono::steady_clock;

// A device that reports one buffer at its open and then asks the renderer for blocks of other lengths,
// taken in turn from `lengths`, each in a buffer of its own exact size. The test drives it by hand from
// its own thread, on a clock of its own that advances by each block's length.
class GrantingDevice final : public AudioDevice {
public:
    GrantingDevice(AudioRenderer& renderer, int reported) : renderer(renderer), reported(reported) {}
    int SampleRate() const override { return 48000; }
    int BufferFrames() const override { return reported; }
    std::string Description() const override { return "granting test device"; }
    void Start() override {}
    Clock::time_point Now() const override { return now; }
    bool WantsRealtimeThread() const override { return false; }

    // Asks for one block of `frames` and appends what was mixed to `heard`.
    void Call(int frames) {
        auto buffer = std::make_unique<float[]>(static_cast<size_t>(frames) * 2);
        std::fill(buffer.get(), buffer.get() + 2 * frames, 7.0f);  // never a sound the mixer makes
        renderer.RenderAudio(buffer.get(), frames);
        heard.insert(heard.end(), buffer.get(), buffer.get() + 2 * frames);
        now += std::chrono::nanoseconds(static_cast<int64_t>(frames) * 1'000'000'000 / 48000);
    }

    std::vector<float> heard;

private:
    AudioRenderer& renderer;
    int reported;
    Clock::time_point now{std::chrono::seconds(1000)};
};

struct GrantCase {
    const char* name;
    int asked;
    int reported;            // what the device says at its open
    std::vector<int> calls;  // the lengths it then asks for, in turn
};

// More than asked, fewer, odd lengths, lengths past the mixer's largest block, one frame, and lengths
// that change at every call.
const GrantCase kGrants[] = {
    {"more than asked", 192, 256, {256}},
    {"fewer than asked", 300, 128, {128}},
    {"odd lengths", 100, 100, {97, 101, 1, 333, 7}},
    {"past the largest block", 64, 64, {1500, 2048, 4097, 64}},
    {"changing every call", 128, 128, {128, 256, 96, 1024, 1, 512, 441, 128, 3}},
};

TEST(GrantedBufferTest, EveryCallIsMixedIntoExactlyItsOwnBufferWithNothingLostOrRepeated) {
    SetAssetRoot(ScratchFolder());
    // A clip long enough to span many calls of every length, heard dry: the pool's bus has no reverb.
    const auto samples = Noise(20000, 0.25f, 77);
    WriteFloatClip("granted/long.wav", samples);
    for (const GrantCase& grant : kGrants) {
        for (AudioTiming timing : {AudioTiming::NextBlock, AudioTiming::Stamped}) {
            SCOPED_TRACE(std::string(grant.name) +
                         (timing == AudioTiming::Stamped ? ", stamped" : ", next block"));
            GrantingDevice* device = nullptr;
            AudioConfig config;
            config.bufferFrames = grant.asked;
            config.timing = timing;
            config.keepMixed = true;
            config.openDevice = [&](const AudioDeviceRequest& request, AudioRenderer& renderer,
                                    std::string&) {
                EXPECT_EQ(request.bufferFrames, grant.asked);
                auto made = std::make_unique<GrantingDevice>(renderer, grant.reported);
                device = made.get();
                return made;
            };
            auto audio = AudioEngine::Create(config);
            ASSERT_NE(device, nullptr);
            EXPECT_EQ(audio->BufferFrames(), grant.reported);

            SamplePool* pool = audio->MakePool(8);
            const int32_t id = pool->Load("granted/long.wav", false);
            ASSERT_GT(id, 0);
            audio->Update();
            // A few calls first, so that a stamped play has a running device clock to be placed on.
            for (int i = 0; i < 3; ++i)
                device->Call(grant.calls[static_cast<size_t>(i) % grant.calls.size()]);
            audio->Update();
            // Stamped, the play carries the moment of a hit, and starts one device buffer after it.
            if (timing == AudioTiming::Stamped) audio->SetEventTime(device->Now());
            ASSERT_GT(pool->Play(id, 1.0f, -1.0f, 1, 0, 1.0f), 0);
            audio->SetEventTime(std::nullopt);
            const size_t before = device->heard.size() / 2;
            size_t next = 0;
            while (device->heard.size() / 2 < before + samples.size() + 4096) {
                device->Call(grant.calls[next++ % grant.calls.size()]);
                audio->Update();
            }

            const auto& heard = device->heard;
            ASSERT_TRUE(std::none_of(heard.begin(), heard.end(), [](float s) { return s == 7.0f; }))
                << "every frame of every call was written";
            // The clip starts with the block after the play (a stamped one a buffer after its moment)
            // and runs on, sample for sample, across every change of length.
            size_t onset = before;
            while (onset < heard.size() / 2 && heard[2 * onset] == 0.0f) ++onset;
            EXPECT_LE(onset - before, static_cast<size_t>(grant.reported) + 1) << "where the clip starts";
            const auto left = Channel(heard, 0, onset);
            const auto right = Channel(heard, 1, onset);
            ASSERT_GE(left.size(), samples.size());
            size_t wrong = 0;
            for (size_t i = 0; i < samples.size(); ++i)
                if (left[i] != samples[i] || right[i] != samples[i]) ++wrong;
            EXPECT_EQ(wrong, 0u) << "frames that differ from the clip";
            EXPECT_TRUE(std::all_of(left.begin() + static_cast<long>(samples.size()), left.end(),
                                    [](float s) { return s == 0.0f; }))
                << "silence after the clip";
            // What was kept of the mix is what the device was given.
            ASSERT_TRUE(audio->FinishCapture());
            EXPECT_EQ(audio->Captured(), heard);
        }
    }
}

using testsupport::ScopedEnv;

// Counts the calls of a real device and fills each buffer to the length the call gives.
class FillingRenderer final : public AudioRenderer {
public:
    void RenderAudio(float* stereo, int frames) override {
        std::fill(stereo, stereo + 2 * static_cast<size_t>(frames), 0.125f);
        int seen = longest.load(std::memory_order_relaxed);
        if (frames > seen) longest.store(frames, std::memory_order_relaxed);
        calls.fetch_add(1, std::memory_order_release);
    }
    std::atomic<int> calls{0};
    std::atomic<int> longest{0};
};

// SDL's dummy driver rounds a buffer up to a power of two (192 to 256, 100 to 128, 300 to 512). Under
// AddressSanitizer a callback written past the buffer that SDL allocated stops the test.
TEST(GrantedBufferTest, TheSdlDeviceRunsAtBufferSizesItsDriverRounds) {
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    for (int asked : {192, 100, 300, 128, 1000}) {
        SCOPED_TRACE("asked for " + std::to_string(asked));
        FillingRenderer renderer;
        std::string error;
        auto device = SdlAudioDevice::Open({48000, asked}, renderer, error);
        ASSERT_NE(device, nullptr) << error;
        EXPECT_GT(device->BufferFrames(), 0);
        device->Start();
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        while (renderer.calls.load(std::memory_order_acquire) < 12 && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const int reported = device->BufferFrames();
        device.reset();
        EXPECT_GE(renderer.calls.load(), 12);
        // SDL calls with the length it reported at the open.
        EXPECT_EQ(renderer.longest.load(), reported);
    }
}

}  // namespace
}  // namespace engine::audiotest
