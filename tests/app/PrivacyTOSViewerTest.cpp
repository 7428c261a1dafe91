// The policy viewer on the real main scene against the reference services server on loopback: the
// loading indicator, the document's text in one line at the scaled font size, what each result logs, a
// fresh download at each opening, results that arrive for a closed or superseded opening dropped, and
// hostile documents (megabytes, every script, ill-formed UTF-8) shown as plain text without harm.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "PolicyServer.h"
#include "PrivacyTOSTestSupport.h"
#include "apptools/privacytos/PrivacyTOSPanelL.h"
#include "apptools/privacytos/PrivacyTOSVIewer.h"
#include "platform/backend/sdl/HeadlessBackend.h"
#include "platform/base/Log.h"
#include "platform/cloud/CloudServices.h"
#include "platform/runtime/SceneDump.h"
#include "platform/time/RoutineScheduler.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextLabel.h"
#include "tests/support/ScratchFolder.h"

using apptest::kViewerL;
using apptest::kViewerP;

namespace {

const std::string kContainer = "/box/panelContent/container";

class ViewerTest : public apptest::PrivacyTest {
protected:
    // One server for the suite: stopping it waits out the app's kept-alive connections.
    static void SetUpTestSuite() {
        auto data = testsupport::ScratchRoot("app") / "ViewerTest.server";
        std::filesystem::remove_all(data);
        server = std::make_unique<apptest::PolicyServer>(data);
    }
    static void TearDownTestSuite() { server.reset(); }

    std::string ViewerPath() { return App().ScreenSize().w > App().ScreenSize().h ? kViewerL : kViewerP; }
    engine::SceneObject& Container() { return *Object(ViewerPath() + kContainer); }
    // The names of the content items, in order.
    std::vector<std::string> Items() {
        std::vector<std::string> names;
        for (int i = 0; i < Container().ChildCount(); ++i) names.push_back(Container().Child(i)->Name());
        return names;
    }
    engine::TextLabel* Line() {
        engine::SceneObject* line = Container().FindChild("textLine");
        return line ? line->GetComponent<engine::TextLabel>() : nullptr;
    }
    // Steps frames until the condition holds; the bound only keeps a broken build from hanging.
    bool StepUntil(const std::function<bool()>& condition) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > giveUp) return false;
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // Steps until every download started so far has ended, whatever became of it.
    void StepUntilIdle() {
        ASSERT_TRUE(StepUntil([&] { return App().Routines().RunningCount() <= routinesBefore; }));
    }
    void Open(const std::string& url) {
        routinesBefore = App().Routines().RunningCount();
        PrivacyTOS::ShowPrivacyTOSViewer(url);
    }

    static inline std::unique_ptr<apptest::PolicyServer> server;
    std::size_t routinesBefore = 0;
};

TEST_F(ViewerTest, TheDocumentReplacesTheIndicatorAtTheScaledFontSize) {
    struct Case {
        engine::Size screen;
        float fontSize;  // the template gives 25
    };
    for (const Case& c : {Case{{800, 450}, 37}, Case{{450, 800}, 50}, Case{{600, 600}, 50}}) {
        SCOPED_TRACE(std::to_string(c.screen.w) + "x" + std::to_string(c.screen.h));
        Start(c.screen);
        engine::LogCapture log;
        Open(server->Url("privacy-policy.txt"));
        ASSERT_TRUE(StepUntil([&] { return Line() != nullptr; }));
        EXPECT_EQ(Items(), (std::vector<std::string>{"textLine"})) << "the indicator is gone";
        EXPECT_NE(Line()->text.find("Pulvano Privacy Policy"), std::string::npos);
        EXPECT_FLOAT_EQ(Line()->fontSize, c.fontSize);
        for (const auto& line : log.Lines()) EXPECT_NE(line.level, engine::LogLevel::Error) << line.text;
        app.reset();
    }
}

TEST_F(ViewerTest, WhileTheDocumentLoadsTheIndicatorShows) {
    apptest::CannedServer slow(200, "at last", true);
    Start();
    Open(slow.Url());
    for (int i = 0; i < 3; ++i) Step();
    EXPECT_EQ(Items(), (std::vector<std::string>{"loading"}));
    EXPECT_TRUE(Object(kViewerL + "/box/closeButton")->ActiveSelf());
    slow.Release();
    ASSERT_TRUE(StepUntil([&] { return Line() != nullptr; }));
    EXPECT_EQ(Items(), (std::vector<std::string>{"textLine"})) << "the indicator is gone";
    EXPECT_EQ(Line()->text, "at last");
}

