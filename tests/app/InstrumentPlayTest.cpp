// The kits played from the keyboard and from MIDI on the real main scene: keys and MIDI take the path the
// lag setting picks, as touches do (the pool with it on, the one-shot source and its reverb with it off),
// keys hold the struck picture, MIDI strikes at their velocity's gain and shows it for a moment, a pad's
// own voices make way for each other and grabbed cymbals are choked on both paths, only the kit on
// screen plays, and a flood of bad MIDI leaves no pad struck and makes the audio thread allocate nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>

#include "AppTestSupport.h"
#include "core/Globals.h"
#include "kits/KitControls.h"
#include "platform/mixer/SamplePool.h"
#include "platform/runtime/App.h"
#include "platform/sceneaudio/ReverbFilter.h"
#include "platform/time/RoutineScheduler.h"
#include "platform/ui/TextLabel.h"
#include "tests/support/AllocationProbe.h"

namespace {

using engine::InputEvent;

const std::string kRock = "Main/Rockset/";

class InstrumentPlayTest : public apptest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        Store({apptest::RecommendationAcknowledged()});
        StartApp();
        Step();
    }

    void KeyEvent(engine::Key key, bool down) {
        InputEvent e;
        e.type = down ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
        e.key = key;
        app->Dispatch(e);
    }
    void Midi(InputEvent::Type type, int note, int value) {
        InputEvent e;
        e.type = type;
        e.note = note;
        e.value = value;
        app->Dispatch(e);
    }
    void Note(int note, int velocity) { Midi(InputEvent::Type::MidiNote, note, velocity); }

    bool Struck(const std::string& path) { return SpriteOf(path).find("_hit.svg") != std::string::npos; }
    std::uint64_t PoolPlays() { return Stats().poolPlaysAccepted; }
};

TEST_F(InstrumentPlayTest, AKeyStrikesItsPadThroughThePoolAndHoldsTheStruckPicture) {
    Globals::LagOpt = true;
    const auto before = Stats();
    KeyEvent(engine::Key::Space, true);
    EXPECT_TRUE(Struck(kRock + "bassdrum"));
    EXPECT_EQ(PoolPlays(), before.poolPlaysAccepted + 1);
    EXPECT_EQ(Stats().oneShotsStarted, before.oneShotsStarted);
    const auto play = Stats().lastPoolPlay;
    EXPECT_EQ(play.leftVolume, 1.0f);
    EXPECT_EQ(play.rightVolume, -1.0f);
    EXPECT_EQ(play.priority, 1);
    EXPECT_EQ(play.loop, 0);
    EXPECT_EQ(play.rate, 1.0f);
    for (int i = 0; i < 30; ++i) Step();
    EXPECT_TRUE(Struck(kRock + "bassdrum")) << "held for half a second";
    KeyEvent(engine::Key::Space, true);  // a second down without an up
    EXPECT_EQ(PoolPlays(), before.poolPlaysAccepted + 1);
    KeyEvent(engine::Key::Space, false);
    EXPECT_FALSE(Struck(kRock + "bassdrum"));
    // B strikes the same bass drum; keys with a job in the menus strike nothing.
    KeyEvent(engine::Key::B, true);
    EXPECT_TRUE(Struck(kRock + "bassdrum"));
    KeyEvent(engine::Key::B, false);
    for (engine::Key job : {engine::Key::Enter, engine::Key::Left, engine::Key::Right, engine::Key::Up,
                            engine::Key::Down, engine::Key::Unknown}) {
        KeyEvent(job, true);
        KeyEvent(job, false);
    }
    EXPECT_EQ(PoolPlays(), before.poolPlaysAccepted + 2);
}

// Every way in plays a pad on the path the lag setting picks: touches, keys and MIDI alike (a mouse
// click always takes the one-shot source).
TEST_F(InstrumentPlayTest, KeysAndMidiFollowTheLagSettingAsTouchesDo) {
    const struct {
        const char* way;
        std::function<void()> strike;
    } ways[] = {
        {"key", [&] { KeyEvent(engine::Key::D, true); }},
        {"midi", [&] { Note(38, 127); }},
        {"touch", [&] { TouchDown(1, Centre(kRock + "snare1")); }},
    };
    for (bool lag : {true, false}) {
        for (const auto& way : ways) {
            SCOPED_TRACE(std::string(way.way) + (lag ? ", lag optimisation on" : ", lag optimisation off"));
            Globals::LagOpt = lag;
            const auto before = Stats();
            way.strike();
            EXPECT_TRUE(Struck(kRock + "snare1"));
            EXPECT_EQ(Stats().poolPlaysAccepted, before.poolPlaysAccepted + (lag ? 1 : 0));
            EXPECT_EQ(Stats().oneShotsStarted, before.oneShotsStarted + (lag ? 0 : 1));
            KeyEvent(engine::Key::D, false);
            TouchUp(1, Centre(kRock + "snare1"));
            for (int i = 0; i < 10; ++i) Step();
        }
    }
}

