// The remote version check in the running app against the reference server: the comparison in the
// user's number format, the "Update required" popup and its quitting "OK", the origins that are only
// logged, no internet, an identity already held, and a failed sign-in that fetches nothing.
#include <httplib.h>

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "apptools/platformhelper/PlatformHelper.h"
#include "apptools/popup/Vantix.h"
#include "apptools/popup/VantixStd.h"
#include "platform/base/Log.h"
#include "platform/base/NumberFormat.h"
#include "platform/cloud/CloudServices.h"
#include "platform/ui/TextLabel.h"
#include "services/RemoteConfig.h"
#include "tests/services/ServicesAppTest.h"
#include "tests/support/HttpLoopback.h"

namespace servicestest {
namespace {

const engine::NumberFormat fullStop{".", ","};
const engine::NumberFormat decimalComma{",", "."};

class RemoteConfigTest : public ServicesAppTest {
protected:
    void SetUp() override {
        ServicesAppTest::SetUp();
        engine::SetNumberFormatForTesting(fullStop);
        // The recommendation has been acknowledged, so any dialog is the version check's.
        StoreInts({{"ShowearphonesMSG", 0}});
    }
    void TearDown() override {
        ServicesAppTest::TearDown();
        engine::SetNumberFormatForTesting(std::nullopt);
    }

    // Starts the app with the given installed version and runs it until the first fetch has ended and
    // every handler has heard of it.
    void RunUntilFetched(const std::string& services, const std::string& localVersion) {
        StartApp(services);
        ASSERT_NE(PlatformHelper::Instance, nullptr);
        PlatformHelper::Instance->googleVersion = localVersion;
        // The fetch may even have ended while the app started, when every answer came at once.
        ASSERT_TRUE(StepUntil([&] { return App().Cloud()->RemoteConfig().FetchesCompleted() > 0; }));
        Step();
    }

    VantixStd* UpdateDialog() {
        for (engine::Component* c : App().GetScene().ActiveComponents())
            if (auto* dialog = dynamic_cast<VantixStd*>(c);
                dialog && dialog->textTitle && dialog->textTitle->text == "Update required")
                return dialog;
        return nullptr;
    }
};

TEST_F(RemoteConfigTest, AnOlderInstalledVersionAsksForAnUpdateWhoseOkQuits) {
    Server().SetRemoteValues(R"({"AppVersion": "1.1"})");
    RunUntilFetched(Server().BaseAddress(), "1.0");
    VantixStd* dialog = UpdateDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->textMessage->text, "Update to latest version from the App Store");
    EXPECT_EQ(dialog->NoOfCustomButtons(), 1);
    EXPECT_FALSE(App().QuitRequested());
    dialog->Button1Click();
    StepFrames(2);
    EXPECT_TRUE(App().QuitRequested());
}

TEST_F(RemoteConfigTest, VersionsCompareAsDecimalNumbersInTheUsersFormat) {
    struct Case {
        std::string local, remoteValues;
        bool popup;
        engine::NumberFormat format = fullStop;
        bool handlerError = false;
    };
    const std::vector<Case> cases = {
        {"1.0", R"({"AppVersion": "1.1"})", true},
        {"1.1", R"({"AppVersion": "1.1"})", false},
        {"1.2", R"({"AppVersion": "1.1"})", false},
        {"1.10", R"({"AppVersion": "1.9"})", true},                 // 1.10 reads as 1.1
        {"1.10", R"({"AppVersion": "1.9"})", false, decimalComma},  // 110 against 19
        {"1,0", R"({"AppVersion": "1,5"})", true, decimalComma},
        {"1.0", R"({})", false, fullStop, true},  // absent: "" does not parse
        {"1.0", R"({"AppVersion": "1.2.3"})", false, fullStop, true},
        {"", R"({"AppVersion": "1.1"})", false, fullStop, true},  // no installed version
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.local + " against " + c.remoteValues + " with decimal '" + c.format.decimalSeparator +
                     "'");
        TearDown();
        SetUp();
        engine::SetNumberFormatForTesting(c.format);
        Server().SetRemoteValues(c.remoteValues);
        engine::LogCapture log;
        RunUntilFetched(Server().BaseAddress(), c.local);
        EXPECT_EQ(UpdateDialog() != nullptr, c.popup);
        EXPECT_EQ(log.Contains("Unhandled error in a remote configuration handler: RemoteConfig:",
                               engine::LogLevel::Error),
                  c.handlerError);
        StepFrames(5);
        EXPECT_FALSE(App().QuitRequested()) << "the app goes on";
    }
}

TEST_F(RemoteConfigTest, CachedValuesAreOnlyLoggedEvenWhenHigher) {
    Server().SetRemoteValues(R"({"AppVersion": "9.0"})");
    RunUntilFetched(Server().BaseAddress(), "9.0");
    EXPECT_EQ(UpdateDialog(), nullptr);
    StopApp();

    engine::LogCapture log;
    RunUntilFetched(cloudtest::ClosedAddress(), "1.0");
    EXPECT_TRUE(log.Contains("No settings loaded this session; using cached values from a previous session.",
                             engine::LogLevel::Info));
    EXPECT_FALSE(log.Contains("using default values"));
    EXPECT_EQ(App().Cloud()->RemoteConfig().GetString("AppVersion", ""), "9.0");
    EXPECT_EQ(UpdateDialog(), nullptr);
}

