// The reference services server over each of its stores (SQLite and PostgreSQL): each endpoint's
// answers, tokens kept only as digests, the publisher's files read afresh, and malformed requests refused
// with 4xx while the server keeps serving.
#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/json/JsonReader.h"
#include "platform/settings/SqliteDatabase.h"
#include "server/Secrets.h"
#include "server/ServicesServer.h"
#include "tests/server/ServerTestSupport.h"

namespace services_server {
namespace {

namespace fs = std::filesystem;
using engine::Json;
using servertest::Backend;
using servertest::Write;

class ServicesServerTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        data = servertest::FreshFolder(std::string(info->test_suite_name()) + "." + info->name());
        std::string why;
        config = servertest::ConfigFor(GetParam(), data, why);
        ASSERT_TRUE(why.empty()) << why;
        Adjust(config);
        running = std::make_unique<servertest::RunningServer>(config);
        ASSERT_TRUE(running->Ok()) << running->Why();
        client = std::make_unique<httplib::Client>("127.0.0.1", running->Port());
    }
    void TearDown() override {
        client.reset();
        running.reset();
    }
    // A test's own limits, before the server starts.
    virtual void Adjust(ServerConfig&) {}

    ServicesServer& Server() { return running->Server(); }

    // A missing answer or a body that is not an object fails the test here but still yields an
    // empty object, so the caller's lookups have something to work on.
    Json JsonOf(const httplib::Result& res) {
        auto parsed = engine::ParseJsonObject(res ? res->body : "");
        EXPECT_TRUE(parsed.Ok()) << (res ? res->body : "no answer");
        return parsed.Ok() ? parsed.Value() : Json::object();
    }

    // Each call creates a new identity, so calling it twice gives two different players. A failed
    // sign-in is recorded and returns an empty token.
    std::string SignIn() {
        auto res = client->Post("/auth/anonymous", "{}", "application/json");
        EXPECT_EQ(res ? res->status : 0, 200);
        return JsonOf(res).value("token", "");
    }

    httplib::Result PostAs(const std::string& token, const std::string& path, const std::string& body,
                           httplib::Headers headers = {}) {
        headers.emplace("Authorization", "Bearer " + token);
        return client->Post(path, headers, body, "application/json");
    }

    // Uses an endpoint that needs no token, so the result does not depend on who is signed in.
    bool StillServing() {
        auto res = client->Get("/status");
        return res && res->status == 200;
    }

    int64_t Identities() { return Server().Store().Totals().Value().identities; }
    int64_t Events() { return Server().Store().Totals().Value().events; }

    fs::path data;
    ServerConfig config;
    std::unique_ptr<servertest::RunningServer> running;
    std::unique_ptr<httplib::Client> client;
};

std::string NameOf(const ::testing::TestParamInfo<Backend>& info) {
    return servertest::BackendName(info.param);
}

TEST_P(ServicesServerTest, StatusSaysTheServicesAreReady) {
    auto res = client->Get("/status");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    Json status = JsonOf(res);
    EXPECT_EQ(status["status"], "ok");
    EXPECT_EQ(status["protocol"], 1);
}

TEST_P(ServicesServerTest, SignInIssuesIdentitiesAndStoresOnlyTheirDigests) {
    const std::string first = SignIn(), second = SignIn();
    EXPECT_EQ(first.size(), 64u);
    EXPECT_NE(first, second);
    EXPECT_EQ(Identities(), 2);
    // The store knows the token by its digest, and holds nothing that reads as the token itself.
    EXPECT_TRUE(Server().Store().PlayerForToken(first).Value().has_value());
    EXPECT_FALSE(Server().Store().PlayerForToken(Sha256Hex(first)).Value().has_value());
    if (GetParam() == Backend::Sqlite) {
        for (const char* file : {"services.db", "services.db-wal"}) {
            EXPECT_EQ(servertest::ReadText(data / file).find(first), std::string::npos) << file;
            EXPECT_EQ(servertest::ReadText(data / file).find(second), std::string::npos) << file;
        }
    }
}

