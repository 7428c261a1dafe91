// The cloud services' client against the reference server on loopback: initialisation and the internet
// check, anonymous sign-in and the identity file, remote values with their origins and cache, and usage
// analytics queued on disk and sent in batches.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/base/Log.h"
#include "platform/cloud/CloudError.h"
#include "platform/cloud/CloudServices.h"
#include "platform/time/RoutineScheduler.h"
#include "platform/web/curl/CurlTransport.h"
#include "tests/cloud/support/LoopTicks.h"
#include "tests/cloud/support/ReferenceServer.h"

namespace engine {
namespace {

using cloudtest::ClosedAddress;
using cloudtest::FixedAnswerServer;
using cloudtest::ReferenceServer;
using cloudtest::TickUntil;

// One run of the app's client: a scheduler standing for the frame loop and the client on a state folder
// that later runs share.
struct AppRun {
    // The client gets pointers to this object's own transport and scheduler, so two runs in one
    // test share nothing but what lies in the state folder and on the server.
    AppRun(const std::string& base, const std::filesystem::path& state) {
        CloudSetup setup;
        setup.baseAddress = base;
        setup.stateFolder = state;
        setup.scheduler = &scheduler;
        setup.transport = &transport;
        cloud = std::make_unique<CloudServices>(setup);
    }
    // The client goes first, while the transport and the scheduler it points to still exist.
    ~AppRun() { cloud.reset(); }

    // These two are declared before the client so that they are built before it and destroyed
    // after it.
    CurlTransport transport;
    RoutineScheduler scheduler;
    std::unique_ptr<CloudServices> cloud;
};

// Awaits one routine of the client inside a routine of the test, noting its error.
Routine Await(Routine inner, bool& done, std::string& error) {
    try {
        co_await std::move(inner);
    } catch (const CloudError& e) {
        error = e.what();
    }
    // Reached after a CloudError as well as after success, so the waiting loop ends promptly
    // either way and the error text tells the two apart.
    done = true;
}

// Returns the error's text, or an empty string on success. The started routine writes to this
// function's locals by reference, which is why the scheduler is ticked here until the routine has
// finished.
std::string Awaited(AppRun& run, Routine inner) {
    bool done = false;
    std::string error;
    run.scheduler.Start(Await(std::move(inner), done, error));
    EXPECT_TRUE(TickUntil(run.scheduler, [&] { return done; }));
    return error;
}

bool Connected(AppRun& run) {
    // Starts as true so that a false result must have been written by the check itself. Being
    // offline is an answer and not an error, so the error text stays empty in both cases.
    bool connected = true;
    EXPECT_EQ(Awaited(run, run.cloud->CheckInternetConnection(connected)), "");
    return connected;
}

class CloudServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Naming the folder after the running test keeps the tests' files apart.
        folder = cloudtest::ScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        server = std::make_unique<ReferenceServer>(folder / "server data");
        state = folder / "app state";
    }
    std::filesystem::path folder, state;
    std::unique_ptr<ReferenceServer> server;
};

