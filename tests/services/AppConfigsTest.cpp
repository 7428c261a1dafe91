// AppConfigs in the running app: the address it asks, what each kind of answer leads to, overlapping
// fetches, no registered instance, and its object surviving a scene change.
#include <atomic>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/base/Log.h"
#include "platform/scene/SceneObject.h"
#include "services/Analytics.h"
#include "services/AppConfigs.h"
#include "tests/services/ServicesAppTest.h"

namespace servicestest {
namespace {

// Adds to the shared fixture a start that hands back the live instance, and a count of error lines
// by how they begin.
class AppConfigsTest : public ServicesAppTest {
protected:
    // Starts the app with the services at `base` and the instance's appID set.
    AppConfigs& StartWith(const std::string& base, const std::string& appID = "abc") {
        // A test may call this more than once: StartApp replaces the running app, so a reference
        // returned earlier is dead after the next call.
        StartApp(base);
        Step();
        AppConfigs* configs = AppConfigs::Instance();
        EXPECT_NE(configs, nullptr);
        configs->appID = appID;
        return *configs;
    }
    int ErrorLines(const engine::LogCapture& log, const std::string& prefix) {
        int n = 0;
        // Searching backwards from index 0 can match at index 0 alone, so this is a "starts with"
        // test and a prefix later in the line does not count.
        for (const auto& line : log.Lines())
            if (line.level == engine::LogLevel::Error && line.text.rfind(prefix, 0) == 0) ++n;
        return n;
    }
};

// Puts the text where the server's /configs/<name> address finds it. The temporary stream is
// closed at the end of its statement, so the document is complete on disk before a fetch can ask
// for it.
void WriteDocument(const std::filesystem::path& data, const std::string& name, const std::string& text) {
    std::filesystem::create_directories(data / "configs");
    std::ofstream(data / "configs" / (name + ".json"), std::ios::binary) << text;
}

TEST_F(AppConfigsTest, TheDocumentIsAskedAtTheBaseWithTheAppIdAfterConfigs) {
    WriteDocument(Server().Data(), "abc", R"({"feature": "on"})");
    // The base is given without and with a closing slash; both must lead to one address with a
    // single slash before "configs".
    for (const std::string& base : {Server().BaseAddress(), Server().BaseAddress() + "/"}) {
        SCOPED_TRACE(base);
        AppConfigs& configs = StartWith(base);
        EXPECT_EQ(configs.Address(), Server().BaseAddress() + "/configs/abc");
        std::vector<std::string> seen;
        AppConfigs::FetchConfigs([&](const engine::Json& doc) { seen.push_back(doc.value("feature", "")); });
        ASSERT_TRUE(StepUntil([&] { return !seen.empty(); }));
        EXPECT_EQ(seen, std::vector<std::string>{"on"});
    }
    // One request from each of the two starts: the server outlives both apps and goes on counting.
    EXPECT_EQ(Server().Requests("GET", "/configs/abc"), 2);
}

TEST_F(AppConfigsTest, WithoutAnOverrideTheSceneAddressIsAskedAsItIs) {
    StartApp("");
    Step();
    AppConfigs* configs = AppConfigs::Instance();
    ASSERT_NE(configs, nullptr);
    configs->appID = "abc";
    EXPECT_EQ(configs->Address(), configs->apiEndPoint + "abc");
    // The scene's own address is swapped for the loopback server before anything is fetched. The
    // closing slash matters, because the appID is appended directly: ".../configs/" and "abc" give
    // ".../configs/abc".
    configs->apiEndPoint = Server().BaseAddress() + "/configs/";
    WriteDocument(Server().Data(), "abc", "{}");
    int calls = 0;
    configs->_FetchConfigs([&](const engine::Json&) { ++calls; });
    ASSERT_TRUE(StepUntil([&] { return calls == 1; }));
}

TEST_F(AppConfigsTest, FailuresNeverReachTheCallback) {
    WriteDocument(Server().Data(), "array", "[1, 2]");
    WriteDocument(Server().Data(), "broken", "{\"a\": ");
    // The body is a proper JSON object, so the status alone has to keep it from the callback.
    cloudtest::FixedAnswerServer failing(500, R"({"error": "down"})");
    struct Case {
        std::string what, base, appID;
        int errorLines;  // "Error: " lines
        bool parseError;
    };
    // An empty base stands for the reference server, whose address cannot be listed here because
    // SetUp makes a new server for each case.
    const std::vector<Case> cases = {
        {"an error status", failing.BaseAddress(), "abc", 1, false},
        {"no document", "", "missing", 1, false},
        {"refused connection", cloudtest::ClosedAddress(), "abc", 0, false},
        {"not an object", "", "array", 0, true},
        {"not JSON", "", "broken", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Runs the fixture again so that a case starts with a new app, server and folder; the
        // documents have to be written again for the same reason.
        TearDown();
        SetUp();
        WriteDocument(Server().Data(), "array", "[1, 2]");
        WriteDocument(Server().Data(), "broken", "{\"a\": ");
        AppConfigs& configs = StartWith(c.base.empty() ? Server().BaseAddress() : c.base, c.appID);
        // The analytics start has had its say in the log before the fetch begins.
        ASSERT_TRUE(StepUntilStartUpSettled());
        engine::LogCapture log;
        int calls = 0;
        configs._FetchConfigs([&](const engine::Json&) { ++calls; });
        // No callback will come to wait for, so the wait is for the component's routines to end;
        // the five frames after it would let a late call show.
        ASSERT_TRUE(StepUntilDone(&configs));
        StepFrames(5);
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(ErrorLines(log, "Error: "), c.errorLines);
        EXPECT_EQ(log.Contains("not a JSON object", engine::LogLevel::Error), c.parseError);
        // A refused connection has to pass in silence at every log level. The message is evaluated
        // on failure alone, so front() is not reached with an empty log.
        if (c.errorLines == 0 && !c.parseError) {
            EXPECT_TRUE(log.Lines().empty()) << log.Lines().front().text;
        }
    }
}

TEST_F(AppConfigsTest, OverlappingFetchesEachCallTheirOwnCallbackOnce) {
    WriteDocument(Server().Data(), "abc", R"({"n": 1})");
    AppConfigs& configs = StartWith(Server().BaseAddress());
    int first = 0, second = 0;
    // No frame is stepped between the two calls, one static and one on the instance, so the second
    // starts while the first is still open.
    AppConfigs::FetchConfigs([&](const engine::Json&) { ++first; });
    configs._FetchConfigs([&](const engine::Json&) { ++second; });
    // A sum of 2 could also be one callback called twice, hence the separate counts below, after
    // ten frames in which an extra call could arrive.
    ASSERT_TRUE(StepUntil([&] { return first + second == 2; }));
    StepFrames(10);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

TEST_F(AppConfigsTest, TheInstanceSurvivesASceneChangeAndAFetchNeedsOne) {
    EXPECT_EQ(AppConfigs::Instance(), nullptr);
    EXPECT_THROW(AppConfigs::FetchConfigs([](const engine::Json&) {}), std::logic_error);

    StartApp(Server().BaseAddress());
    Step();
    AppConfigs* first = AppConfigs::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->Object().KeptAcrossLoads());
    // Loading the main scene again brings a second component of this type; comparing the pointers
    // shows that the kept object is still the registered one.
    ASSERT_TRUE(App().LoadScene("Scenes/Main.json"));
    Step();
    EXPECT_EQ(AppConfigs::Instance(), first) << "a second component does not replace the first";
}

}  // namespace
}  // namespace servicestest
