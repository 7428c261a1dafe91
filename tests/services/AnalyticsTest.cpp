// Analytics in the running app against the reference server: the first run's consent step, later runs,
// opting out, a consent flag that is not 1, and initialisation failures; the controller starts it once
// per run without waiting.
#include <string>

#include "platform/anim/Animator.h"
#include "platform/base/Log.h"
#include "platform/cloud/CloudServices.h"
#include "platform/time/RoutineScheduler.h"
#include "platform/ui/Image.h"
#include "services/Analytics.h"
#include "tests/services/ServicesAppTest.h"

namespace servicestest {
namespace {

constexpr const char* kConsent = "analyticsInitialConsentGiven";
constexpr const char* kOptedIn = "analyticsOptedIn";

class AnalyticsTest : public ServicesAppTest {
protected:
    // Runs the app until its analytics start has ended, and a little more so that events can go out.
    Analytics& RunUntilStarted(const std::string& services) {
        StartApp(services);
        Step();
        Analytics* analytics = FindComponent<Analytics>(App());
        EXPECT_NE(analytics, nullptr);
        // Done covers a start that failed as well as one that succeeded, since the failure tests
        // below also come through here. Callers check for themselves whether anything is
        // collecting.
        EXPECT_TRUE(StepUntilDone(analytics));
        return *analytics;
    }
    bool Collecting() { return App().Cloud()->Analytics().IsCollecting(); }
};

TEST_F(AnalyticsTest, TheFirstRunGivesConsentAndStartsCollectingOnce) {
    int inited = 0;
    // OnInited belongs to the class and not to one instance, so it can be set before the app and
    // its component exist. Setting it after StartApp could miss the call.
    Analytics::OnInited = [&] { ++inited; };
    RunUntilStarted(Server().BaseAddress());
    EXPECT_EQ(StoredInt(kConsent), 1);
    EXPECT_EQ(StoredInt(kOptedIn), 1);
    EXPECT_EQ(inited, 1);
    EXPECT_TRUE(Collecting());
    ASSERT_TRUE(StepUntil([&] { return Server().Events("runStarted") == 1; }));
    // The wait above ends at the first event. These further frames give a second one time to
    // arrive, which the exact count below would then catch.
    StepFrames(30);
    EXPECT_EQ(Server().Events("runStarted"), 1) << "one start event per run";
}

TEST_F(AnalyticsTest, StoredFlagsDecideWhetherALaterRunCollects) {
    struct Case {
        std::string what;
        std::vector<std::pair<std::string, std::int32_t>> stored;
        bool collects;
        // The flags expected after the run, where nullopt means the key must still be absent.
        std::optional<std::int32_t> consentAfter, optedInAfter;
    };
    // With consent at 1 the opt-in flag decides: absent or 1 collects, while 0 and 7 do not, and
    // the run leaves the flag as it found it. Consent at 2 counts as not given, so the run acts
    // like a first one and writes 1 to both flags, even over an opt-in of 0.
    const std::vector<Case> cases = {
        {"opted in", {{kConsent, 1}, {kOptedIn, 1}}, true, 1, 1},
        {"opt-in absent", {{kConsent, 1}}, true, 1, std::nullopt},
        {"opted out", {{kConsent, 1}, {kOptedIn, 0}}, false, 1, 0},
        {"opt-in not 1", {{kConsent, 1}, {kOptedIn, 7}}, false, 1, 7},
        {"consent not 1", {{kConsent, 2}, {kOptedIn, 0}}, true, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // googletest calls SetUp and TearDown once around the whole test, so each case renews the
        // fixture by hand. Otherwise flags and events of one case would carry over into the next.
        // The last SetUp here is matched by googletest's own TearDown.
        TearDown();
        SetUp();
        // The flags have to be in place before the app starts, because its analytics start is what
        // reads them.
        StoreInts(c.stored);
        int inited = 0;
        Analytics::OnInited = [&] { ++inited; };
        RunUntilStarted(Server().BaseAddress());
        EXPECT_EQ(Collecting(), c.collects);
        EXPECT_EQ(inited, c.collects ? 1 : 0);
        EXPECT_EQ(StoredInt(kConsent), c.consentAfter);
        EXPECT_EQ(StoredInt(kOptedIn), c.optedInAfter);
        if (c.collects) {
            EXPECT_TRUE(StepUntil([&] { return Server().Events("runStarted") == 1; }));
        } else {
            // There is no event to wait for when nothing should happen, so a fixed number of
            // frames passes instead. The request count then shows that no batch was even sent, not
            // just that none was stored.
            StepFrames(30);
            EXPECT_EQ(Server().Events(), 0);
            EXPECT_EQ(Server().Requests("POST", "/analytics/events"), 0);
        }
    }
}

TEST_F(AnalyticsTest, AFailedInitialisationStartsNothingAndWritesNothing) {
    cloudtest::FixedAnswerServer failing(500, R"({"error": "down"})");
    // Initialisation fails in two ways here: a server that answers 500, and an address where no
    // server answers.
    for (const std::string& services : {failing.BaseAddress(), cloudtest::ClosedAddress()}) {
        SCOPED_TRACE(services);
        TearDown();
        SetUp();
        // A new capture for each round, so that the error found below comes from this round's
        // start and not from the one before.
        engine::LogCapture log;
        int inited = 0;
        Analytics::OnInited = [&] { ++inited; };
        RunUntilStarted(services);
        EXPECT_FALSE(Collecting());
        EXPECT_EQ(inited, 0);
        // Consent is written only after initialisation succeeds. With both keys still absent, the
        // next run is a first run again.
        EXPECT_EQ(StoredInt(kConsent), std::nullopt);
        EXPECT_EQ(StoredInt(kOptedIn), std::nullopt);
        EXPECT_TRUE(log.Contains("Unhandled error in a timed routine: services initialisation failed",
                                 engine::LogLevel::Error));
    }
}

// No services address (as shipped) is the services off by choice: one information line, no error, and
// nothing starts or is written.
TEST_F(AnalyticsTest, WithoutAnAddressTheServicesAreOffAndSaySoOnce) {
    engine::LogCapture log;
    int inited = 0;
    Analytics::OnInited = [&] { ++inited; };
    RunUntilStarted("");
    ASSERT_EQ(App().Cloud()->BaseAddress(), "");
    StepFrames(10);
    EXPECT_FALSE(Collecting());
    EXPECT_EQ(inited, 0);
    EXPECT_EQ(StoredInt(kConsent), std::nullopt);
    EXPECT_EQ(StoredInt(kOptedIn), std::nullopt);
    int off = 0;
    // The notice is counted by its exact text, and any other line that mentions the missing
    // address fails the test, so a second notice in different words is caught too.
    for (const auto& line : log.Lines()) {
        EXPECT_NE(line.level, engine::LogLevel::Error) << line.text;
        if (line.text == "Online services are off: no services address is configured") {
            EXPECT_EQ(line.level, engine::LogLevel::Info);
            ++off;
        } else {
            EXPECT_EQ(line.text.find("no services address"), std::string::npos) << "said once: " << line.text;
        }
    }
    EXPECT_EQ(off, 1);
}

TEST_F(AnalyticsTest, EachRunStartsOnce) {
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        RunUntilStarted(Server().BaseAddress());
        // The count is a running total over both runs: 1 after the first and 2 after the second.
        // The wait accepts more than that, and the exact check after the extra frames rejects it.
        ASSERT_TRUE(StepUntil([&] { return Server().Events("runStarted") >= run; }));
        StepFrames(30);
        EXPECT_EQ(Server().Events("runStarted"), run);
        TearDown();
        // SetUp is not called between these runs; only the server is made again, on the same data
        // folder. The first run's event is therefore still counted when the second run expects 2.
        server = std::make_unique<cloudtest::ReferenceServer>(Scratch() / "server data");
    }
}

TEST_F(AnalyticsTest, TheKitComesOnScreenWhileTheServicesSayNothing) {
    cloudtest::SilentServer silent;
    StartApp(silent.BaseAddress());
    Step();
    Analytics* analytics = FindComponent<Analytics>(App());
    ASSERT_NE(analytics, nullptr);
    // Once the server holds a request, the checks below fall within the wait for its answer and
    // not before it.
    ASSERT_TRUE(StepUntil([&] { return silent.Waiting() > 0; }));
    EXPECT_GT(App().Routines().RunningCount(analytics), 0u) << "the start still waits for the services";
    engine::SceneObject* rock = App().GetScene().FindPath("/Main/Rockset");
    ASSERT_NE(rock, nullptr);
    auto* animator = rock->GetComponent<engine::Animator>();
    ASSERT_NE(animator, nullptr);
    // No frames are stepped after the wait above, so the kit must have reached this state by the
    // time the request was seen waiting.
    EXPECT_EQ(animator->CurrentState(), "InScreen");
}

// Escape quits while every request waits on a server that says nothing: the app's end cancels them and
// does not wait for an answer (the server still holds them when the app is gone).
TEST_F(AnalyticsTest, EscapeQuitsWhileRequestsAreInFlight) {
    cloudtest::SilentServer silent;
    StartApp(silent.BaseAddress());
    // At least two requests must be held, so that the quit has several to cancel at once.
    ASSERT_TRUE(StepUntil([&] { return silent.Waiting() >= 2; }));
    engine::InputEvent escape;
    escape.type = engine::InputEvent::Type::KeyDown;
    escape.key = engine::Key::Escape;
    App().Dispatch(escape);
    Step();
    EXPECT_TRUE(App().QuitRequested());
    // The key press only sets the quit request. Stopping the app is the call that could block on
    // unanswered requests, so it is made here and not left to TearDown, while the server can still
    // be asked what it holds.
    StopApp();
    EXPECT_GE(silent.Waiting(), 1) << "the app's end waited for the server";
}

}  // namespace
}  // namespace servicestest
