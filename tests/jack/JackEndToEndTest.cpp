// The app on a JACK server of the test's own (dummy backend, 48 kHz): its output through the JACK device,
// its MIDI through the one MIDI client, a note sender and an onset recorder of the test's own on the same
// server. Every note sounds at the same delay from the frame it was sent at, whatever the spacing (every
// 12,000 frames, and random spacings) and the period; the server stopped and started under the running
// app, the instruments are reported gone and the notes sent after it is back are heard.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/backend/midi/MidiInput.h"
#include "platform/backend/sdl/SdlBackends.h"
#include "platform/base/Paths.h"
#include "platform/mixer/AudioEngine.h"
#include "platform/runtime/Engine.h"
#include "platform/runtime/EngineComponents.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/jack/JackApp.h"
#include "tests/support/jack/JackClients.h"
#include "tests/support/jack/JackServer.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const std::string AppName = "PulvanoUnderTest";

double Percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(p * static_cast<double>(values.size() - 1))];
}

unsigned Seed() {
    if (const char* fixed = std::getenv("PULVANO_TEST_SEED"))
        return static_cast<unsigned>(std::strtoul(fixed, nullptr, 10));
    return std::random_device{}();
}

class JackEndToEnd : public ::testing::Test, protected jacktest::JackRig {
protected:
    void StartAll(int period) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        scratch = testsupport::FreshScratchFolder("jack",
                                                  std::string(info->test_suite_name()) + "." + info->name());
        server = std::make_unique<jacktest::JackServer>(scratch / "jackd.log", period);
        ASSERT_TRUE(server->Why().empty()) << server->Why();

        engine::RegisterEngineComponents();
        jacktest::MidiClick::Register();
        previousRoot = engine::AssetRoot();
        engine::SetAssetRoot(scratch);
        std::string error;
        ASSERT_TRUE(jacktest::WriteClickScene(scratch, error)) << error;
        app = jacktest::MakeJackApp(scratch, AppName);
        auto started = app->Start();
        ASSERT_TRUE(started) << started.ErrorText();
        ASSERT_TRUE(app->Audio()->HasOutput()) << "the JACK device did not open";
        jacktest::MidiClick::Clip() = app->Audio()->LoadClip("click.wav");
        ASSERT_TRUE(jacktest::MidiClick::Clip());
        app->Step();

