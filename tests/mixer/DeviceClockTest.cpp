// The device clock against a simulated device: an exact timeline (at the nominal rate, a little off it,
// or far off it) whose callbacks wake late by a random lag, with much later wake-ups mixed in, as a
// loaded system's audio thread does. The clock's frame for a moment must stay within a frame of the
// device's true one and never fall a whole frame short of it (that would start a sound in a frame
// before its place), and must not follow the late wake-ups. Then the same through the mixer: stamped
// hits with late callbacks injected never start in a frame before their place and spread over little
// more than the one frame that whole-frame starts make; and so from a clock's first callback on, while
// the wake-ups' least lag shifts between long stretches.
// The random seed is printed; PULVANO_TEST_SEED sets it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/mixer/AudioClip.h"
#include "platform/mixer/DeviceClock.h"
#include "platform/mixer/MixKernels.h"
#include "platform/mixer/Mixer.h"
#include "tests/support/ClickCommand.h"

namespace engine::audiotest {
namespace {

constexpr int Rate = 48000;
constexpr int64_t BaseNs = 5'000'000'000'000;
constexpr int64_t Us = 1000;
constexpr int64_t Ms = 1000 * Us;

uint32_t Seed() {
    const char* text = std::getenv("PULVANO_TEST_SEED");
    const uint32_t seed = text ? static_cast<uint32_t>(std::strtoul(text, nullptr, 10)) : 20270103u;
    std::printf("device clock seed: %u (PULVANO_TEST_SEED)\n", seed);
    return seed;
}

// A device whose frame f is played at exactly BaseNs + f × its period, and whose callbacks wake late.
class SimulatedDevice {
public:
    // The least lag: 3 µs throughout, or changing every 300 blocks, as on a loaded machine whose
    // scheduler answers more slowly for a while: between 15 µs (first) and 3 µs, or between 3 µs
    // (first) and 30 µs.
    enum class Floor { Steady, Falls, Rises };

    SimulatedDevice(int block, double ppm, uint32_t seed, Floor floor = Floor::Steady)
        : block(block), nsPerFrame(1e9 / Rate * (1.0 + ppm * 1e-6)), floor(floor), random(seed) {}

    double TrueTime(double frame) const { return static_cast<double>(BaseNs) + frame * nsPerFrame; }
    double TrueFrame(int64_t timeNs) const { return (static_cast<double>(timeNs - BaseNs)) / nsPerFrame; }

    // The callback for block n: at its true time plus the thread's wake-up lag. Every 8th wakes 2 ms
    // late (more than a whole 64-frame block), now and then one wakes 4 ms late; those after a late one
    // follow it at once, as a thread catching up does.
    int64_t CallbackTime(int64_t n) {
        // Most wake-ups come within a few microseconds of the deadline, a few much later.
        const bool second = (n / 300) % 2 == 1;
        const int64_t least = floor == Floor::Falls   ? (second ? 3 * Us : 15 * Us)
                              : floor == Floor::Rises ? (second ? 30 * Us : 3 * Us)
                                                      : 3 * Us;
        auto lag = static_cast<int64_t>(static_cast<double>(least) + std::min(400.0 * Us, wake(random)));
        if (n % 8 == 5) lag += 2 * Ms;
        if (n % 104 == 50) lag += 4 * Ms;
        const int64_t t = static_cast<int64_t>(std::llround(TrueTime(static_cast<double>(n * block)))) + lag;
        // A callback cannot begin before the one before it has finished.
        last = std::max(t, last + 20 * Us);
        return last;
    }