TEST_F(CloudServicesTest, InitialisationNeedsServicesThatAnswerReady) {
    AppRun ready(server->BaseAddress(), state);
    EXPECT_EQ(Awaited(ready, ready.cloud->Initialise()), "");
    EXPECT_TRUE(Connected(ready));
    // An address with a slash at its end must work like one without.
    AppRun trailingSlash(server->BaseAddress() + "/", state);
    EXPECT_EQ(Awaited(trailingSlash, trailingSlash.cloud->Initialise()), "");

    FixedAnswerServer failing(500, R"({"error": "down"})");
    // A success status is not enough: the body has to be the services' own answer. The line break
    // in it is there to show that foreign text appears escaped in the error message.
    FixedAnswerServer stranger(200, "<html>\r\nhello</html>");
    struct Case {
        std::string what, base, errorFragment;
    };
    const std::vector<Case> cases = {
        {"nothing listens", ClosedAddress(), "connection error"},
        {"an error status", failing.BaseAddress(), "500"},
        {"not the services", stranger.BaseAddress(), "the status endpoint answered <html>\\r\\nhello</html>"},
        {"no address", "", "no services address is configured"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AppRun run(c.base, state);
        // Each failure carries the same opening words plus a fragment telling its cause, so the
        // log shows both what failed and why.
        const std::string error = Awaited(run, run.cloud->Initialise());
        EXPECT_NE(error.find("services initialisation failed"), std::string::npos) << error;
        EXPECT_NE(error.find(c.errorFragment), std::string::npos) << error;
        EXPECT_FALSE(Connected(run));
    }
}

TEST_F(CloudServicesTest, SignInKeepsOneIdentityInAnOwnerOnlyFileAndNeverLogsIt) {
    // Capturing starts before the first run, so it covers the sign-in, the writing of the file and
    // the later reading.
    LogCapture log;
    {
        AppRun first(server->BaseAddress(), state);
        EXPECT_FALSE(first.cloud->Authentication().IsSignedIn());
        // Two sign-ins that overlap share one request.
        bool doneA = false, doneB = false;
        std::string errorA, errorB;
        // Both are started before any tick, so the second arrives while the first is still
        // waiting. The server's count of one identity below shows that they shared the request.
        first.scheduler.Start(Await(first.cloud->Authentication().SignInAnonymously(), doneA, errorA));
        first.scheduler.Start(Await(first.cloud->Authentication().SignInAnonymously(), doneB, errorB));
        ASSERT_TRUE(TickUntil(first.scheduler, [&] { return doneA && doneB; }));
        EXPECT_EQ(errorA + errorB, "");
        EXPECT_TRUE(first.cloud->Authentication().IsSignedIn());
        EXPECT_EQ(server->Identities(), 1);
    }
    const auto file = state / "identity.json";
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    // The mask drops the file type bits, leaving the permissions: read and write for the owner and
    // nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    AppRun second(server->BaseAddress(), state);
    // No sign-in is started in this run, so the identity can only have come from the file. This is
    // an ASSERT because the next line dereferences the identity.
    ASSERT_TRUE(second.cloud->Authentication().IsSignedIn()) << "a later run reads the identity back";
    const std::string token = second.cloud->Authentication().Identity()->token;
    for (const auto& line : log.Lines()) EXPECT_EQ(line.text.find(token), std::string::npos) << line.text;
}

TEST_F(CloudServicesTest, AFailedSignInRaisesAndKeepsNoIdentity) {
    FixedAnswerServer failing(500, "{}");
    FixedAnswerServer empty(200, "{}");
    // Three ways to fail: no connection, an error status, and a success whose JSON holds no
    // identity. They share one state folder, so a file wrongly left by one case would also make
    // the next case appear signed in.
    for (const std::string& base : {ClosedAddress(), failing.BaseAddress(), empty.BaseAddress()}) {
        SCOPED_TRACE(base);
        AppRun run(base, state);
        const std::string error = Awaited(run, run.cloud->Authentication().SignInAnonymously());
        EXPECT_NE(error.find("anonymous sign-in failed"), std::string::npos) << error;
        EXPECT_FALSE(run.cloud->Authentication().IsSignedIn());
        EXPECT_FALSE(std::filesystem::exists(state / "identity.json"));
    }
}

// Notes each fetch's origin as the app's handler sees it.
struct Origins {
    // As these tests use them, 2 means fresh from the server, 1 from the cache of an earlier run,
    // and 0 that just the defaults apply.
    std::vector<int> seen;
    // The handler keeps a pointer to this object, so it must stay in place for as long as a fetch
    // can complete.
    void Subscribe(RemoteConfigService& remote) {
        remote.OnFetchCompleted(
            [this](const ConfigResponse& r) { seen.push_back(static_cast<int>(r.origin)); });
    }
};

void FetchAndWait(AppRun& run, Origins& origins) {
    // The fetch returns nothing to wait on, so its end is seen through the handler, which must be
    // subscribed beforehand. The count is taken first so that even a completion during the call is
    // noticed.
    const std::size_t before = origins.seen.size();
    run.cloud->RemoteConfig().FetchConfigs(Json::object(), Json::object());
    ASSERT_TRUE(TickUntil(run.scheduler, [&] { return origins.seen.size() > before; }));
}

// A base address without its scheme (as a hand-edited configuration may hold) builds only relative
// addresses: no service guesses them into requests, so the server is never asked.
TEST_F(CloudServicesTest, ABaseAddressWithoutItsSchemeSendsNothing) {
    const std::string base = server->BaseAddress();
    AppRun run(base.substr(base.find("://") + 3), state);
    const std::string error = Awaited(run, run.cloud->Initialise());
    EXPECT_NE(error.find("services initialisation failed: connection error"), std::string::npos) << error;
    EXPECT_FALSE(Connected(run));
    EXPECT_NE(Awaited(run, run.cloud->Authentication().SignInAnonymously()), "");
    Origins origins;
    origins.Subscribe(run.cloud->RemoteConfig());
    FetchAndWait(run, origins);
    EXPECT_EQ(origins.seen, std::vector<int>{0});
    EXPECT_EQ(server->Requests("GET", "/status"), 0);
    EXPECT_EQ(server->Requests("POST", "/auth/anonymous"), 0);
    EXPECT_EQ(server->Requests("POST", "/remote-config/fetch"), 0);
    EXPECT_EQ(server->Identities(), 0);
}

TEST_F(CloudServicesTest, RemoteValuesComeWithTheirOriginAndAreCachedForTheNextRun) {
    server->SetRemoteValues(R"({"AppVersion": "1.2", "Level": 3, "Flag": true, "List": [1]})");
    {
        AppRun fresh(server->BaseAddress(), state);
        Origins origins;
        origins.Subscribe(fresh.cloud->RemoteConfig());
        EXPECT_EQ(fresh.cloud->RemoteConfig().GetString("AppVersion", "none"), "none");
        // Signing in comes first because the server refuses a fetch without an identity, and the
        // origin would then be 0.
        Awaited(fresh, fresh.cloud->Authentication().SignInAnonymously());
        FetchAndWait(fresh, origins);
        EXPECT_EQ(origins.seen, std::vector<int>{2});
        auto& remote = fresh.cloud->RemoteConfig();
        EXPECT_EQ(remote.GetString("AppVersion", ""), "1.2");
        // Numbers and booleans are handed out as text, but a list has no string form here and
        // gives the default, like an absent key.
        EXPECT_EQ(remote.GetString("Level", ""), "3");
        EXPECT_EQ(remote.GetString("Flag", ""), "true");
        EXPECT_EQ(remote.GetString("List", "default"), "default");
        EXPECT_EQ(remote.GetString("Absent", "default"), "default");
    }
    {
        // The same state folder with nobody answering: the value cached by the run above is used.
        AppRun offline(ClosedAddress(), state);
        Origins origins;
        origins.Subscribe(offline.cloud->RemoteConfig());
        FetchAndWait(offline, origins);
        EXPECT_EQ(origins.seen, std::vector<int>{1});
        EXPECT_EQ(offline.cloud->RemoteConfig().GetString("AppVersion", ""), "1.2");
    }
    {
        // A different state folder has no cache, so the failed fetch leaves the defaults and still
        // reports its completion.
        AppRun neverFetched(ClosedAddress(), folder / "another device");
        Origins origins;
        origins.Subscribe(neverFetched.cloud->RemoteConfig());
        FetchAndWait(neverFetched, origins);
        EXPECT_EQ(origins.seen, std::vector<int>{0});
        EXPECT_EQ(neverFetched.cloud->RemoteConfig().GetString("AppVersion", "d"), "d");
    }
}

TEST_F(CloudServicesTest, AFetchWithoutAnIdentityIsRefusedAndFallsBack) {
    server->SetRemoteValues(R"({"AppVersion": "9"})");
    // The server does have a value, but this run has not signed in and the fetch does not do so by
    // itself, unlike analytics.
    AppRun run(server->BaseAddress(), state);
    Origins origins;
    origins.Subscribe(run.cloud->RemoteConfig());
    FetchAndWait(run, origins);
    EXPECT_EQ(origins.seen, std::vector<int>{0});
    EXPECT_EQ(run.cloud->RemoteConfig().GetString("AppVersion", ""), "");
}

// The server lost its identities (a reset, a migration): the device's stored one is refused. The run
// drops it, signs in anew once, and the refused fetch and the refused events go through on the new one.
TEST_F(CloudServicesTest, AnIdentityTheServerForgotIsReplacedOnceAndTheRequestsRepeated) {
    server->SetRemoteValues(R"({"AppVersion": "7"})");
    std::string forgottenToken;
    {
        AppRun before(server->BaseAddress(), state);
        ASSERT_EQ(Awaited(before, before.cloud->Authentication().SignInAnonymously()), "");
        forgottenToken = before.cloud->Authentication().Identity()->token;
    }
    server = std::make_unique<ReferenceServer>(folder / "server data after the reset");
    server->SetRemoteValues(R"({"AppVersion": "8"})");

    AppRun after(server->BaseAddress(), state);
    ASSERT_TRUE(after.cloud->Authentication().IsSignedIn());
    Origins origins;
    origins.Subscribe(after.cloud->RemoteConfig());
    FetchAndWait(after, origins);
    EXPECT_EQ(origins.seen, std::vector<int>{2}) << "the refused fetch is repeated on the new identity";
    EXPECT_EQ(after.cloud->RemoteConfig().GetString("AppVersion", ""), "8");
    EXPECT_EQ(server->Identities(), 1);
    ASSERT_TRUE(after.cloud->Authentication().IsSignedIn());
    const std::string newToken = after.cloud->Authentication().Identity()->token;
    EXPECT_NE(newToken, forgottenToken);

    auto& analytics = after.cloud->Analytics();
    analytics.StartDataCollection();
    analytics.RecordEvent("kitChosen");
    ASSERT_TRUE(TickUntil(after.scheduler, [&] { return analytics.Queued() == 0; }));
    EXPECT_EQ(server->Events("runStarted"), 1);
    EXPECT_EQ(server->Events("kitChosen"), 1);
    EXPECT_EQ(server->Identities(), 1) << "the run signed in anew once";

    AppRun later(server->BaseAddress(), state);
    ASSERT_TRUE(later.cloud->Authentication().IsSignedIn());
    EXPECT_EQ(later.cloud->Authentication().Identity()->token, newToken) << "the new identity is kept";
}

// Both refused events and a refused fetch, racing, still make one new identity between them.
TEST_F(CloudServicesTest, RequestsRefusedTogetherShareOneNewIdentity) {
    {
        AppRun before(server->BaseAddress(), state);
        ASSERT_EQ(Awaited(before, before.cloud->Authentication().SignInAnonymously()), "");
    }
    server = std::make_unique<ReferenceServer>(folder / "server data after the reset");
    AppRun after(server->BaseAddress(), state);
    Origins origins;
    origins.Subscribe(after.cloud->RemoteConfig());
    after.cloud->Analytics().StartDataCollection();
    after.cloud->RemoteConfig().FetchConfigs(Json::object(), Json::object());
    ASSERT_TRUE(TickUntil(after.scheduler,
                          [&] { return !origins.seen.empty() && after.cloud->Analytics().Queued() == 0; }));
    EXPECT_EQ(origins.seen, std::vector<int>{2});
    EXPECT_EQ(server->Events("runStarted"), 1);
    EXPECT_EQ(server->Identities(), 1);
}

// Services that refuse every identity, the new one too: the run signs in anew once and no more, falls
// back to its cached values and keeps its events for later.
TEST_F(CloudServicesTest, ServicesThatRefuseEveryIdentityGetOneSignInARun) {
    server->SetRemoteValues(R"({"AppVersion": "7"})");
    {
        AppRun before(server->BaseAddress(), state);
        ASSERT_EQ(Awaited(before, before.cloud->Authentication().SignInAnonymously()), "");
        Origins origins;
        origins.Subscribe(before.cloud->RemoteConfig());
        FetchAndWait(before, origins);
        ASSERT_EQ(origins.seen, std::vector<int>{2});
    }
    FixedAnswerServer refusing(401, R"({"error": "sign in first"})");
    AppRun run(refusing.BaseAddress(), state);
    Origins origins;
    origins.Subscribe(run.cloud->RemoteConfig());
    FetchAndWait(run, origins);
    EXPECT_EQ(origins.seen, std::vector<int>{1});
    EXPECT_EQ(run.cloud->RemoteConfig().GetString("AppVersion", ""), "7");
    EXPECT_EQ(refusing.Requests(), 2) << "the fetch and one sign-in";
    run.cloud->Analytics().StartDataCollection();
    cloudtest::TickFrames(run.scheduler, 120);
    EXPECT_EQ(run.cloud->Analytics().Queued(), 1u);
    FetchAndWait(run, origins);
    EXPECT_EQ(origins.seen, (std::vector<int>{1, 1}));
    EXPECT_LE(refusing.Requests(), 4) << "no further sign-in: only the second fetch and the events";
}

TEST_F(CloudServicesTest, AHandlerThatThrowsIsLoggedAndTheOthersStillRun) {
    LogCapture log;
    AppRun run(ClosedAddress(), state);
    // Registered before the well-behaved handler, so the second one running shows that the
    // exception did not end the round of calls.
    run.cloud->RemoteConfig().OnFetchCompleted(
        [](const ConfigResponse&) { throw std::runtime_error("bad value"); });
    Origins origins;
    origins.Subscribe(run.cloud->RemoteConfig());
    FetchAndWait(run, origins);
    EXPECT_EQ(origins.seen.size(), 1u);
    EXPECT_TRUE(
        log.Contains("Unhandled error in a remote configuration handler: bad value", LogLevel::Error));
}

TEST_F(CloudServicesTest, NothingIsRecordedOrSentBeforeCollectionStarts) {
    AppRun run(server->BaseAddress(), state);
    auto& analytics = run.cloud->Analytics();
    // An event from before the start is dropped rather than held back: nothing is queued and no
    // queue file is created.
    analytics.RecordEvent("kitChosen");
    cloudtest::TickFrames(run.scheduler, 30);
    EXPECT_FALSE(analytics.IsCollecting());
    EXPECT_EQ(analytics.Queued(), 0u);
    EXPECT_FALSE(std::filesystem::exists(analytics.QueueFile()));
    EXPECT_EQ(server->Events(), 0);
}

TEST_F(CloudServicesTest, EventsAreSentInBatchesOnceCollectionStarts) {
    AppRun run(server->BaseAddress(), state);
    auto& analytics = run.cloud->Analytics();
    analytics.StartDataCollection();
    // The repeated start must have no effect, which the single runStarted event below confirms.
    analytics.StartDataCollection();
    // With the start event this makes 151 events, and the queue has to drain completely before the
    // counts are compared.
    for (int i = 0; i < 150; ++i) analytics.RecordEvent("kitChosen", Json{{"kit", i % 3}});
    ASSERT_TRUE(TickUntil(run.scheduler, [&] { return analytics.Queued() == 0; }));
    EXPECT_EQ(server->Events("runStarted"), 1);
    EXPECT_EQ(server->Events("kitChosen"), 150);
    EXPECT_EQ(server->Identities(), 1) << "analytics signs in once when no identity is held";
}

TEST_F(CloudServicesTest, UnsentEventsWaitOnDiskForALaterRunAndTheQueueIsBounded) {
    std::size_t left = 0;
    {
        AppRun offline(ClosedAddress(), state);
        auto& analytics = offline.cloud->Analytics();
        analytics.StartDataCollection();
        // Together with the start event this is 11 more than the queue may hold.
        for (std::size_t i = 0; i < AnalyticsQueue::maxEvents + 10; ++i) analytics.RecordEvent("padHit");
        cloudtest::TickFrames(offline.scheduler, 60);
        left = analytics.Queued();
        EXPECT_LE(left, AnalyticsQueue::maxEvents);
        // A trim may remove more than the excess in one go, so the test accepts a margin, but at
        // least nine tenths of the limit must remain.
        EXPECT_GE(left, AnalyticsQueue::maxEvents * 9 / 10);
    }
    // Read after the offline run has gone. The file holds one event per line, so its line count
    // must match what that run still had queued.
    std::ifstream queued(state / "analytics-queue.jsonl");
    std::string line;
    std::size_t lines = 0;
    while (std::getline(queued, line)) ++lines;
    EXPECT_EQ(lines, left);

    // This run adds its own start event to those it finds on disk, hence one more than were left.
    // The offline run's start event was the oldest and was dropped first.
    AppRun online(server->BaseAddress(), state);
    online.cloud->Analytics().StartDataCollection();
    ASSERT_TRUE(TickUntil(online.scheduler, [&] { return online.cloud->Analytics().Queued() == 0; }));
    EXPECT_EQ(server->Events("runStarted"), 1)
        << "the offline run's start event fell out of the bounded queue";
    EXPECT_EQ(server->Events(), static_cast<long>(left) + 1);
}

// Runs `work` on a thread of its own and waits a generous while. A step that blocks on a pipe fails the
// test instead of hanging it: the pipe's other end is then opened once, which lets the step go on.
void ExpectDoesNotBlockOn(const std::filesystem::path& pipe, const std::function<void()>& work) {
    auto running = std::async(std::launch::async, work);
    if (running.wait_for(std::chrono::seconds(60)) == std::future_status::ready) return;
    ADD_FAILURE() << "blocked on the pipe at " << pipe;
    for (int flags : {O_WRONLY | O_NONBLOCK, O_RDONLY | O_NONBLOCK}) {
        const int fd = ::open(pipe.c_str(), flags);
        if (fd >= 0) ::close(fd);
    }
    running.wait();
}

// A pipe, a folder or an oversized file in place of the client's own files is refused without waiting
// on it; the run goes on as without the file, and a regular file takes the place.
TEST_F(CloudServicesTest, WhatIsNotARegularFileOfItsSizeIsNotReadAndIsReplaced) {
    server->SetRemoteValues(R"({"AppVersion": "3"})");
    const auto identity = state / "identity.json";
    const auto queue = state / "analytics-queue.jsonl";
    std::filesystem::create_directories(state);
    ASSERT_EQ(::mkfifo(identity.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(queue.c_str(), 0600), 0);
    LogCapture log;
    {
        AppRun run(server->BaseAddress(), state);
        ExpectDoesNotBlockOn(identity, [&] { EXPECT_FALSE(run.cloud->Authentication().IsSignedIn()); });
        ExpectDoesNotBlockOn(queue, [&] {
            run.cloud->Analytics().StartDataCollection();
            run.cloud->Analytics().RecordEvent("kitChosen");
        });
        ASSERT_TRUE(TickUntil(run.scheduler, [&] { return run.cloud->Analytics().Queued() == 0; }));
        EXPECT_EQ(server->Events("kitChosen"), 1);
        EXPECT_TRUE(run.cloud->Authentication().IsSignedIn());
    }
    EXPECT_TRUE(log.Contains("is not read (it is not a regular file)", LogLevel::Error));
    EXPECT_TRUE(std::filesystem::is_regular_file(identity));
    EXPECT_TRUE(std::filesystem::is_regular_file(queue));

    // Files past their bounds: one line longer than any event among good ones, a queue longer than any
    // the client writes, an identity file too large to be one.
    const std::string goodLine = R"({"name": "padHit", "time": "t", "session": "s", "params": {}})";
    {
        std::ofstream out(queue, std::ios::trunc);
        out << goodLine << "\n"
            << "{\"name\": \"" << std::string(AnalyticsQueue::maxEventBytes, 'x') << "\"}\n"
            << goodLine << "\n";
    }
    EXPECT_EQ(AnalyticsQueue(queue).Size(), 2u);
    {
        std::ofstream out(queue, std::ios::trunc);
        for (std::size_t written = 0; written <= AnalyticsQueue::maxFileBytes; written += goodLine.size() + 1)
            out << goodLine << "\n";
    }
    log.Clear();
    EXPECT_EQ(AnalyticsQueue(queue).Size(), 0u);
    EXPECT_TRUE(log.Contains("over the limit", LogLevel::Error));
    EXPECT_LT(std::filesystem::file_size(queue), AnalyticsQueue::maxFileBytes)
        << "replaced by an empty queue";
    {
        std::ofstream out(identity, std::ios::trunc);
        out << std::string(CloudIdentity::maxFileBytes + 1, ' ');
    }
    EXPECT_FALSE(CloudIdentity::Load(identity));
}

// Past a quota the services answer 429 with the seconds left in Retry-After: the refused batch is kept,
// nothing is sent again before that time, and then it goes through.
TEST_F(CloudServicesTest, ABatchRefusedForAQuotaWaitsTheTimeAskedAndIsSentThen) {
    std::atomic<int64_t> clock{1'800'000'000};  // the start of a one-minute quota window
    ReferenceServer limited(folder / "limited data", [&](services_server::ServerConfig& c) {
        c.quotas.windowSeconds = 60;
        c.quotas.batchesPerIdentity = 1;
        c.now = [&clock] { return clock.load(); };
    });
    AppRun run(limited.BaseAddress(), state);
    auto& analytics = run.cloud->Analytics();
    analytics.StartDataCollection();
    for (int i = 0; i < 150; ++i) analytics.RecordEvent("padHit");
    auto sent = [&] { return limited.Requests("POST", "/analytics/events"); };
    ASSERT_TRUE(TickUntil(run.scheduler, [&] { return sent() == 2; }));
    // The first batch holds what was queued when it was sent (at most 100): the rest is kept.
    const long first = limited.Events();
    ASSERT_GT(first, 0);
    EXPECT_EQ(analytics.Queued(), static_cast<std::size_t>(151 - first));
    // 58 s of frame time later the refused batch is still queued and has not been sent again.
    for (int second = 0; second < 58; ++second) run.scheduler.Tick(1.f);
    cloudtest::TickFrames(run.scheduler, 20);  // any request begun meanwhile reaches the server
    EXPECT_EQ(sent(), 2);
    EXPECT_EQ(analytics.Queued(), static_cast<std::size_t>(151 - first));
    clock += 60;  // the next window
    // Sent in the next window and taken: the client has let go of it.
    ASSERT_TRUE(
        TickUntil(run.scheduler, [&] { return analytics.Queued() < static_cast<std::size_t>(151 - first); }));
    EXPECT_GE(sent(), 3);
    EXPECT_EQ(limited.Events() + static_cast<long>(analytics.Queued()), 151) << "nothing lost";
}

// A Retry-After longer than the client waits is cut to its bound: the batch is asked again then.
TEST_F(CloudServicesTest, ALongRetryAfterIsBounded) {
    std::atomic<int64_t> clock{1'800'000'000 - 1'800'000'000 % 86400};  // the start of a day's window
    ReferenceServer limited(folder / "limited data", [&](services_server::ServerConfig& c) {
        c.quotas.windowSeconds = 86400;
        c.quotas.batchesPerIdentity = 1;
        c.now = [&clock] { return clock.load(); };
    });
    AppRun run(limited.BaseAddress(), state);
    auto& analytics = run.cloud->Analytics();
    analytics.StartDataCollection();
    for (int i = 0; i < 150; ++i) analytics.RecordEvent("padHit");
    LogCapture log;
    auto sent = [&] { return limited.Requests("POST", "/analytics/events"); };
    ASSERT_TRUE(TickUntil(run.scheduler, [&] { return sent() == 2; }));
    // The server counts the request when it arrives; the client's wait begins when the refusal reaches it.
    ASSERT_TRUE(TickUntil(run.scheduler, [&] { return log.Contains("waiting 600 s as asked"); }));
    const auto kept = static_cast<std::size_t>(151 - limited.Events());
    EXPECT_EQ(analytics.Queued(), kept);
    const int bound = static_cast<int>(UsageAnalytics::longestRetryAfterSeconds);
    for (int second = 0; second < bound - 2; ++second) run.scheduler.Tick(1.f);
    cloudtest::TickFrames(run.scheduler, 20);
    EXPECT_EQ(sent(), 2);
    for (int second = 0; second < 4; ++second) run.scheduler.Tick(1.f);
    ASSERT_TRUE(TickUntil(run.scheduler, [&] { return sent() == 3; }));
    EXPECT_EQ(analytics.Queued(), kept) << "refused again, and still kept";
}

// A busy server (503) keeps the batch too, for the time it asks.
TEST_F(CloudServicesTest, ABatchAnsweredBusyIsKeptForTheTimeAsked) {
    {
        AppRun first(server->BaseAddress(), state);  // an identity for the busy run to read back
        bool done = false;
        std::string error;
        first.scheduler.Start(Await(first.cloud->Authentication().SignInAnonymously(), done, error));
        ASSERT_TRUE(TickUntil(first.scheduler, [&] { return done; }));
        ASSERT_EQ(error, "");
    }
    FixedAnswerServer busy(503, R"({"error": "busy"})", {{"Retry-After", "120"}});
    AppRun run(busy.BaseAddress(), state);
    auto& analytics = run.cloud->Analytics();
    analytics.StartDataCollection();
    LogCapture log;
    analytics.RecordEvent("padHit");
    ASSERT_TRUE(TickUntil(run.scheduler, [&] { return busy.Requests() == 1; }));
    ASSERT_TRUE(TickUntil(run.scheduler, [&] { return log.Contains("waiting 120 s as asked"); }));
    for (int second = 0; second < 100; ++second) run.scheduler.Tick(1.f);
    cloudtest::TickFrames(run.scheduler, 20);
    EXPECT_EQ(busy.Requests(), 1) << "120 s asked, longer than the first back-off";
    EXPECT_EQ(analytics.Queued(), 2u);
    for (int second = 0; second < 22; ++second) run.scheduler.Tick(1.f);
    ASSERT_TRUE(TickUntil(run.scheduler, [&] { return busy.Requests() == 2; }));
    cloudtest::TickFrames(run.scheduler, 20);
    EXPECT_EQ(busy.Requests(), 2);
    EXPECT_EQ(analytics.Queued(), 2u);
}

TEST(RetryAfterTest, SecondsAreReadAndBoundedAndAnythingElseIsNone) {
    EXPECT_EQ(UsageAnalytics::RetryAfterSeconds("50"), 50.f);
    EXPECT_EQ(UsageAnalytics::RetryAfterSeconds("0"), 0.f);
    EXPECT_EQ(UsageAnalytics::RetryAfterSeconds("86400"), UsageAnalytics::longestRetryAfterSeconds);
    for (const char* other : {"", "-5", "1.5", "Wed, 21 Oct 2026 07:28:00 GMT", "99999999999", " 5"})
        EXPECT_FALSE(UsageAnalytics::RetryAfterSeconds(other).has_value()) << other;
}

}  // namespace
}  // namespace engine