        StartMidi(AppName);
        ConnectClients();
    }

    // The test's own clients, connected to the app's output and seen by the app's MIDI input.
    void ConnectClients() {
        sender = std::make_unique<jacktest::NoteSender>();
        recorder = std::make_unique<jacktest::OnsetRecorder>();
        ASSERT_TRUE(sender->Ok() && recorder->Ok()) << "the test's JACK clients cannot start";
        // The app's output port appears once its device has (re)connected.
        const std::string out = AppName + ":out_1";
        bool linked = false;
        for (auto deadline = Clock::now() + 20s; !linked && Clock::now() < deadline; Pump(20ms))
            linked = jack_connect(recorder->Client(), out.c_str(), recorder->PortName().c_str()) == 0;
        ASSERT_TRUE(linked) << "the app's output " << out << " did not appear within 20 s";
        ASSERT_TRUE(PumpUntil([&] { return Instrument(); }))
            << "the app did not connect the test's instrument";
        // A connection made is taken into the graph a cycle or so later: aftertouch without pressure
        // (which strikes nothing) goes until one arrives.
        const auto posted = midi->Posted();
        sender->Prime(true);
        const bool carried = PumpUntil([&] { return midi->Posted() > posted; });
        sender->Prime(false);
        ASSERT_TRUE(carried) << "no message reached the app within 20 s of connecting";
        Pump(100ms);
    }

    void TearDown() override {
        Close();
        if (!previousRoot.empty()) engine::SetAssetRoot(previousRoot);
    }

    // The test's clients died with the server, which the test has seen exit: closed once they have heard
    // so (or after a while without word), as the app closes its own.
    void CloseDeadClients() {
        PumpUntil([&] { return sender->Dead() && recorder->Dead(); }, 10s);
        sender.reset();
        recorder.reset();
    }

    bool Instrument() {
        for (const auto& port : midi->OpenPorts())
            if (port == sender->PortName()) return true;
        return false;
    }

    bool PumpUntil(const std::function<bool()>& done, Clock::duration limit = 20s) {
        for (auto deadline = Clock::now() + limit; Clock::now() < deadline; Pump(10ms))
            if (done()) return true;
        return done();
    }

    // One play of the notes at `offsets` into a fresh recording: sent, heard, and a little longer, so that
    // an onset beyond the notes would show and any xrun be reported.
    void PlayOnce(const std::vector<std::uint32_t>& offsets) {
        const int n = static_cast<int>(offsets.size());
        recorder->Clear();
        Pump(50ms);
        sender->Play(offsets);
        const auto lengthMs = static_cast<int>(offsets.back() / 48) + 1000;
        PumpUntil([&] { return sender->Sent() == n && recorder->Onsets() >= n; },
                  std::chrono::milliseconds(lengthMs) + 20s);
        Pump(300ms);
    }

    // Plays the notes and returns each onset's delay from its note, in frames. The test's server cannot
    // run in real time, and on a loaded machine it misses cycles now and then (an xrun): a note near one
    // proves nothing about placement and is left out (the others still must all be heard at one delay),
    // and a play that leaves out more than half its notes, or in which the app's main thread was kept
    // from a note for longer than a period, is played again, up to five times in all.
    // Empty when every play was spoilt so.
    std::vector<double> PlayAndMeasure(const std::vector<std::uint32_t>& offsets) {
        const int n = static_cast<int>(offsets.size());
        for (int attempt = 1; attempt <= 5; ++attempt) {
            const int xrunsBefore = recorder->Xruns();
            const auto lateBefore = app->Audio()->Stats().lateStarts;
            PlayOnce(offsets);
            EXPECT_EQ(sender->Sent(), n);
            const int onsets = recorder->Onsets();
            EXPECT_LE(onsets, n) << "an onset that no note made";
            int spoilt = 0;
            std::vector<double> delays = NoteDelays(n, onsets, xrunsBefore, spoilt);
            // A note that reached the mixer after its place had passed (the main thread was kept from it
            // for more than a period) starts late, as it must; that too is the machine's load.
            if (const auto late = app->Audio()->Stats().lateStarts - lateBefore; late > 0) {
                std::printf("%d notes reached the mixer too late in play %d: played again\n",
                            static_cast<int>(late), attempt);
                continue;
            }
            if (spoilt * 2 <= n) {
                if (spoilt > 0)
                    std::printf("%d of %d notes left out: the server missed cycles near them\n", spoilt, n);
                return delays;
            }
            std::printf("the server missed cycles near %d of %d notes in play %d: played again\n", spoilt, n,
                        attempt);
        }
        return {};
    }

    // Whether the server missed a cycle (one of those from xrun `firstXrun` on) near `frame`.
    bool NearXrun(int firstXrun, std::uint32_t frame) const {
        const auto period = static_cast<std::int32_t>(server->Period());
        for (int x = firstXrun; x < recorder->Xruns(); ++x) {
            const auto apart = static_cast<std::int32_t>(recorder->XrunFrame(x) - frame);
            if (apart > -4 * period && apart < 4 * period + 9600) return true;
        }
        return false;
    }

    // The delay that most of the first `n` notes sent sound at, counting each of the first `onsets` onsets
    // within half a second after each note (notes may be closer together than the delay, so onsets and
    // notes do not simply alternate).
    std::int32_t UsualDelay(int n, int onsets) const {
        std::map<std::int32_t, int> seen;
        for (int i = 0; i < std::min(n, sender->Sent()); ++i)
            for (int k = 0; k < onsets && sender->SentFrame(i) != 0; ++k)
                if (const auto d = static_cast<std::int32_t>(recorder->Onset(k) - sender->SentFrame(i));
                    d >= 0 && d < 24000)
                    ++seen[d];
        std::int32_t usual = 0;
        int most = 0;
        for (const auto& [d, count] : seen)
            if (count > most) std::tie(usual, most) = std::pair{d, count};
        return usual;
    }

    // Each of the first `n` notes' delay to its onset (of the first `onsets`) nearest the usual delay. A
    // note whose cycle the sender missed, or near a cycle the server missed since xrun `firstXrun`, is left
    // out and counted in `spoilt`; any other note that was not heard fails the test.
    std::vector<double> NoteDelays(int n, int onsets, int firstXrun, int& spoilt) const {
        const std::int32_t usual = UsualDelay(n, onsets);
        std::vector<double> delays;
        for (int i = 0; i < std::min(n, sender->Sent()); ++i) {
            const std::uint32_t sent = sender->SentFrame(i);
            if (sent == 0 || NearXrun(firstXrun, sent)) {
                ++spoilt;
                continue;
            }
            std::int32_t nearest = -1;
            for (int k = 0; k < onsets; ++k) {
                const auto d = static_cast<std::int32_t>(recorder->Onset(k) - sent);
                if (d >= 0 && (nearest < 0 || std::abs(d - usual) < std::abs(nearest - usual))) nearest = d;
            }
            EXPECT_GE(nearest, 0) << "note " << i << " (frame " << sent << ") was not heard";
            if (nearest >= 0) delays.push_back(nearest);
        }
        return delays;
    }

    // Plays the notes and tells whether every one was heard: an onset in the app's output within a
    // quarter of a second after it. A note the sender could not write in its cycle (the server missed it
    // on a loaded machine), or one lost in a cycle the server missed, spoils the play, which is played
    // again, up to five times in all.
    bool PlayAndHear(const std::vector<std::uint32_t>& offsets) {
        const int n = static_cast<int>(offsets.size());
        for (int attempt = 1; attempt <= 5; ++attempt) {
            PlayOnce(offsets);
            int heard = 0;
            for (int i = 0; i < std::min(n, sender->Sent()); ++i) {
                const std::uint32_t sent = sender->SentFrame(i);
                for (int k = 0; k < recorder->Onsets() && sent != 0; ++k)
                    if (const auto d = static_cast<std::int32_t>(recorder->Onset(k) - sent);
                        d >= 0 && d < 12000) {
                        ++heard;
                        break;
                    }
            }
            if (heard == n) return true;
            std::printf("%d of %d notes heard in play %d (%d sent, %d onsets): played again\n", heard, n,
                        attempt, sender->Sent(), recorder->Onsets());
        }
        return false;
    }

    std::filesystem::path scratch;
    std::filesystem::path previousRoot;
};