// With lag optimisation off and the reverb on, a key's hit rings on in the room after its dry sound has
// ended; with lag optimisation on it plays dry through the pool. Measured as how long the sound stays
// above -60 dB of its peak after the hit.
TEST_F(InstrumentPlayTest, WithLagOffAKeyOrMidiHitCarriesTheReverbTheUserSwitchedOn) {
    Globals::ReverbOn = true;
    Object("ReverbFilter")->GetComponent<engine::ReverbFilter>()->SetEnabled(true);
    auto ringing = [&](const std::function<void()>& strike) {
        for (int i = 0; i < 10; ++i) Step();
        Audio().ClearCaptured();
        strike();
        for (int i = 0; i < 4 * 60; ++i) Step();
        const std::vector<float>& mixed = Audio().Captured();
        float peak = 0.0f;
        for (float s : mixed) peak = std::max(peak, std::abs(s));
        size_t last = 0;
        for (size_t i = 0; i < mixed.size(); ++i)
            if (std::abs(mixed[i]) > peak * 1e-3f) last = i;
        EXPECT_GT(peak, 0.01f);
        return static_cast<double>(last / 2) / Audio().SampleRate();
    };
    for (const bool midi : {false, true}) {
        SCOPED_TRACE(midi ? "midi" : "key");
        auto strike = [&] {
            if (midi) {
                Note(38, 127);
            } else {
                KeyEvent(engine::Key::D, true);
                KeyEvent(engine::Key::D, false);
            }
        };
        Globals::LagOpt = true;
        const double dry = ringing(strike);
        Globals::LagOpt = false;
        const double wet = ringing(strike);
        std::printf("%s: dry %.2f s, with reverb %.2f s\n", midi ? "midi" : "key", dry, wet);
        EXPECT_GT(wet, dry + 0.5) << "the room rings on after the dry sound";
    }
}