    std::mt19937& Random() { return random; }

private:
    int block;
    double nsPerFrame;
    Floor floor;
    std::mt19937 random;
    std::exponential_distribution<double> wake{1.0 / (25.0 * Us)};
    int64_t last = 0;
};

struct ClockCase {
    int block;
    double ppm;  // how far the device's rate is off its nominal rate
};

TEST(DeviceClock, NeverAheadOfTheDeviceAndWithinAFrameBehindDespiteLateCallbacks) {
    const uint32_t seed = Seed();
    // The last two: devices far off their nominal rate, as a driver that keeps time by sleeping is.
    const ClockCase cases[] = {{64, 0},  {128, 0},  {256, 0},  {128, 60},   {128, -80}, {64, 120},
                               {64, 40}, {128, 40}, {256, 40}, {128, 5000}, {64, -3000}};
    for (const ClockCase& c : cases) {
        SCOPED_TRACE("block " + std::to_string(c.block) + ", " + std::to_string(c.ppm) + " ppm, seed " +
                     std::to_string(seed));
        SimulatedDevice device(c.block, c.ppm, seed);
        DeviceClock clock(Rate, c.block);
        double worstAhead = 0;   // frames the clock put a moment after the device's frame for it
        double worstBehind = 0;  // frames before it: the side that starts sounds early
        int64_t previous = device.CallbackTime(0);
        clock.Observe(previous, 0);
        const int blocks = 8000;
        for (int64_t n = 1; n < blocks; ++n) {
            const int64_t now = device.CallbackTime(n);
            clock.Observe(now, n * c.block);

            if (n < 1500) {
                previous = now;
                continue;  // the rate settles first
            }
            // Every moment from the previous callback up to this one: when the events this callback
            // takes can have arrived.
            for (int probe = 0; probe <= 16; ++probe) {
                const int64_t t = previous + (now - previous) * probe / 16;
                const double error = clock.FrameAt(t) - device.TrueFrame(t);
                worstAhead = std::max(worstAhead, error);
                worstBehind = std::max(worstBehind, -error);
            }
            previous = now;
        }
        EXPECT_LE(worstAhead, 0.25) << "the clock ran ahead of the device";
        EXPECT_LT(worstBehind, 0.5) << "the clock followed the wake-ups' lag";
        EXPECT_EQ(clock.Restarts(), 0u) << "late wake-ups are not jumps";
        EXPECT_NEAR(clock.NanosecondsPerFrame(), 1e9 / Rate * (1.0 + c.ppm * 1e-6), 1e9 / Rate * 20e-6)
            << "the loop follows the device's rate";
        // The hull's rate: the devices off their nominal rate are far enough off for the hull to show it.
        EXPECT_NEAR(clock.PlacingNanosecondsPerFrame(), 1e9 / Rate * (1.0 + c.ppm * 1e-6), 1e9 / Rate * 10e-6)
            << "the placing line keeps to the device's rate";
    }
}

TEST(DeviceClock, AStalledStreamIsFollowedAndTheBlocksOffTheLineNeverStartSoundsEarly) {
    DeviceClock clock(Rate, 128);
    const double period = 128 * 1e9 / Rate;
    for (int n = 0; n < 400; ++n) clock.Observe(BaseNs + std::llround(n * period), n * 128);
    // 30 ms late: the stream stalled, or the thread woke very late with the stream going on. The line
    // stays: if the stream moved, sounds come late by the stall, never before their place.
    const int64_t stalled = BaseNs + std::llround(400 * period) + 30 * Ms;
    clock.Observe(stalled, 400 * 128);
    EXPECT_FALSE(clock.OffLine());
    EXPECT_NEAR(clock.FrameAt(stalled), 400 * 128 + 30 * Ms * Rate / 1e9, 0.5) << "the old line";
    // The next callback agrees with it: the stream did move, and the clock starts afresh on the new line.
    const int64_t after = stalled + std::llround(period);
    clock.Observe(after, 401 * 128);
    EXPECT_EQ(clock.Restarts(), 1u);
    EXPECT_NEAR(clock.FrameAt(after), 401 * 128, 0.5);
    // 20 ms early (the clock jumped back): that block is placed from the callback's own time.
    const int64_t early = after + std::llround(period) - 20 * Ms;
    clock.Observe(early, 402 * 128);
    EXPECT_TRUE(clock.OffLine());
    EXPECT_NEAR(clock.FrameAt(early), 402 * 128, 1e-6);
}

struct HitCase {
    int block;
    bool pool;
    double ppm = 40;
    SimulatedDevice::Floor floor = SimulatedDevice::Floor::Steady;
    // Callbacks before the first hit: 1 for a clock that has only just started.
    int settle = 1500;
};

struct HitStats {
    int hits = 0;
    int found = 0;
    int early = 0;
    double lowest = 1e9;  // the least delay from a hit's place to its first sample, in frames
    double highest = -1e9;
    uint64_t lateStarts = 0;
};

// 1,000 stamped hits through the mixer on the simulated device, each at a random moment between two
// callbacks, each heard before the next is sent.
HitStats PlayHits(const HitCase& c, uint32_t seed) {
    SpscQueue<AudioCommand> commands(64);
    SpscQueue<AudioEvent> events(64);
    Mixer::Limits limits;
    limits.oneShotVoices = 8;
    limits.poolSlots = 8;
    limits.fadeVoices = 8;
    Mixer mixer(Rate, limits, commands, events, Mixer::Timing{true, c.block, c.block});
    SimulatedDevice device(c.block, c.ppm, seed, c.floor);
    std::vector<float> buffer(2 * static_cast<size_t>(c.block));
    HitStats stats;
    int64_t previous = 0;
    double place = -1;  // the frame the pending hit belongs at, or -1
    for (int64_t n = 0; (stats.hits < 1000 || place >= 0) && n < 100000; ++n) {
        const int64_t now = device.CallbackTime(n);
        if (n >= c.settle && stats.hits < 1000 && place < 0 && n % 3 == 0) {
            // An event that arrived between the previous callback and this one.
            const int64_t t = std::uniform_int_distribution<int64_t>(previous, now - 1)(device.Random());
            AudioCommand command = audiotest::ClickCommand(c.pool ? AudioCommandType::PlayStream
                                                                  : AudioCommandType::PlayOneShot);
            command.timed = true;
            command.eventTimeNs = t;
            if (!commands.TryPush(command)) break;
            place = device.TrueFrame(t) + c.block;
            stats.hits++;
        }
        mixer.Render(buffer.data(), c.block, now);

        AudioEvent event;
        while (events.TryPop(event)) {
        }
        for (int f = 0; f < c.block && place >= 0; ++f) {
            if (buffer[2 * static_cast<size_t>(f)] == 0.0f) continue;
            const double delay = static_cast<double>(n * c.block + f) - place;
            // A hit belongs in the frame its place falls in; starting in an earlier one is early.
            if (static_cast<double>(n * c.block + f) < std::floor(place)) stats.early++;
            stats.lowest = std::min(stats.lowest, delay);
            stats.highest = std::max(stats.highest, delay);
            stats.found++;
            place = -1;
        }
        previous = now;
    }
    stats.lateStarts = mixer.LateStarts();
    return stats;
}

std::string Describe(const HitCase& c, uint32_t seed) {
    return std::string(c.pool ? "pool" : "one-shot") + " at " + std::to_string(c.block) + " frames, " +
           std::to_string(c.ppm) + " ppm" +
           (c.floor == SimulatedDevice::Floor::Falls   ? ", lag floor falls"
            : c.floor == SimulatedDevice::Floor::Rises ? ", lag floor rises"
                                                       : "") +
           ", from callback " + std::to_string(c.settle) + ", seed " + std::to_string(seed);
}

TEST(DeviceClock, StampedHitsWithLateCallbacksNeverStartBeforeTheirPlace) {
    const uint32_t seed = Seed();
    for (const HitCase c : {HitCase{64, true}, HitCase{64, false}, HitCase{128, true}, HitCase{128, false},
                            HitCase{256, true}, HitCase{256, false}}) {
        SCOPED_TRACE(Describe(c, seed));
        const HitStats s = PlayHits(c, seed);
        EXPECT_EQ(s.early, 0) << "hits sounded before their place; the earliest by " << -s.lowest
                              << " frames";
        EXPECT_EQ(s.found, s.hits) << "every hit was heard";
        EXPECT_EQ(s.hits, 1000);
        EXPECT_LE(s.highest - s.lowest, 1.5) << "hits spread over " << s.highest - s.lowest << " frames";
        EXPECT_EQ(s.lateStarts, 0u);
    }
}

// From the clock's first callbacks on, while the wake-ups' least lag shifts between long stretches (down
// after the start, or up), on devices off their nominal rate either way: the hits the app plays right
// after it starts.
TEST(DeviceClock, AYoungClockNeverStartsAHitBeforeItsPlaceAsTheLagFloorShifts) {
    const uint32_t seed = Seed();
    for (const int block : {64, 128, 256})
        for (const double ppm : {0.0, 150.0, -150.0})
            for (const bool pool : {true, false})
                for (const auto floor : {SimulatedDevice::Floor::Falls, SimulatedDevice::Floor::Rises}) {
                    const HitCase c{block, pool, ppm, floor, 1};
                    SCOPED_TRACE(Describe(c, seed));
                    const HitStats s = PlayHits(c, seed);
                    EXPECT_EQ(s.early, 0)
                        << "hits sounded before their place; the earliest by " << -s.lowest << " frames";
                    EXPECT_EQ(s.found, s.hits) << "every hit was heard";
                    EXPECT_EQ(s.hits, 1000);
                    // Whole-frame starts spread hits over a frame; the line follows the least lag of its
                    // recent callbacks, so it moves by as much as the floor shifts (12 or 27 us), and
                    // while the clock is young its rate may be off by what such a shift makes over the
                    // span of its callbacks.
                    const double shift = (floor == SimulatedDevice::Floor::Falls ? 12e3 : 27e3) * Rate / 1e9;
                    EXPECT_LE(s.highest - s.lowest, 2.0 + shift)
                        << "hits spread over " << s.highest - s.lowest << " frames";
                    EXPECT_EQ(s.lateStarts, 0u);
                }
}

}  // namespace
}  // namespace engine::audiotest
