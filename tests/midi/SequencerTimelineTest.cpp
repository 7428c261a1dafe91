// The ALSA sequencer's time stamps turned into moments on the steady clock: the spacing of the stamps is
// kept whatever the delay each message was received with, the least-delayed reception ties them to the
// clock, and one received long after its place ties them afresh.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/backend/midi/MidiPortReader.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

TEST(SequencerTimeline, StampsKeepTheirSpacingWhateverTheReceptionDelay) {
    engine::SequencerTimeline timeline;
    const Clock::time_point start = Clock::now();
    // Played 250 ms apart, received 1 to 6 ms late, the first message 3 ms late.
    const int lateMs[] = {3, 6, 1, 5, 2, 4};
    Clock::time_point placed[6];
    for (int i = 0; i < 6; ++i) {
        const auto played = start + i * 250ms;
        placed[i] = timeline.Place(i == 0 ? 0.0 : 0.25, played + std::chrono::milliseconds(lateMs[i]));
    }
    // Until the 1 ms reception the line sits 3 ms late; from it on, 1 ms late: the spacing is exact
    // within each stretch, and the tie moves only earlier.
    EXPECT_EQ(placed[1] - placed[0], 250ms);
    EXPECT_EQ(placed[2] - start, 500ms + 1ms);
    EXPECT_EQ(placed[3] - placed[2], 250ms);
    EXPECT_EQ(placed[4] - placed[3], 250ms);
    EXPECT_EQ(placed[5] - placed[4], 250ms);
}

TEST(SequencerTimeline, AReceptionFarBehindItsStampTiesTheClockAfresh) {
    engine::SequencerTimeline timeline;
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(timeline.Place(0.0, start), start);
    // The stamps say 1 s, but the message came 1.5 s later: the stamps and the clock drifted apart.
    EXPECT_EQ(timeline.Place(1.0, start + 1500ms), start + 1500ms);
    EXPECT_EQ(timeline.Place(0.1, start + 1601ms), start + 1600ms);
    // A nonsensical stamp (negative) starts afresh at the reception.
    EXPECT_EQ(timeline.Place(-1.0, start + 2000ms), start + 2000ms);
}

}  // namespace
