// Where a time-stamped hit starts: the mixer driven directly, block by block, with callback times from a
// simulated device clock (exact, waking late, or jumping) and plays stamped with their event times. Every
// case runs once as a one-shot and once as a pool stream.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "platform/mixer/AudioClip.h"
#include "platform/mixer/MixKernels.h"
#include "platform/mixer/Mixer.h"
#include "tests/support/ClickCommand.h"

namespace engine::audiotest {
namespace {

constexpr int Rate = 48000;
constexpr int Block = 128;
constexpr double PeriodNs = Block * 1e9 / Rate;
constexpr int64_t BaseNs = 1'000'000'000'000;  // an arbitrary moment on the steady clock
constexpr int64_t Ms = 1'000'000;
// Blocks rendered before the case's own: the clock has long settled.
constexpr int64_t Settled = 300;

struct PlacementCase {
    const char* name;
    bool stamped = true;
    bool timed = true;
    // The event's time: this many blocks after the callback of the last block rendered before the play
    // is sent (block k), on the device's timeline.
    double eventBlocks = 0;
    // Callbacks off the exact schedule, by block relative to k: (block, ns late).
    std::vector<std::pair<int, int64_t>> late = {};
    // From block k + jumpFrom on, the stream runs this much later (the device stalled); 0: no jump.
    int jumpFrom = 0;
    int64_t jumpNs = 0;
    // Where the click starts, in frames from the start of block k + 1 (the first block that hears of it).
    int expectedOffset = 0;
    bool expectLate = false;
    // Placed by the device clock, which starts a sound a frame after its place (its margin for the
    // wake-up lag that no callback shows); false for plays that start with the block.
    bool placed = true;
};

void PrintTo(const PlacementCase& c, std::ostream* os) {
    *os << c.name;
}

class Rig {
public:
    explicit Rig(const PlacementCase& c)
        : c(c), mixer(Rate, Limits(), commands, events, Mixer::Timing{c.stamped, Block, Block}) {}

    int64_t CallbackTime(int64_t block, int64_t k) const {
        int64_t t = BaseNs + static_cast<int64_t>(std::llround(static_cast<double>(block) * PeriodNs));
        if (c.jumpNs != 0 && block >= k + c.jumpFrom) t += c.jumpNs;
        for (const auto& [relative, ns] : c.late)
            if (block == k + relative) t += ns;
        return t;
    }

    void Render(int64_t k) {
        std::vector<float> buffer(2 * Block);
        mixer.Render(buffer.data(), Block, CallbackTime(next, k));
        out.insert(out.end(), buffer.begin(), buffer.end());
        next++;
        AudioEvent event;
        while (events.TryPop(event)) {
        }
    }

    void Play(bool pool, std::optional<int64_t> eventNs) {
        AudioCommand command =
            audiotest::ClickCommand(pool ? AudioCommandType::PlayStream : AudioCommandType::PlayOneShot);
        if (eventNs) {
            command.timed = true;
            command.eventTimeNs = *eventNs;
        }
        ASSERT_TRUE(commands.TryPush(command));
    }

    // The first frame that sounds, or -1.
    int64_t FirstSound() const {
        for (size_t f = 0; 2 * f < out.size(); ++f)
            if (out[2 * f] != 0.0f) return static_cast<int64_t>(f);
        return -1;
    }

    Mixer& Get() { return mixer; }

private:
    static Mixer::Limits Limits() {
        Mixer::Limits limits;
        limits.oneShotVoices = 8;
        limits.poolSlots = 8;
        limits.fadeVoices = 8;
        return limits;
    }