TEST_P(ServicesServerTest, RemoteValuesAreReadAfreshForEachSignedInFetch) {
    const std::string token = SignIn();
    const std::string body = R"({"userAttributes": {}, "appAttributes": {}})";
    EXPECT_EQ(JsonOf(PostAs(token, "/remote-config/fetch", body))["values"], Json::object());
    Write(data / "remote-config.json", R"({"AppVersion": "1.2"})");
    EXPECT_EQ(JsonOf(PostAs(token, "/remote-config/fetch", body))["values"]["AppVersion"], "1.2");
    Write(data / "remote-config.json", R"({"AppVersion": "1.3"})");
    EXPECT_EQ(JsonOf(PostAs(token, "/remote-config/fetch", body))["values"]["AppVersion"], "1.3");

    Write(data / "remote-config.json", "{not json");
    auto broken = PostAs(token, "/remote-config/fetch", body);
    EXPECT_EQ(broken ? broken->status : 0, 500);
    EXPECT_TRUE(StillServing());
}

TEST_P(ServicesServerTest, EventsFromASignedInPlayerAreStored) {
    const std::string token = SignIn();
    auto res = PostAs(token, "/analytics/events",
                      R"({"events": [{"name": "runStarted", "time": "2026-12-24T03:10:00Z", "session": "s1",
                          "params": {"platform": "linux", "n": 2, "first": true}},
                         {"name": "kitChosen", "time": "2026-12-24T03:10:01Z", "session": "s1"}]})");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(JsonOf(res)["accepted"], 2);
    EXPECT_EQ(Events(), 2);

    // A batch sent again with the same ids (its answer was lost) is stored once; new ids are stored.
    const std::string withIds = R"({"events": [{"id": "e1", "name": "a", "time": "t", "session": "s"},
                                               {"id": "e2", "name": "a", "time": "t", "session": "s"}]})";
    EXPECT_EQ(JsonOf(PostAs(token, "/analytics/events", withIds))["stored"], 2);
    Json again = JsonOf(PostAs(token, "/analytics/events", withIds));
    EXPECT_EQ(again["accepted"], 2);
    EXPECT_EQ(again["stored"], 0);
    EXPECT_EQ(Events(), 4);
    // Ids belong to their player: another player's e1 is an event of its own.
    EXPECT_EQ(JsonOf(PostAs(SignIn(), "/analytics/events", withIds))["stored"], 2);
}

// Every malformed or unauthorised request is refused with its 4xx, stores nothing, and the server goes on.
TEST_P(ServicesServerTest, MalformedRequestsAreRefusedAndTheServerKeepsServing) {
    const std::string token = SignIn();
    const std::string event = R"({"name": "runStarted", "time": "t", "session": "s"})";
    std::string hundredAndOne = R"({"events": [)";
    for (int i = 0; i < 101; ++i) hundredAndOne += (i ? "," : "") + event;
    hundredAndOne += "]}";
    struct Case {
        std::string what, token, path, body;
        int status;
    };
    const std::vector<Case> cases = {
        {"no token", "", "/analytics/events", R"({"events": [)" + event + "]}", 401},
        {"unknown token", std::string(64, 'a'), "/analytics/events", R"({"events": [)" + event + "]}", 401},
        {"no token for values", "", "/remote-config/fetch", "{}", 401},
        {"not JSON", token, "/analytics/events", "garbage", 400},
        {"empty body", token, "/analytics/events", "", 400},
        {"array body", token, "/analytics/events", "[]", 400},
        {"no events", token, "/analytics/events", "{}", 400},
        {"empty batch", token, "/analytics/events", R"({"events": []})", 400},
        {"batch too long", token, "/analytics/events", hundredAndOne, 400},
        {"bad name", token, "/analytics/events",
         R"({"events": [{"name": "a b", "time": "t", "session": "s"}]})", 400},
        {"bad id", token, "/analytics/events",
         R"({"events": [{"id": "a b", "name": "a", "time": "t", "session": "s"}]})", 400},
        {"no time", token, "/analytics/events", R"({"events": [{"name": "a", "session": "s"}]})", 400},
        {"nested param", token, "/analytics/events",
         R"({"events": [{"name": "a", "time": "t", "session": "s", "params": {"x": {}}}]})", 400},
        {"one bad of two", token, "/analytics/events", R"({"events": [)" + event + R"(, {"name": 1}]})", 400},
        {"attributes not objects", token, "/remote-config/fetch", R"({"userAttributes": []})", 400},
        {"sign-in body not JSON", "", "/auth/anonymous", "{", 400},
        {"request too large", token, "/analytics/events", std::string(300 * 1024, ' '), 413},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto res = c.token.empty() ? client->Post(c.path, c.body, "application/json")
                                   : PostAs(c.token, c.path, c.body);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
        EXPECT_TRUE(StillServing());
    }
    EXPECT_EQ(Events(), 0);
    EXPECT_EQ(Identities(), 1);
}

