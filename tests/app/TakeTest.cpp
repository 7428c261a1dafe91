// Takes: the file of a take written and read back, a journal cut off mid-line by a crash, a take's MIDI
// ticks, broken take files; and the recorder on the real headless engine, taking hits from keys and
// MIDI at the frames the mixer started them, leaving out a count-in and refused plays.
#include <gtest/gtest.h>

#include <fstream>

#include "AppTestSupport.h"
#include "core/Take.h"
#include "core/TakeRecorder.h"
#include "platform/mixer/AudioEngine.h"
#include "platform/runtime/Transport.h"
#include "takes/TakeMidi.h"

namespace apptest {
namespace {

class TakeFile : public AppTest {};

Take Sample() {
    Take take;
    take.name = "Groove with spaces";
    take.date = "2027-01-03T08:00:00Z";
    take.kit = Globals::DrumSet::JAZZ;
    take.tempo = 97;
    take.beats = 7;
    take.hits = {{0, Globals::DrumSet::JAZZ, "crash3", 127},
                 {24000, Globals::DrumSet::JAZZ, "bassdrum", 1},
                 {24000, Globals::DrumSet::METAL, "china2", 64}};
    take.length = 96000;
    take.finished = true;
    return take;
}

TEST_F(TakeFile, WrittenAndReadBackWhole) {
    Take take = Sample();
    take.file = Scratch() / "a take.take";
    ASSERT_TRUE(take.Save());
    auto read = Take::Load(take.file);
    ASSERT_TRUE(read) << read.ErrorText();
    EXPECT_EQ(read->name, take.name);
    EXPECT_EQ(read->date, take.date);
    EXPECT_EQ(read->kit, Globals::DrumSet::JAZZ);
    EXPECT_EQ(read->tempo, 97);
    EXPECT_EQ(read->beats, 7);
    EXPECT_EQ(read->length, 96000);
    EXPECT_TRUE(read->finished);
    ASSERT_EQ(read->hits.size(), 3u);
    EXPECT_EQ(read->hits[2].kit, Globals::DrumSet::METAL);
    EXPECT_EQ(read->hits[2].pad, "china2");
    EXPECT_EQ(read->hits[1].velocity, 1);
}

TEST_F(TakeFile, AJournalCutOffByACrashKeepsEveryWholeLine) {
    Take take = Sample();
    const auto file = Scratch() / "open.journal";
    {
        std::ofstream out(file);
        out << take.HeaderText() << Take::HitLine(take.hits[0]) << Take::HitLine(take.hits[1]) << "hit 480";
    }
    auto read = Take::Load(file);
    ASSERT_TRUE(read) << read.ErrorText();
    EXPECT_FALSE(read->finished);
    ASSERT_EQ(read->hits.size(), 2u);
    // An open take ends a second after its last hit.
    EXPECT_EQ(read->length, 24000 + 48000);
}

TEST_F(TakeFile, BrokenLinesAreRefusedWithTheirLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"not a take\n", ":1: not a take"},
        {"pulvano-take 1\nkit DISCO\n", ":2: no kit"},
        {"pulvano-take 1\nhit 10 ROCK snare1 0\n", ":2: a hit is"},
        {"pulvano-take 1\nhit -1 ROCK snare1 5\n", ":2: a hit is"},
        {"pulvano-take 1\nhit 1 ROCK snare1 5 6\n", ":2: a hit is"},
        {"pulvano-take 1\ntempo fast\n", ":2: a number"},
        {"pulvano-take 1\nbogus 1\n", ":2: \"bogus\""},
    };
    for (const auto& [text, reason] : cases) {
        const auto file = Scratch() / "bad.take";
        std::ofstream(file) << text;
        auto read = Take::Load(file);
        ASSERT_FALSE(read) << text;
        EXPECT_NE(read.ErrorText().find(reason), std::string::npos) << read.ErrorText();
    }
}

TEST_F(TakeFile, MidiTicksFollowTheFilesTempoAndEveryPadHasItsNote) {
    Take take = Sample();
    take.tempo = 120;
    const engine::MidiSong song = TakeToMidi(take);
    ASSERT_EQ(song.notes.size(), 3u);
    EXPECT_EQ(song.notes[0].note, 59);  // the jazz kit's third crash
    EXPECT_EQ(song.notes[1].note, 36);
    EXPECT_EQ(song.notes[2].note, 59);   // the metal kit's second china
    EXPECT_EQ(song.notes[1].tick, 960);  // half a second at 120 BPM: a quarter note
    EXPECT_EQ(song.notes[1].channel, 9);
    EXPECT_EQ(song.endTick, 3840);
    // A tempo that does not divide a minute into whole microseconds: ticks follow the rounded tempo the
    // file holds, so a reader finds ten minutes in at ten minutes.
    take.tempo = 97;
    const int64_t tenMinutes = int64_t{48000} * 600;
    const double seconds = static_cast<double>(take.TickOf(tenMinutes)) * take.MicrosPerQuarter() / 1e6 / 960;
    EXPECT_NEAR(seconds, 600.0, 0.0005);
}

class Recorder : public AppTest {
protected:
    void Note(int note, int velocity) {
        engine::InputEvent e;
        e.type = engine::InputEvent::Type::MidiNote;
        e.note = note;
        e.value = velocity;
        App().Dispatch(e);
    }
};

TEST_F(Recorder, KeysAndMidiAreTakenAtTheFramesTheySoundedAfterTheCountIn) {
    Store({RecommendationAcknowledged()});
    StartApp();
    Step();
    Step();
    Take take;
    take.tempo = 120;
    take.beats = 2;
    take.rate = Audio().SampleRate();
    const uint32_t tag = TakeRecorder::NewTag();
    Audio().SetMetronome(true, 120, 2, 0.5f, true, tag);
    const int64_t started = Audio().FramesMixed();
    TakeRecorder::StartAfterCountIn(take, tag, 2, Scratch() / "take.journal");
    // During the count-in (one bar of two beats: one second): not taken.
    Note(38, 100);
    for (int i = 0; i < 80; ++i) {
        Step();
        TakeRecorder::Collect();
    }
    EXPECT_EQ(TakeRecorder::Origin(), started + 48000);
    const int64_t keyAt = Audio().FramesMixed();
    Key(engine::Key::D);
    Step();
    Note(36, 64);
    const int64_t noteAt = Audio().FramesMixed();
    Step();
    TakeRecorder::Collect();
    // The journal holds both hits already, before the take ends.
    auto journal = Take::Load(Scratch() / "take.journal");
    ASSERT_TRUE(journal) << journal.ErrorText();
    EXPECT_EQ(journal->hits.size(), 2u);
    const Take done = TakeRecorder::Stop(Audio().FramesMixed());
    EXPECT_FALSE(TakeRecorder::Active());
    ASSERT_EQ(done.hits.size(), 2u);
    EXPECT_EQ(done.hits[0].pad, "snare1");
    EXPECT_EQ(done.hits[0].velocity, 127);
    EXPECT_EQ(done.hits[0].frame, keyAt - (started + 48000));
    EXPECT_EQ(done.hits[1].pad, "bassdrum");
    EXPECT_EQ(done.hits[1].velocity, 64);
    EXPECT_EQ(done.hits[1].frame, noteAt - (started + 48000));
    auto closed = Take::Load(Scratch() / "take.journal");
    ASSERT_TRUE(closed);
    EXPECT_TRUE(closed->finished);
}

}  // namespace
}  // namespace apptest