    const PlacementCase& c;
    SpscQueue<AudioCommand> commands{64};
    SpscQueue<AudioEvent> events{64};
    Mixer mixer;
    int64_t next = 0;
    std::vector<float> out;
};

class PlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PlacementTest, AHitStartsWhereItsEventTimePlusOneBlockFalls) {
    const PlacementCase& c = GetParam();
    for (const bool pool : {false, true}) {
        SCOPED_TRACE(pool ? "pool stream" : "one-shot");
        Rig rig(c);
        const int64_t k = Settled;
        for (int64_t b = 0; b <= k; ++b) rig.Render(k);
        const int64_t jump = c.jumpNs != 0 && c.jumpFrom <= 0 ? c.jumpNs : 0;
        const int64_t eventNs = BaseNs +
                                static_cast<int64_t>(std::llround(static_cast<double>(k) * PeriodNs)) + jump +
                                static_cast<int64_t>(std::llround(c.eventBlocks * PeriodNs));
        rig.Play(pool, c.timed ? std::optional<int64_t>(eventNs) : std::nullopt);
        for (int b = 0; b < 24; ++b) rig.Render(k);
        EXPECT_NEAR(static_cast<double>(rig.FirstSound()),
                    static_cast<double>((k + 1) * Block + c.expectedOffset + (c.placed ? 1 : 0)), 1.0);
        EXPECT_EQ(rig.Get().LateStarts(), c.expectLate ? 1u : 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Placement, PlacementTest,
    ::testing::Values(
        PlacementCase{.name = "at a block boundary", .eventBlocks = 0.0, .expectedOffset = 0},
        PlacementCase{.name = "a quarter into the block", .eventBlocks = 0.25, .expectedOffset = 32},
        PlacementCase{.name = "half way", .eventBlocks = 0.5, .expectedOffset = 64},
        PlacementCase{.name = "just before the next block", .eventBlocks = 0.995, .expectedOffset = 127},
        // The event waited a whole block on its way to the mixer: its place has gone.
        PlacementCase{.name = "too late for its place",
                      .eventBlocks = -0.5,
                      .expectedOffset = 0,
                      .expectLate = true,
                      .placed = false},
        // Block k+1's callback woke 1 ms late and the event came before it: its place is in block k+2.
        PlacementCase{.name = "after a late wake-up, in the block after",
                      .eventBlocks = 1.0 + 0.3 * Ms / PeriodNs,
                      .late = {{1, 1 * Ms}},
                      .expectedOffset = Block + 14},
        // One callback 3 ms late barely moves the clock.
        PlacementCase{.name = "a late wake-up just before",
                      .eventBlocks = 0.5,
                      .late = {{0, 3 * Ms}},
                      .expectedOffset = 64},
        PlacementCase{.name = "no event time",
                      .timed = false,
                      .eventBlocks = 0.5,
                      .expectedOffset = 0,
                      .placed = false},
        PlacementCase{.name = "next-block timing",
                      .stamped = false,
                      .eventBlocks = 0.5,
                      .expectedOffset = 0,
                      .placed = false},
        // Ten blocks after the callback that takes it: beyond any hold-up of the audio thread.
        PlacementCase{.name = "a time that is not on this clock",
                      .eventBlocks = 10.0,
                      .expectedOffset = 0,
                      .placed = false},
        // The stream moved 50 ms; two callbacks on the new line and the clock follows it.
        PlacementCase{.name = "after the clock jumped",
                      .eventBlocks = 0.5,
                      .jumpFrom = -1,
                      .jumpNs = 50 * Ms,
                      .expectedOffset = 64},
        PlacementCase{.name = "after the clock jumped backwards",
                      .eventBlocks = 0.5,
                      .jumpFrom = -1,
                      .jumpNs = -30 * Ms,
                      .expectedOffset = 64},
        // The first callback on the new line is set aside; the second confirms it, and the play it
        // brings is placed on the new line at once.
        PlacementCase{.name = "in the block that confirms a jump",
                      .eventBlocks = 0.5,
                      .jumpFrom = 0,
                      .jumpNs = 50 * Ms,
                      .expectedOffset = 64},
        // The event came during the stall, half a block before the first callback after it. Whether
        // the stream moved is not known from that one callback, so its block keeps the old line, which
        // puts the event's place 50 ms later than the new line would: late, never early.
        PlacementCase{.name = "during a stall",
                      .eventBlocks = 0.5 + 50 * Ms / PeriodNs,
                      .jumpFrom = 1,
                      .jumpNs = 50 * Ms,
                      .expectedOffset = 64 + 50 * Rate / 1000}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

}  // namespace
}  // namespace engine::audiotest