TEST_P(ServicesServerTest, DocumentsAreServedByPlainNameOnly) {
    Write(data / "configs" / "abc.json", R"({"feature": true})");
    Write(data / "policies" / "privacy.txt", "Our policy.");
    Write(data / "secret.json", R"({"no": "way"})");
    struct Case {
        std::string path;
        int status;
        std::string body;
    };
    const std::vector<Case> cases = {
        {"/configs/abc", 200, R"({"feature": true})"},
        {"/policies/privacy.txt", 200, "Our policy."},
        {"/configs/missing", 404, ""},
        {"/configs/..%2Fsecret", 404, ""},
        {"/configs/.hidden", 404, ""},
        {"/policies/..%2Fsecret.json", 404, ""},
        {"/policies/..", 404, ""},
        {"/policies/", 404, ""},
        {"/nowhere", 404, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto res = client->Get(c.path);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
        if (c.status == 200)
            EXPECT_EQ(res->body, c.body);
        else
            EXPECT_TRUE(engine::ParseJsonObject(res->body).Ok()) << "errors are JSON objects too";
    }
    EXPECT_EQ(client->Get("/configs/abc")->get_header_value("Content-Type"), "application/json");
}

// A new data folder, with no policies/ of its own, serves the documents shipped with the server; once the
// publisher makes policies/, only its own documents are served.
TEST_P(ServicesServerTest, ShippedPolicyDocumentsAreServedUntilThePublisherHasTheirOwn) {
    const char* assets = std::getenv("PULVANO_ASSET_DIR");
    ASSERT_TRUE(assets && *assets);
    const fs::path shipped = fs::path(assets).parent_path() / "server" / "policies";
    int documents = 0;
    for (const auto& entry : fs::directory_iterator(shipped)) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        auto res = client->Get("/policies/" + name);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->body, servertest::ReadText(entry.path()));
        EXPECT_EQ(res->get_header_value("Content-Type"), "text/plain; charset=utf-8");
        ++documents;
    }
    EXPECT_GE(documents, 2) << "the privacy policy and the terms ship with the server";
    EXPECT_EQ(client->Get("/policies/missing.txt")->status, 404);

    Write(data / "policies" / "own.txt", "The publisher's own.");
    EXPECT_EQ(client->Get("/policies/own.txt")->body, "The publisher's own.");
    EXPECT_EQ(client->Get("/policies/privacy-policy.txt")->status, 404);
}

// The reasons behind a 5xx reach the error log, with the request but never its body or token; every
// request gets its access line.
TEST_P(ServicesServerTest, AFailureIsLoggedWithItsCause) {
    const std::string token = SignIn();
    fs::create_directories(data / "remote-config.json");  // a file that cannot be read as one
    auto res = PostAs(token, "/remote-config/fetch", "{}");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 500);
    EXPECT_TRUE(engine::ParseJsonObject(res->body).Ok());
    EXPECT_TRUE(StillServing());
    const std::string errors = servertest::ReadText(data / "error.log");
    EXPECT_NE(errors.find("POST /remote-config/fetch answered 500: cannot read remote-config.json"),
              std::string::npos)
        << errors;
    const std::string access = servertest::ReadText(data / "access.log");
    EXPECT_NE(access.find("POST /auth/anonymous 200\n"), std::string::npos) << access;
    EXPECT_NE(access.find("POST /remote-config/fetch 500\n"), std::string::npos) << access;
    for (const std::string& log : {errors, access}) EXPECT_EQ(log.find(token), std::string::npos);
}

