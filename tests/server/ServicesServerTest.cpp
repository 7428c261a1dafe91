// The reference services server: each endpoint's answers, tokens kept only as digests, the publisher's
// files read afresh, and malformed requests refused with 4xx while the server keeps serving.
#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/json/JsonReader.h"
#include "platform/settings/SqliteDatabase.h"
#include "server/ServicesServer.h"
#include "tests/support/ScratchFolder.h"

namespace services_server {
namespace {

namespace fs = std::filesystem;
using engine::Json;

fs::path FreshFolder(const std::string& name) {
    return testsupport::FreshScratchFolder("server", name);
}

void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

int64_t Count(const fs::path& db, const std::string& table) {
    auto opened = engine::SqliteDatabase::Open(db, engine::SqliteDatabase::Mode::ReadWrite);
    auto query = opened.database->Prepare("SELECT count(*) FROM " + table);
    EXPECT_EQ(query->Next(), engine::SqliteStatement::Step::Row);
    return query->IntegerAt(0);
}

class ServicesServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        data = FreshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        auto created = ServicesServer::Create(data);
        ASSERT_TRUE(created.Ok()) << created.ErrorText();
        server = std::move(created.Value());
        auto port = server->Bind("127.0.0.1", 0);
        ASSERT_TRUE(port.Ok());
        thread = std::thread([this] { server->Serve(); });
        server->WaitUntilServing();
        client = std::make_unique<httplib::Client>("127.0.0.1", port.Value());
    }
    void TearDown() override {
        server->Stop();
        thread.join();
    }

    Json JsonOf(const httplib::Result& res) {
        auto parsed = engine::ParseJsonObject(res ? res->body : "");
        EXPECT_TRUE(parsed.Ok()) << (res ? res->body : "no answer");
        return parsed.Ok() ? parsed.Value() : Json::object();
    }

    std::string SignIn() {
        auto res = client->Post("/auth/anonymous", "{}", "application/json");
        EXPECT_EQ(res ? res->status : 0, 200);
        return JsonOf(res).value("token", "");
    }

    httplib::Result PostAs(const std::string& token, const std::string& path, const std::string& body) {
        return client->Post(path, {{"Authorization", "Bearer " + token}}, body, "application/json");
    }

    bool StillServing() {
        auto res = client->Get("/status");
        return res && res->status == 200;
    }

    fs::path data;
    std::unique_ptr<ServicesServer> server;
    std::thread thread;
    std::unique_ptr<httplib::Client> client;
};

TEST_F(ServicesServerTest, StatusSaysTheServicesAreReady) {
    auto res = client->Get("/status");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    Json status = JsonOf(res);
    EXPECT_EQ(status["status"], "ok");
    EXPECT_EQ(status["protocol"], 1);
}

TEST_F(ServicesServerTest, SignInIssuesIdentitiesAndStoresOnlyTheirDigests) {
    const std::string first = SignIn(), second = SignIn();
    EXPECT_EQ(first.size(), 64u);
    EXPECT_NE(first, second);
    EXPECT_EQ(Count(data / "services.db", "identities"), 2);
    std::ifstream db(data / "services.db", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(db)), std::istreambuf_iterator<char>());
    std::ifstream wal(data / "services.db-wal", std::ios::binary);
    const std::string walBytes((std::istreambuf_iterator<char>(wal)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.find(first), std::string::npos);
    EXPECT_EQ(walBytes.find(first), std::string::npos);
}

TEST_F(ServicesServerTest, RemoteValuesAreReadAfreshForEachSignedInFetch) {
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

TEST_F(ServicesServerTest, EventsFromASignedInPlayerAreStored) {
    const std::string token = SignIn();
    auto res = PostAs(token, "/analytics/events",
                      R"({"events": [{"name": "runStarted", "time": "2026-12-24T03:10:00Z", "session": "s1",
                          "params": {"platform": "linux", "n": 2, "first": true}},
                         {"name": "kitChosen", "time": "2026-12-24T03:10:01Z", "session": "s1"}]})");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(JsonOf(res)["accepted"], 2);
    EXPECT_EQ(Count(data / "services.db", "events"), 2);

    // A batch sent again with the same ids (its answer was lost) is stored once; new ids are stored.
    const std::string withIds = R"({"events": [{"id": "e1", "name": "a", "time": "t", "session": "s"},
                                               {"id": "e2", "name": "a", "time": "t", "session": "s"}]})";
    EXPECT_EQ(JsonOf(PostAs(token, "/analytics/events", withIds))["stored"], 2);
    Json again = JsonOf(PostAs(token, "/analytics/events", withIds));
    EXPECT_EQ(again["accepted"], 2);
    EXPECT_EQ(again["stored"], 0);
    EXPECT_EQ(Count(data / "services.db", "events"), 4);
    // Ids belong to their player: another player's e1 is an event of its own.
    EXPECT_EQ(JsonOf(PostAs(SignIn(), "/analytics/events", withIds))["stored"], 2);
}

// Every malformed or unauthorised request is refused with its 4xx, stores nothing, and the server goes on.
TEST_F(ServicesServerTest, MalformedRequestsAreRefusedAndTheServerKeepsServing) {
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
    EXPECT_EQ(Count(data / "services.db", "events"), 0);
    EXPECT_EQ(Count(data / "services.db", "identities"), 1);
}

TEST_F(ServicesServerTest, DocumentsAreServedByPlainNameOnly) {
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

}  // namespace
}  // namespace services_server
