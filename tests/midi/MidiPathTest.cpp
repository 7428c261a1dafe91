// The real MIDI path with no sound card: a JACK server of the test's own on its dummy backend (or ALSA's
// sequencer, where the kernel has one), a MIDI client of the test's own plugged in after the app has
// started, and the app's MIDI reader finding it, reading it and posting into the engine's event queue.
// The struck pads are seen in the scene dump and heard in the capture; the client unplugged in the middle
// of a roll leaves no pad struck.
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <rtmidi/RtMidi.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "core/Globals.h"
#include "kits/KitControls.h"
#include "platform/backend/midi/MidiInput.h"
#include "platform/mixer/SamplePool.h"
#include "platform/runtime/SceneDump.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestAudio.h"
#include "tests/support/jack/JackServer.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

class MidiPathTest : public apptest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        jack = std::make_unique<jacktest::JackServer>(Scratch() / "jackd.log");
        if (jack->Why().empty()) {
            api = RtMidi::UNIX_JACK;
        } else if (std::filesystem::exists("/dev/snd/seq")) {
            api = RtMidi::LINUX_ALSA;
        } else {
            GTEST_SKIP() << "no MIDI system to send through: JACK's dummy backend: " << jack->Why()
                         << "; ALSA: the kernel has no sequencer (/dev/snd/seq)";
        }
        Store({apptest::RecommendationAcknowledged()});
        StartApp();
        Step();
        engine::MidiInputOptions options;
        options.rescan = 50ms;
        options.clientName = "PulvanoUnderTest";
        engine::Backend& device = app->GetBackend();
        midi = std::make_unique<engine::MidiInput>(
            [&device](const engine::InputEvent& event) { device.PostEvent(event); }, options);
    }
    void TearDown() override {
        sender.reset();
        midi.reset();
        AppTest::TearDown();
        jack.reset();
    }

    // Plugs in a MIDI instrument of the test's own and waits until the app has opened it.
    ::testing::AssertionResult PlugIn() {
        try {
            sender = std::make_unique<RtMidiOut>(api, "pvsender");
            sender->openVirtualPort("pads");
        } catch (const RtMidiError& e) {
            return ::testing::AssertionFailure() << "the test's MIDI client cannot start: " << e.getMessage();
        }
        bool opened = false;
        for (auto deadline = Clock::now() + 20s; !opened && Clock::now() < deadline;
             std::this_thread::sleep_for(20ms)) {
            for (const std::string& port : midi->OpenPorts())
                if (port.find("pvsender") != std::string::npos) opened = true;
        }
        if (!opened)
            return ::testing::AssertionFailure() << "the app did not open the instrument within 20 s";
        // An open port is not yet a connection that carries messages: JACK takes the new connection into
        // its graph at a later cycle, and what is sent before that is lost. Aftertouch without pressure on
        // the snare, which neither strikes nor grabs anything, is sent until one arrives.
        const auto posted = midi->Posted();
        for (auto deadline = Clock::now() + 20s; Clock::now() < deadline; std::this_thread::sleep_for(20ms)) {
            if (midi->Posted() > posted) return ::testing::AssertionSuccess();
            Send({0xA9, 38, 0});
        }
        return ::testing::AssertionFailure()
               << "no message reached the app within 20 s of opening the instrument";
    }
    void Send(std::vector<unsigned char> bytes) { sender->sendMessage(&bytes); }

    // Runs frames, dispatching what arrives between them, until `done` or the deadline.
    bool RunUntil(const std::function<bool()>& done, std::chrono::seconds limit = 20s) {
        for (auto deadline = Clock::now() + limit; Clock::now() < deadline;) {
            app->DispatchUntil(Clock::now() + 5ms);
            if (done()) return true;
            Step();
        }
        return false;
    }

    std::string SpriteInDump(const std::string& path) {
        const auto dump = nlohmann::json::parse(engine::SceneDumpJson(app->GetScene(), app->ScreenSize()));
        for (const auto& o : dump["objects"])
            if (o["path"] == path) return o.value("sprite", "");
        return "";
    }

    std::unique_ptr<jacktest::JackServer> jack;
    RtMidi::Api api = RtMidi::UNSPECIFIED;
    std::unique_ptr<engine::MidiInput> midi;
    std::unique_ptr<RtMidiOut> sender;
};