TEST_F(ViewerTest, TheScenesRelativeAddressesAreServedByTheServices) {
    servicesUrl = server->Base();
    Start();
    Object(apptest::kLandscape)->GetComponent<PrivacyTOSPanelL>()->ShowPrivacyViewer();
    routinesBefore = 0;
    ASSERT_TRUE(StepUntil([&] { return Line() != nullptr; }));
    EXPECT_EQ(Tos().rtfPrivacyLink.find("://"), std::string::npos) << "the scene names a path";
    EXPECT_NE(Line()->text.find("Pulvano Privacy Policy"), std::string::npos);
    Object(kViewerL)->GetComponent<PrivacyTOSVIewer>()->_Close();
    Object(apptest::kLandscape)->GetComponent<PrivacyTOSPanelL>()->ShowTOS();
    ASSERT_TRUE(StepUntil([&] { return Line() != nullptr; }));
    EXPECT_NE(Line()->text.find("Pulvano Terms of Service"), std::string::npos);
}

// Without a services address the scene's paths stay paths, and a host named without a scheme is no web
// address either: neither is guessed into a request, so nothing is fetched or shown, and like any other
// connection error nothing is logged.
TEST_F(ViewerTest, AnAddressThatIsNotAbsoluteFetchesNothing) {
    const std::string base = server->Base();
    const std::string hostWithoutScheme = base.substr(base.find("://") + 3) + "/policies/privacy-policy.txt";
    Start();
    ASSERT_EQ(engine::CloudServices::Current().BaseAddress(), "");
    for (const std::string& url : {Tos().rtfPrivacyLink, hostWithoutScheme}) {
        SCOPED_TRACE(url);
        engine::LogCapture log;
        Open(url);
        StepUntilIdle();
        for (int i = 0; i < 10; ++i) Step();
        EXPECT_EQ(Items(), (std::vector<std::string>{"loading"}));
        EXPECT_TRUE(log.Lines().empty()) << log.Lines().front().text;
        Object(kViewerL)->GetComponent<PrivacyTOSVIewer>()->_Close();
    }
}

TEST_F(ViewerTest, TheLongTextScrolls) {
    Start({800, 450});
    Open(server->Url("terms-of-service.txt"));
    ASSERT_TRUE(StepUntil([&] { return Line() != nullptr; }));
    Step();
    auto* scroll = Object(kViewerL + "/box/panelContent")->GetComponent<engine::ScrollView>();
    const float top = Line()->Object().ScreenRect().y;
    EXPECT_GT(Line()->Object().ScreenRect().h, Object(kViewerL + "/box/panelContent")->ScreenRect().h * 2)
        << "the whole document is one tall line of wrapped text";
    scroll->SetNormalizedPosition({0, 1});
    Step();
    EXPECT_LT(Line()->Object().ScreenRect().y, top - 100);
}

TEST_F(ViewerTest, AnEmptyDocumentShowsAnEmptyLineAndNoIndicator) {
    server->Put("empty.txt", "");
    Start();
    Open(server->Url("empty.txt"));
    ASSERT_TRUE(StepUntil([&] { return Line() != nullptr; }));
    EXPECT_EQ(Items(), (std::vector<std::string>{"textLine"}));
    EXPECT_EQ(Line()->text, "");
}

TEST_F(ViewerTest, AnErrorStatusLogsTheBodyAndLeavesTheIndicator) {
    Start();
    engine::LogCapture log;
    Open(server->Url("no-such-document.txt"));
    StepUntilIdle();
    EXPECT_EQ(Items(), (std::vector<std::string>{"loading"}));
    EXPECT_TRUE(log.Contains("no such document", engine::LogLevel::Error)) << "the server's body is logged";
}

TEST_F(ViewerTest, AHostileErrorPageIsLoggedCutAndEscaped) {
    std::string page = "<h1>oops</h1>\nforged: line\x1b[31m";
    page += std::string(100000, 'x');
    apptest::CannedServer hostile(500, page);
    Start();
    engine::LogCapture log;
    Open(hostile.Url());
    StepUntilIdle();
    std::vector<std::string> errors;
    for (const auto& line : log.Lines())
        if (line.level == engine::LogLevel::Error) errors.push_back(line.text);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("<h1>oops</h1>\\nforged: line\\x1B[31m"), std::string::npos) << errors[0];
    EXPECT_LT(errors[0].size(), 4096u + 100);
    EXPECT_EQ(Items(), (std::vector<std::string>{"loading"}));
}

TEST_F(ViewerTest, AnUnreachableServerLogsNothingAndLeavesTheIndicator) {
    Start();
    engine::LogCapture log;
    Open("http://127.0.0.1:" + std::to_string(apptest::ClosedLoopbackPort()) +
         "/policies/privacy-policy.txt");
    StepUntilIdle();
    EXPECT_EQ(Items(), (std::vector<std::string>{"loading"}));
    for (const auto& line : log.Lines()) EXPECT_NE(line.level, engine::LogLevel::Error) << line.text;
}