// Retention deletes events past the age and then the oldest past the total size; what is left is the
// newest.
TEST_P(ServicesServerTest, RetentionDeletesByAgeAndThenTheOldestPastTheSize) {
    const std::string token = SignIn();
    auto batch = [&](const std::string& prefix) {
        std::string body = R"({"events": [)";
        for (int i = 0; i < 10; ++i)
            body += std::string(i ? "," : "") + R"({"id": ")" + prefix + std::to_string(i) +
                    R"(", "name": "padHit", "time": "2026-12-24T03:10:00Z", "session": "s"})";
        return body + "]}";
    };
    for (const char* prefix : {"a", "b", "c"})
        ASSERT_EQ(PostAs(token, "/analytics/events", batch(prefix))->status, 200);
    const StoreTotals all = Server().Store().Totals().Value();
    ASSERT_EQ(all.events, 30);
    ASSERT_GT(all.eventBytes, 0);

    // Nothing is old yet, and everything fits: nothing goes.
    Retention keep;
    EXPECT_EQ(Server().Store().Prune(keep, NowSeconds(), 0).Value(), 0);
    // A third of the size left: the oldest two batches go.
    keep.maxBytes = all.eventBytes / 3;
    EXPECT_EQ(Server().Store().Prune(keep, NowSeconds(), 0).Value(), 20);
    EXPECT_EQ(Events(), 10);
    // The batch kept is the newest: sent again, it is not stored twice.
    EXPECT_EQ(JsonOf(PostAs(token, "/analytics/events", batch("c")))["stored"], 0);
    // Two days on, with a day's age kept: all of it goes.
    keep.maxAgeSeconds = 24 * 3600;
    EXPECT_EQ(Server().Store().Prune(keep, NowSeconds() + 2 * 24 * 3600, 0).Value(), 10);
    EXPECT_EQ(Events(), 0);
}

// The server runs retention itself when it starts: a server started again on the same store with a
// shorter age keeps nothing older than it.
TEST_P(ServicesServerTest, RetentionRunsWhenTheServerStarts) {
    const std::string token = SignIn();
    ASSERT_EQ(
        PostAs(token, "/analytics/events", R"({"events": [{"name": "a", "time": "t", "session": "s"}]})")
            ->status,
        200);
    client.reset();
    running.reset();
    ServerConfig later = config;
    later.retention.maxAgeSeconds = 24 * 3600;
    later.now = [] { return NowSeconds() + 2 * 24 * 3600; };  // two days on
    running = std::make_unique<servertest::RunningServer>(later);
    ASSERT_TRUE(running->Ok()) << running->Why();
    // The events go before the line saying so is written: wait for both, generously.
    const auto logged = [&] {
        return servertest::ReadText(data / "error.log").find("retention: deleted 1 events") !=
               std::string::npos;
    };
    for (int i = 0; i < 3000 && (Events() > 0 || !logged()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(Events(), 0);
    EXPECT_EQ(Identities(), 1) << "retention keeps the identities";
    EXPECT_TRUE(logged()) << servertest::ReadText(data / "error.log");
}

INSTANTIATE_TEST_SUITE_P(Stores, ServicesServerTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         NameOf);

// Small quotas on a clock the test holds still, behind a trusted proxy at 127.0.0.1 (the test's own
// client), which names the client in X-Forwarded-For.
class QuotaTest : public ServicesServerTest {
protected:
    void Adjust(ServerConfig& c) override {
        c.quotas.windowSeconds = 60;
        c.quotas.signInsPerAddress = 3;
        c.quotas.batchesPerIdentity = 4;
        c.quotas.batchesPerAddress = 6;
        c.quotas.bytesPerIdentity = 4000;
        c.trustedProxies = {"127.0.0.1"};
        c.now = [] { return int64_t{1'800'000'010}; };  // 10 s into a window
    }

    httplib::Result SignInFrom(const std::string& address) {
        return client->Post("/auth/anonymous", {{"X-Forwarded-For", address}}, "{}", "application/json");
    }
    static void ExpectTooMany(const httplib::Result& res) {
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 429);
        EXPECT_EQ(res->get_header_value("Retry-After"), "50");
        EXPECT_TRUE(engine::ParseJsonObject(res->body).Ok());
    }
};

TEST_P(QuotaTest, SignInsPastTheQuotaOfAnAddressAreAnswered429) {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(SignInFrom("203.0.113.5")->status, 200);
    ExpectTooMany(SignInFrom("203.0.113.5"));
    // A client cannot dodge it by adding an address of its own choosing in front: the proxy's is the last.
    ExpectTooMany(SignInFrom("198.51.100.1, 203.0.113.5"));
    // Another client behind the same proxy has a quota of its own, and so has the proxy's own address.
    EXPECT_EQ(SignInFrom("203.0.113.6")->status, 200);
    EXPECT_EQ(client->Post("/auth/anonymous", "{}", "application/json")->status, 200);
    EXPECT_EQ(Identities(), 5);
}

TEST_P(QuotaTest, BatchesAndBytesPastTheQuotaOfAnIdentityAreAnswered429) {
    const std::string first = SignIn(), second = SignIn();
    const std::string small = R"({"events": [{"name": "padHit", "time": "t", "session": "s"}]})";
    for (int i = 0; i < 4; ++i) EXPECT_EQ(PostAs(first, "/analytics/events", small)->status, 200);
    ExpectTooMany(PostAs(first, "/analytics/events", small));
    EXPECT_EQ(Events(), 4) << "a refused batch is not stored";
    // Another identity is not held back by the first one's quota, only by its address's (6 in all).
    EXPECT_EQ(PostAs(second, "/analytics/events", small)->status, 200);
    ExpectTooMany(PostAs(second, "/analytics/events", small, {{"X-Forwarded-For", "127.0.0.1"}}));
    EXPECT_EQ(Events(), 5);

    // Bytes: one identity's large batches run past its bytes before its batch count.
    const std::string third = SignIn();
    std::string large = R"({"events": [)";
    for (int i = 0; i < 20; ++i)
        large += std::string(i ? "," : "") +
                 R"({"name": "padHit", "time": "t", "session": "s", "params": {"p": ")" +
                 std::string(100, 'x') + R"("}})";
    large += "]}";
    ASSERT_LT(large.size(), 4000u);
    ASSERT_GT(large.size() * 2, 4000u);
    EXPECT_EQ(PostAs(third, "/analytics/events", large, {{"X-Forwarded-For", "203.0.113.9"}})->status, 200);
    ExpectTooMany(PostAs(third, "/analytics/events", large, {{"X-Forwarded-For", "203.0.113.9"}}));
}