TEST_F(RemoteConfigTest, WithoutInternetNothingIsSignedInYetTheFetchIsRequested) {
    engine::LogCapture log;
    RunUntilFetched(cloudtest::ClosedAddress(), "1.0");
    EXPECT_TRUE(
        log.Contains("No settings loaded this session; using default values.", engine::LogLevel::Info));
    EXPECT_FALSE(App().Cloud()->Authentication().IsSignedIn());
    EXPECT_FALSE(std::filesystem::exists(App().Cloud()->Authentication().IdentityFile()));
    // The analytics start runs beside the version check and may fail after the fetch has ended.
    ASSERT_TRUE(StepUntilStartUpSettled());
    // The only initialisation attempted is the analytics start's own; the version check asked for none.
    int initialisationErrors = 0;
    for (const auto& line : log.Lines())
        if (line.text.find("services initialisation failed") != std::string::npos) ++initialisationErrors;
    EXPECT_EQ(initialisationErrors, 1);
}

TEST_F(RemoteConfigTest, AnIdentityAlreadyHeldIsNotSignedInAgain) {
    Server().SetRemoteValues(R"({"AppVersion": "1.0"})");
    RunUntilFetched(Server().BaseAddress(), "1.0");
    StepUntil([&] { return App().Cloud()->Analytics().Queued() == 0; });
    StopApp();
    EXPECT_EQ(Server().Requests("POST", "/auth/anonymous"), 1);

    RunUntilFetched(Server().BaseAddress(), "1.0");
    EXPECT_EQ(Server().Requests("POST", "/remote-config/fetch"), 2);
    EXPECT_EQ(Server().Requests("POST", "/auth/anonymous"), 1);
    EXPECT_EQ(Server().Identities(), 1);
}

// The services lost every identity between two runs: the next run is refused with the one it holds,
// signs in anew and still asks for the update.
TEST_F(RemoteConfigTest, AfterTheServicesForgetTheDeviceTheUpdateIsStillAskedFor) {
    Server().SetRemoteValues(R"({"AppVersion": "1.1"})");
    RunUntilFetched(Server().BaseAddress(), "1.0");
    ASSERT_NE(UpdateDialog(), nullptr);
    ASSERT_TRUE(StepUntil([&] { return App().Cloud()->Analytics().Queued() == 0; }));
    StopApp();

    server = std::make_unique<cloudtest::ReferenceServer>(Scratch() / "server data after a reset");
    Server().SetRemoteValues(R"({"AppVersion": "1.1"})");
    RunUntilFetched(Server().BaseAddress(), "1.0");
    EXPECT_NE(UpdateDialog(), nullptr);
    EXPECT_EQ(Server().Identities(), 1);
    ASSERT_TRUE(StepUntil([&] { return App().Cloud()->Analytics().Queued() == 0; }));
    EXPECT_EQ(Server().Events("runStarted"), 1);
}

// Services that answer their status as ready and refuse everything else.
class RefusingServices {
public:
    RefusingServices() {
        http.Get("/status", [this](const httplib::Request& req, httplib::Response& res) {
            Count(req);
            res.set_content(R"({"status": "ok", "protocol": 1})", "application/json");
        });
        http.Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
            Count(req);
            res.status = 500;
        });
        http.set_keep_alive_timeout(1);
        port = testsupport::ServeOnLoopback(http, thread);
    }
    ~RefusingServices() {
        http.stop();
        thread.join();
    }
    std::string BaseAddress() const { return "http://127.0.0.1:" + std::to_string(port); }
    int Requests(const std::string& path) {
        std::lock_guard lock(mutex);
        return asked[path];
    }

private:
    void Count(const httplib::Request& req) {
        std::lock_guard lock(mutex);
        ++asked[req.path];
    }
    httplib::Server http;
    std::thread thread;
    int port = 0;
    std::mutex mutex;
    std::map<std::string, int> asked;
};

TEST_F(RemoteConfigTest, AFailedSignInSubscribesNothingAndFetchesNothing) {
    RefusingServices services;
    engine::LogCapture log;
    StartApp(services.BaseAddress());
    RemoteConfig* check = FindComponent<RemoteConfig>(App());
    ASSERT_NE(check, nullptr);
    ASSERT_TRUE(StepUntilDone(check));
    StepFrames(10);
    EXPECT_GE(services.Requests("/auth/anonymous"), 1);
    EXPECT_EQ(services.Requests("/remote-config/fetch"), 0);
    EXPECT_EQ(App().Cloud()->RemoteConfig().FetchesRunning(), 0);
    EXPECT_TRUE(log.Contains("Unhandled error in a timed routine: anonymous sign-in failed",
                             engine::LogLevel::Error));
    EXPECT_FALSE(log.Contains("No settings loaded this session"));
}

}  // namespace
}  // namespace servicestest