TEST_F(MidiPathTest, AnInstrumentPluggedInAfterStartIsStruckSeenAndHeard) {
    ASSERT_TRUE(PlugIn());
    const auto before = Stats().poolPlaysAccepted;
    Audio().ClearCaptured();
    // A SysEx message first, then two notes in one message, the second in running status. The SysEx fits
    // one JACK period's MIDI buffer (256 frames hold 1024 bytes): a longer one cannot cross JACK at all,
    // and on a loaded machine it shares a period with the notes and takes them down with it. SysEx of
    // any length is the parser's to step over, and its tests send a megabyte.
    std::vector<unsigned char> sysex(512, 0x11);
    sysex.front() = 0xF0;
    sysex.back() = 0xF7;
    Send(sysex);
    Send({0x99, 38, 127, 49, 100});
    ASSERT_TRUE(RunUntil([&] { return Stats().poolPlaysAccepted >= before + 2; }))
        << "posted " << midi->Posted();
    EXPECT_EQ(SpriteInDump("Main/Rockset/snare1"), "Art/Rock/snare1_hit.svg");
    EXPECT_EQ(SpriteInDump("Main/Rockset/crash1"), "Art/Rock/crash1_hit.svg");
    for (int i = 0; i < 30; ++i) Step();
    EXPECT_GT(engine::audiotest::Rms(Audio().Captured(), 0, 0, Audio().Captured().size() / 2), 0.01);
    EXPECT_EQ(SpriteInDump("Main/Rockset/snare1"), "Art/Rock/snare1_normal.svg");
}

TEST_F(MidiPathTest, AnInstrumentUnpluggedMidRollLeavesNoPadStruck) {
    ASSERT_TRUE(PlugIn());
    std::atomic<bool> unplugged{false};
    std::thread roll([&] {
        // A roll at a thousand notes a second over the kit, then the cable is pulled in the middle of it.
        for (int i = 0; i < 300; ++i) {
            Send({0x99, static_cast<unsigned char>(35 + i % 25), static_cast<unsigned char>(1 + i % 127)});
            std::this_thread::sleep_for(1ms);
        }
        sender.reset();
        unplugged = true;
    });
    const auto before = Stats().poolPlaysAccepted;
    RunUntil([&] { return unplugged.load(); });
    roll.join();
    EXPECT_GT(Stats().poolPlaysAccepted, before);
    ASSERT_TRUE(RunUntil([&] {
        for (const std::string& port : midi->OpenPorts())
            if (port.find("pvsender") != std::string::npos) return false;
        return true;
    })) << "the unplugged instrument's port stays open";
    for (int i = 0; i < 20; ++i) Step();
    for (const PadControl& pad : KitControls::Rock())
        EXPECT_EQ(SpriteInDump("Main/Rockset/" + std::string(pad.pad)).find("_hit"), std::string::npos)
            << pad.pad;
}

// Ten thousand notes in a second from one instrument, at every velocity and over every note number, with
// aftertouch and SysEx between: the app keeps up, plays what it can, and leaves no pad struck.
TEST_F(MidiPathTest, AFloodOfTenThousandNotesASecondLeavesNoPadStruck) {
    ASSERT_TRUE(PlugIn());
    std::atomic<bool> sent{false};
    std::thread flood([&] {
        for (int ms = 0; ms < 1000; ++ms) {
            for (int i = 0; i < 10; ++i) {
                const int n = ms * 10 + i;
                const auto note = static_cast<unsigned char>(n % 128);
                const auto value = static_cast<unsigned char>(n * 7 % 128);
                if (n % 97 == 0)
                    Send({0xF0, 0x7E, note, 0xF7});
                else if (n % 13 == 0)
                    Send({0xA9, note, value});
                else
                    Send({0x99, note, value});
            }
            std::this_thread::sleep_for(1ms);
        }
        sent = true;
    });
    const auto before = Stats().poolPlaysAccepted;
    RunUntil([&] { return sent.load(); }, 60s);
    flood.join();
    for (int i = 0; i < 30; ++i) {
        app->DispatchUntil(Clock::now() + 5ms);
        Step();
    }
    EXPECT_GT(Stats().poolPlaysAccepted, before + 1000) << "posted " << midi->Posted();
    for (const PadControl& pad : KitControls::Rock())
        EXPECT_EQ(SpriteInDump("Main/Rockset/" + std::string(pad.pad)).find("_hit"), std::string::npos)
            << pad.pad;
}

}  // namespace