INSTANTIATE_TEST_SUITE_P(Stores, QuotaTest, ::testing::Values(Backend::Sqlite, Backend::Postgres), NameOf);

// Without trusted proxies, X-Forwarded-For is anyone's to write and changes nothing.
class UntrustedForwardingTest : public QuotaTest {
protected:
    void Adjust(ServerConfig& c) override {
        QuotaTest::Adjust(c);
        c.trustedProxies.clear();
    }
};

TEST_P(UntrustedForwardingTest, AForgedForwardedForIsIgnored) {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(SignInFrom("203.0.113." + std::to_string(i))->status, 200);
    ExpectTooMany(SignInFrom("203.0.113.99"));
}

INSTANTIATE_TEST_SUITE_P(Stores, UntrustedForwardingTest,
                         ::testing::Values(Backend::Sqlite, Backend::Postgres), NameOf);

// One line of JSON per request for a log collector.
class JsonLogTest : public ServicesServerTest {
protected:
    void Adjust(ServerConfig& c) override { c.jsonLog = true; }
};

TEST_P(JsonLogTest, EachRequestIsOneJsonLine) {
    SignIn();
    EXPECT_EQ(client->Get("/status")->status, 200);
    EXPECT_EQ(client->Get("/nowhere")->status, 404);
    std::istringstream lines(servertest::ReadText(data / "access.log"));
    std::vector<Json> entries;
    for (std::string line; std::getline(lines, line);) {
        auto parsed = engine::ParseJsonObject(line);
        ASSERT_TRUE(parsed.Ok()) << line;
        entries.push_back(parsed.Value());
    }
    ASSERT_EQ(entries.size(), 3u);
    const std::vector<std::tuple<std::string, std::string, int>> expected = {
        {"POST", "/auth/anonymous", 200}, {"GET", "/status", 200}, {"GET", "/nowhere", 404}};
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i]["method"], std::get<0>(expected[i]));
        EXPECT_EQ(entries[i]["path"], std::get<1>(expected[i]));
        EXPECT_EQ(entries[i]["status"], std::get<2>(expected[i]));
        EXPECT_GT(entries[i]["bytes"].get<int>(), 0);
        EXPECT_GE(entries[i]["latency_ms"].get<double>(), 0.0);
        EXPECT_TRUE(entries[i]["time"].is_string());
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, JsonLogTest, ::testing::Values(Backend::Sqlite), NameOf);

// The embedded store's own failure: a write that waits past its time for a lock another process holds is
// answered 500 and logged as such, and the server serves on once the lock is gone.
class SqliteLockTest : public ServicesServerTest {
protected:
    void Adjust(ServerConfig& c) override { c.busyMilliseconds = 50; }
};