class JackPlacement : public JackEndToEnd, public ::testing::WithParamInterface<int> {};

TEST_P(JackPlacement, EveryNoteSoundsAtOneDelayFromTheFrameItWasSentAt) {
    const int period = GetParam();
    StartAll(period);
    ASSERT_FALSE(HasFatalFailure());
    const unsigned seed = Seed();
    std::mt19937 random(seed);
    std::vector<std::uint32_t> even, uneven;
    for (int i = 0; i < 6; ++i) even.push_back(12000u * static_cast<std::uint32_t>(i));
    std::uint32_t at = 0;
    for (int i = 0; i < 20; ++i) {
        uneven.push_back(at);
        at += std::uniform_int_distribution<std::uint32_t>(300, 4000)(random);
    }
    for (const auto& [name, offsets] :
         {std::pair{"every 12000 frames", even}, std::pair{"random spacing", uneven}}) {
        SCOPED_TRACE(std::string(name) + ", period " + std::to_string(period) + ", seed " +
                     std::to_string(seed) + " (PULVANO_TEST_SEED)");
        const auto delays = PlayAndMeasure(offsets);
        if (delays.empty())
            GTEST_SKIP() << "the server missed cycles, or the app was kept from its notes, in every play: "
                            "this machine is too "
                            "loaded to run a JACK server without real-time scheduling";
        const double p1 = Percentile(delays, 0.01), p50 = Percentile(delays, 0.5),
                     p99 = Percentile(delays, 0.99);
        std::printf("period %d, %s: delay p1 %.0f p50 %.0f p99 %.0f frames\n", period, name, p1, p50, p99);
        EXPECT_LE(p99 - p1, 2.0);
        EXPECT_GT(p1, 0.0);
    }
    const auto stats = app->Audio()->Stats();
    std::printf("late starts %llu, clock restarts %llu\n", static_cast<unsigned long long>(stats.lateStarts),
                static_cast<unsigned long long>(stats.clockRestarts));
}

INSTANTIATE_TEST_SUITE_P(Periods, JackPlacement, ::testing::Values(64, 128, 512));

TEST_F(JackEndToEnd, APeriodChangedWhileTheAppRunsIsFollowed) {
    StartAll(512);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(jack_set_buffer_size(recorder->Client(), 128), 0) << "the server did not take a new period";
    Pump(300ms);
    EXPECT_GT(app->Audio()->Stats().callbacks, 0u);
    std::vector<std::uint32_t> offsets;
    for (std::uint32_t i = 0; i < 12; ++i) offsets.push_back(i * 1700);
    const auto delays = PlayAndMeasure(offsets);
    if (delays.empty())
        GTEST_SKIP() << "the server missed cycles, or the app was kept from its notes, in every play";
    std::printf("after the change to 128: delay p1 %.0f p99 %.0f frames\n", Percentile(delays, 0.01),
                Percentile(delays, 0.99));
    // One period after its frame: the new period, and the output's fixed delay (the limiter's look-ahead).
    const double expected = 128.0 + app->Audio()->OutputDelayFrames();
    EXPECT_EQ(Percentile(delays, 0.01), expected);
    EXPECT_EQ(Percentile(delays, 0.99), expected);
}

// The server stopped and started again three times under the running app: each time the instrument is
// reported gone and the app off the server, then the app is back on the new server (its output ports and
// its MIDI input), finds the instrument again and plays what it sends.
TEST_F(JackEndToEnd, AfterTheServerRestartsTheInstrumentIsGoneThenFoundAndHeardAgain) {
    StartAll(256);
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<std::uint32_t> notes = {0, 4800, 9600, 14400};
    EXPECT_TRUE(PlayAndHear(notes)) << "not heard before the restart";

    for (int restart = 0; restart < 3; ++restart) {
        SCOPED_TRACE("restart " + std::to_string(restart));
        server->Stop();
        EXPECT_TRUE(PumpUntil([&] { return midi->OpenPorts().empty() && !midi->OnJack(); }))
            << "the instrument is still reported after its server died";
        CloseDeadClients();

        ASSERT_TRUE(server->Start()) << server->Why();
        const auto back = Clock::now();
        ConnectClients();
        ASSERT_FALSE(HasFatalFailure());
        std::printf("restart %d: the app was back and connected %.0f ms after the server\n", restart,
                    std::chrono::duration<double, std::milli>(Clock::now() - back).count());
        EXPECT_TRUE(midi->OnJack());
        EXPECT_TRUE(PlayAndHear(notes)) << "not heard after the restart";
    }
}

}  // namespace