TEST_F(ViewerTest, ClosingRemovesTheContentAndReopeningDownloadsAfresh) {
    server->Put("changing.txt", "first version");
    Start();
    Open(server->Url("changing.txt"));
    ASSERT_TRUE(StepUntil([&] { return Line() != nullptr; }));
    EXPECT_EQ(Line()->text, "first version");
    Object(kViewerL)->GetComponent<PrivacyTOSVIewer>()->_Close();
    Step();
    EXPECT_FALSE(Object(kViewerL)->ActiveSelf());
    EXPECT_TRUE(Items().empty());

    // The same document again, changed meanwhile (here served by a server that answers when told).
    apptest::CannedServer changed(200, "second version", true);
    Object(kViewerL)->GetComponent<PrivacyTOSVIewer>()->HideCloseButton();
    Open(changed.Url());
    EXPECT_EQ(Items(), (std::vector<std::string>{"loading"})) << "a fresh indicator";
    EXPECT_TRUE(Object(kViewerL + "/box/closeButton")->ActiveSelf())
        << "the next show shows the close button again";
    changed.Release();
    ASSERT_TRUE(StepUntil([&] { return Line() != nullptr; }));
    EXPECT_EQ(Line()->text, "second version");
}

TEST_F(ViewerTest, ADownloadForAClosedOrSupersededOpeningIsDropped) {
    server->Put("b.txt", "document B");
    Start();
    auto& viewer = *Object(kViewerL)->GetComponent<PrivacyTOSVIewer>();

    // Closed before the answer came: nothing is added to the closed viewer.
    {
        apptest::CannedServer a(200, "document A", true);
        Open(a.Url());
        viewer._Close();
        a.Release();
        StepUntilIdle();
        EXPECT_TRUE(Items().empty());
        EXPECT_FALSE(Object(kViewerL)->ActiveSelf());
    }

    // Another document opened before the first one's answer: only the second is shown, although the
    // first answer arrives last.
    apptest::CannedServer a(200, "document A", true);
    Open(a.Url());
    PrivacyTOS::ShowPrivacyTOSViewer(server->Url("b.txt"));
    ASSERT_TRUE(StepUntil([&] { return Line() != nullptr; }));
    a.Release();
    StepUntilIdle();
    EXPECT_EQ(Items(), (std::vector<std::string>{"textLine"}));
    EXPECT_EQ(Line()->text, "document B");
}

TEST_F(ViewerTest, AViewerDestroyedWhileItDownloadsIsNeverTouched) {
    apptest::CannedServer slow(200, "too late", true);
    Start();
    Open(slow.Url());
    Step();
    // The whole toolkit goes, the controller that refers to the viewer with it.
    Object(apptest::kToolkit)->Destroy();
    Step();
    EXPECT_LE(App().Routines().RunningCount(), routinesBefore) << "the download ended with its viewer";
    slow.Release();
    // Under the sanitizers a late touch of the freed viewer would fail here.
    for (int i = 0; i < 30; ++i) {
        Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(App().GetScene().FindPath(kViewerL), nullptr);
    EXPECT_EQ(PrivacyTOS::Instance, nullptr);
}

TEST_F(ViewerTest, HostileDocumentsAreShownAsPlainText) {
    // Several megabytes of every script, markup that must stay text, and ill-formed UTF-8 among it.
    std::string body = "<b>not bold</b> <img src=\"http://127.0.0.1:1/x.png\"> {\\rtf1 \\b not rtf}\n";
    const std::string scripts =
        "English, Ελληνικά, Русский, עברית, العربية, हिन्दी, ไทย, 日本語, 中文, 한국어, ქართული, "
        "🥁🎶 ";
    const std::string broken = "bad: \xff\xfe \xc3 \xe2\x82 \xed\xa0\x80 \xf4\x90\x80\x80 end\n";
    while (body.size() < 5 * 1024 * 1024) body += scripts + broken + std::string(300, 'w') + "\n";
    server->Put("hostile.txt", body);
    Start();
    engine::LogCapture log;
    Open(server->Url("hostile.txt"));
    ASSERT_TRUE(StepUntil([&] { return Line() != nullptr; }));
    EXPECT_EQ(Line()->text, body) << "the label holds the text as received";
    // It is drawn (only the part on screen) and scrolls to its end without harm.
    for (float at : {0.f, 0.5f, 1.f}) {
        Object(kViewerL + "/box/panelContent")
            ->GetComponent<engine::ScrollView>()
            ->SetNormalizedPosition({0, at});
        Step();
        static_cast<engine::HeadlessBackend&>(App().GetBackend()).WaitForFrame();
    }
    EXPECT_FALSE(log.Contains("cannot be drawn"));
    const std::string dump = engine::SceneDumpJson(App().GetScene(), App().ScreenSize());
    EXPECT_NE(dump.find("bad: \xEF\xBF\xBD"), std::string::npos)
        << "the dump shows U+FFFD for ill-formed UTF-8";
    EXPECT_FALSE(log.Contains("127.0.0.1:1")) << "nothing in the text is fetched";
}

}  // namespace