TEST_P(SqliteLockTest, ALockedDatabaseIsLoggedAsTheCause) {
    const std::string token = SignIn();
    auto other = engine::SqliteDatabase::Open(data / "services.db", engine::SqliteDatabase::Mode::ReadWrite);
    ASSERT_TRUE(other.database);
    ASSERT_TRUE(other.database->Execute("BEGIN IMMEDIATE"));
    const std::string event = R"({"events": [{"name": "padHit", "time": "t", "session": "s"}]})";
    EXPECT_EQ(PostAs(token, "/analytics/events", event)->status, 500);
    ASSERT_TRUE(other.database->Execute("ROLLBACK"));
    EXPECT_EQ(PostAs(token, "/analytics/events", event)->status, 200);
    const std::string errors = servertest::ReadText(data / "error.log");
    EXPECT_NE(errors.find("POST /analytics/events answered 500: cannot store events: database is locked"),
              std::string::npos)
        << errors;
}

INSTANTIATE_TEST_SUITE_P(Stores, SqliteLockTest, ::testing::Values(Backend::Sqlite), NameOf);

}  // namespace
}  // namespace services_server

namespace services_server {
namespace {

// Each limit of the command line lands where the server reads it; a value out of range is refused.
TEST(ServerOptionsTest, LimitsAreReadFromTheCommandLineAndBadValuesRefused) {
    auto parsed = ParseServerOptions({"--data",
                                      "d",
                                      "--database",
                                      "postgresql:///x",
                                      "--trusted-proxy",
                                      "127.0.0.1",
                                      "--trusted-proxy",
                                      "::1",
                                      "--log-format",
                                      "json",
                                      "--keep-days",
                                      "7",
                                      "--keep-megabytes",
                                      "5",
                                      "--quota-window",
                                      "30",
                                      "--signins-per-address",
                                      "2",
                                      "--batches-per-identity",
                                      "3",
                                      "--batches-per-address",
                                      "4",
                                      "--kilobytes-per-identity",
                                      "5",
                                      "--kilobytes-per-address",
                                      "6",
                                      "--max-connections",
                                      "7",
                                      "--max-connections-per-address",
                                      "8",
                                      "--header-timeout",
                                      "9",
                                      "--body-timeout",
                                      "11",
                                      "--threads",
                                      "3"});
    ASSERT_TRUE(parsed.Ok()) << parsed.ErrorText();
    const ServerConfig& c = parsed->config;
    EXPECT_EQ(c.database, "postgresql:///x");
    EXPECT_EQ(c.trustedProxies, (std::vector<std::string>{"127.0.0.1", "::1"}));
    EXPECT_TRUE(c.jsonLog);
    EXPECT_EQ(c.retention.maxAgeSeconds, 7 * 24 * 3600);
    EXPECT_EQ(c.retention.maxBytes, 5 << 20);
    EXPECT_EQ(c.quotas.windowSeconds, 30);
    EXPECT_EQ(c.quotas.signInsPerAddress, 2);
    EXPECT_EQ(c.quotas.batchesPerIdentity, 3);
    EXPECT_EQ(c.quotas.batchesPerAddress, 4);
    EXPECT_EQ(c.quotas.bytesPerIdentity, 5 << 10);
    EXPECT_EQ(c.quotas.bytesPerAddress, 6 << 10);
    EXPECT_EQ(c.http.maxConnections, 7);
    EXPECT_EQ(c.http.maxConnectionsPerAddress, 8);
    EXPECT_EQ(c.http.headerSeconds, 9);
    EXPECT_EQ(c.http.bodySeconds, 11);
    EXPECT_EQ(c.http.threads, 3);

    const std::vector<std::vector<std::string>> refused = {
        {"--data", "d", "--keep-days", "0"},
        {"--data", "d", "--quota-window", "x"},
        {"--data", "d", "--threads"},
        {"--data", "d", "--trusted-proxy", "proxy.example"},
        {"--data", "d", "--log-format", "xml"},
        {"--data", "d", "--max-connections", "-1"},
        {"--data", "d", "--signins-per-address", "1.5"},
        {"--keep-days", "3"},
    };
    for (const auto& args : refused) EXPECT_FALSE(ParseServerOptions(args).Ok()) << args[args.size() - 2];
}

}  // namespace
}  // namespace services_server