// A snare roll on the one-shot path, from keys, MIDI or the mouse: the snare rings in at most four voices of
// its own, each new hit fading out its own oldest, and the crash struck before it rings on.
TEST_F(InstrumentPlayTest, OnTheOneShotPathAPadsOwnVoicesMakeWayForEachOther) {
    Globals::LagOpt = false;
    const engine::SceneObject* snare = Object(kRock + "snare1");
    const engine::SceneObject* crash = Object(kRock + "crash1");
    const struct {
        const char* way;
        std::function<void()> strike;
    } ways[] = {
        {"key",
         [&] {
             KeyEvent(engine::Key::D, true);
             KeyEvent(engine::Key::D, false);
         }},
        {"midi", [&] { Note(38, 127); }},
        {"mouse",
         [&] {
             MouseDown(Centre(kRock + "snare1"));
             MouseUp(Centre(kRock + "snare1"));
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        for (int i = 0; i < 4 * 60; ++i) Step();  // everything from before has ended
        ASSERT_EQ(Audio().ActiveVoices(), 0);
        Note(49, 127);
        const auto before = Stats();
        for (int hit = 0; hit < 7; ++hit) {
            way.strike();
            Step();
        }
        EXPECT_EQ(Audio().RingingOneShots(snare), 4);
        EXPECT_EQ(Stats().oneShotOwnVoicesReplaced, before.oneShotOwnVoicesReplaced + 3);
        EXPECT_EQ(Audio().RingingOneShots(crash), 1) << "the crash rings on";
        for (int i = 0; i < 2; ++i) Step();  // the 5 ms fades are over
        EXPECT_EQ(Audio().ActiveVoices(), 5) << "four snare voices and the crash";
    }
}

TEST_F(InstrumentPlayTest, WhileADialogHasTheKeyboardKeysStrikeNothingButMidiPlaysOn) {
    const int dialog = 0;
    engine::App::OpenModalLayer(&dialog);
    const auto before = PoolPlays();
    KeyEvent(engine::Key::D, true);
    KeyEvent(engine::Key::D, false);
    EXPECT_FALSE(Struck(kRock + "snare1"));
    EXPECT_EQ(PoolPlays(), before);
    Note(38, 100);
    EXPECT_TRUE(Struck(kRock + "snare1"));
    EXPECT_EQ(PoolPlays(), before + 1);
    engine::App::CloseModalLayer(&dialog);
    KeyEvent(engine::Key::A, true);
    EXPECT_TRUE(Struck(kRock + "hihat"));
}

// Held for a second, a key shows every pad's keys on the pads, as the kit's key table gives them; they go
// when the last key comes up.
TEST_F(InstrumentPlayTest, AKeyHeldForASecondShowsEveryPadsKeys) {
    auto shown = [&](const PadControl& pad) { return Object(kRock + pad.pad + "/key")->ActiveInHierarchy(); };
    for (const PadControl& pad : KitControls::Rock()) {
        ASSERT_FALSE(shown(pad)) << pad.pad;
        const engine::SceneObject* label = Object(kRock + pad.pad + "/key");
        EXPECT_EQ(label->GetComponent<engine::TextLabel>()->text, pad.keys) << pad.pad;
    }
    KeyEvent(engine::Key::A, true);
    for (int i = 0; i < 30; ++i) Step();
    EXPECT_FALSE(shown(KitControls::Rock()[0])) << "not after half a second";
    for (int i = 0; i < 31; ++i) Step();
    for (const PadControl& pad : KitControls::Rock()) EXPECT_TRUE(shown(pad)) << pad.pad;
    EXPECT_FALSE(Object("Main/Jazzset/snare/key")->ActiveSelf()) << "only on the kit that was played";
    KeyEvent(engine::Key::D, true);
    KeyEvent(engine::Key::A, false);
    EXPECT_TRUE(shown(KitControls::Rock()[0])) << "while a key is still held";
    KeyEvent(engine::Key::D, false);
    for (const PadControl& pad : KitControls::Rock()) EXPECT_FALSE(shown(pad)) << pad.pad;
}

TEST_F(InstrumentPlayTest, ATapShorterThanAFrameIsDrawnStruckOnce) {
    KeyEvent(engine::Key::D, true);
    KeyEvent(engine::Key::D, false);
    EXPECT_TRUE(Struck(kRock + "snare1"));
    Step();  // the frame that shows the strike
    EXPECT_TRUE(Struck(kRock + "snare1"));
    Step();
    EXPECT_FALSE(Struck(kRock + "snare1"));
}

TEST_F(InstrumentPlayTest, OnlyTheKitOnScreenPlaysAndAHeldKeyKeepsItsPad) {
    KeyEvent(engine::Key::D, true);  // rock snare1
    EXPECT_TRUE(Struck(kRock + "snare1"));
    Globals::drumset = Globals::DrumSet::JAZZ;
    Step();
    KeyEvent(engine::Key::M, true);  // the jazz kit's tom5, not the rock kit's snare2
    EXPECT_TRUE(Struck("Main/Jazzset/tom5"));
    EXPECT_FALSE(Struck(kRock + "snare2"));
    KeyEvent(engine::Key::D, false);  // went down on the rock kit: comes up there
    EXPECT_FALSE(Struck(kRock + "snare1"));
    EXPECT_FALSE(Struck("Main/Jazzset/snare"));
    KeyEvent(engine::Key::M, false);
    Step();  // struck and released in one frame: drawn struck once, then at rest
    EXPECT_TRUE(Struck("Main/Jazzset/tom5"));
    Step();
    EXPECT_FALSE(Struck("Main/Jazzset/tom5"));
}

TEST_F(InstrumentPlayTest, MidiStrikesAtItsVelocityAndShowsTheStrikeForAMoment) {
    const auto before = Stats();
    Note(38, 64);
    EXPECT_TRUE(Struck(kRock + "snare1"));
    EXPECT_FLOAT_EQ(Stats().lastPoolPlay.leftVolume, 4096.0f / 16129.0f);
    Note(38, 0);    // its note-off ends nothing: the picture stays for its moment
    Note(20, 100);  // no drum
    Note(71, 100);  // a whistle: no drum either
    EXPECT_EQ(PoolPlays(), before.poolPlaysAccepted + 1);
    for (int i = 0; i < 3; ++i) Step();
    EXPECT_TRUE(Struck(kRock + "snare1"));
    // A window's loop draws no frames while nothing moves: a routine keeps them coming until the end.
    EXPECT_GT(App().Routines().RunningCount(), 0u);
    for (int i = 0; i < 8; ++i) Step();
    EXPECT_FALSE(Struck(kRock + "snare1"));
    Step();
    EXPECT_EQ(App().Routines().RunningCount(), 0u);
    Note(40, 127);  // the electric snare on the second snare
    EXPECT_EQ(Stats().lastPoolPlay.leftVolume, 1.0f);
    EXPECT_TRUE(Struck(kRock + "snare2"));
}

// A screen that senses pressure makes a light touch a soft hit on the velocity curve; a touch without a
// pressure plays at full level, as every touch did before.
TEST_F(InstrumentPlayTest, ATouchThatReportsPressureStrikesAtItsVelocity) {
    Globals::LagOpt = true;
    const struct {
        float pressure;
        float volume;
    } cases[] = {{0.5f, 4096.0f / 16129.0f}, {-1.0f, 1.0f}, {1.0f, 1.0f}};
    for (const auto& c : cases) {
        InputEvent down;
        down.type = InputEvent::Type::TouchDown;
        down.pointerId = 1;
        down.x = Centre(kRock + "snare1").x;
        down.y = Centre(kRock + "snare1").y;
        down.pressure = c.pressure;
        app->Dispatch(down);
        EXPECT_FLOAT_EQ(Stats().lastPoolPlay.leftVolume, c.volume) << c.pressure;
        InputEvent up = down;
        up.type = InputEvent::Type::TouchUp;
        app->Dispatch(up);
        Step();
    }
}

// On either path: the pool's streams with lag optimisation on, the one-shot voices with it off.
TEST_F(InstrumentPlayTest, AftertouchOnACymbalChokesItAndOnADrumDoesNothing) {
    engine::SamplePool* pool = Audio().Pool();
    ASSERT_TRUE(pool);
    const engine::SceneObject* crash = Object(kRock + "crash1");
    const engine::SceneObject* snare = Object(kRock + "snare1");
    for (bool lag : {true, false}) {
        SCOPED_TRACE(lag ? "lag optimisation on" : "lag optimisation off");
        Globals::LagOpt = lag;
        for (int i = 0; i < 4 * 60; ++i) Step();  // everything from before has ended
        ASSERT_EQ(Audio().ActiveVoices(), 0);
        auto ringing = [&] {
            return lag ? pool->PlayingStreams()
                       : Audio().RingingOneShots(crash) + Audio().RingingOneShots(snare);
        };
        Note(49, 127);
        Note(38, 127);
        Step();
        ASSERT_EQ(ringing(), 2);
        Midi(InputEvent::Type::MidiAftertouch, 38, 127);  // a snare cannot be grabbed
        Midi(InputEvent::Type::MidiAftertouch, 49, 0);    // no pressure: no grab
        EXPECT_EQ(ringing(), 2);
        Midi(InputEvent::Type::MidiAftertouch, 49, 127);
        EXPECT_EQ(ringing(), 1);
        // Choked over 50 ms: three frames later only the snare sounds.
        for (int i = 0; i < 4; ++i) Step();
        EXPECT_EQ(Audio().ActiveVoices(), 1);
        EXPECT_EQ(Stats().voicesCut, 0u);
    }
}

// Ten thousand MIDI events in a second of frames, notes anywhere in 0..127 at any velocity (0 among
// them), aftertouch between: no pad stays struck, and the audio thread allocates and locks nothing.
TEST_F(InstrumentPlayTest, AFloodOfMidiLeavesNoPadStruckAndTheAudioThreadAllocatesNothing) {
    const char* env = std::getenv("PULVANO_TEST_SEED");
    const unsigned seed = env ? static_cast<unsigned>(std::strtoul(env, nullptr, 10)) : 15u;
    std::printf("seed %u (PULVANO_TEST_SEED)\n", seed);
    std::mt19937 random(seed);
    engine::audiotest::AllocationProbe probe;
    engine::audiotest::AllocationProbe::Reset();
    Audio().SetRenderObserver(&probe);
    for (int frame = 0; frame < 60; ++frame) {
        for (int i = 0; i < 167; ++i) {
            const int note = static_cast<int>(random() % 128);
            const int value = static_cast<int>(random() % 128);
            Midi(random() % 8 == 0 ? InputEvent::Type::MidiAftertouch : InputEvent::Type::MidiNote, note,
                 value);
        }
        Step();
    }
    for (int i = 0; i < 20; ++i) Step();
    Audio().SetRenderObserver(nullptr);
    const auto counts = engine::audiotest::AllocationProbe::Counts();
    EXPECT_EQ(counts.allocations, 0u);
    EXPECT_EQ(counts.locks, 0u);
    EXPECT_GT(counts.blocks, 0u);
    for (const PadControl& pad : KitControls::Rock()) EXPECT_FALSE(Struck(kRock + pad.pad)) << pad.pad;
    EXPECT_GT(PoolPlays(), 1000u);
}

}  // namespace
