// The store identity of the build: the version string of each store platform, the registered helper
// (the first one created; none after it is destroyed, never a dangling one) and the rating page that
// each store's link opens.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <optional>
#include <string>

#include "AppTestSupport.h"
#include "apptools/platformhelper/PlatformHelper.h"
#include "platform/backend/sdl/SdlBackends.h"
#include "platform/base/Log.h"

using Platform = PlatformHelper::Platform;

namespace {

// Every version field holds a text of its own, so a wrong pick shows in the result.
const char* const kHelperFields = R"(
    "googleVersion": "1.1", "amazonVersion": "1.2", "tvosVersion": "1.3", "iosVersion": "1.4",
    "windowsVersion": "1.5", "macVersion": "1.6",
    "googlePackageId": "com.example.pulvano", "amazonPackageId": "com.example.pulvano.amazon",
    "iosBundleId": "com.example.pulvano.ios", "iosAppStoreId": "1234567890",
    "windowsProductId": "9EXAMPLE0000")";

// Tests write a small scene of their own into the scratch directory instead of loading the main
// one, so each decides which helpers exist and what their fields hold.
class PlatformHelperTest : public apptest::AppTest {
protected:
    // The base class goes first because it takes the scene down; only then must the static pointer
    // be null. The check runs after every test of this fixture and of those derived from it, so a
    // pointer left behind shows in the test that left it.
    void TearDown() override {
        AppTest::TearDown();
        EXPECT_EQ(PlatformHelper::Instance, nullptr) << "the helper unregisters as its scene goes";
    }

    // A scene with a helper for `platform` (a name, or a number as written in the scene), with `extra`
    // fields overriding the common ones, and, when `second` is set, a second helper after it.
    void StartWith(const std::string& platform, const std::string& extra = "", const std::string& second = "",
                   bool secondActive = true) {
        auto scene = Scratch() / "Helpers.json";
        std::ofstream out(scene);
        // The platform is inserted as it stands, so a name must bring its own JSON quotes
        // ("\"IOS\"") while a number is written bare. The extra fields follow the common ones, so
        // an override repeats a key within the same object and relies on the later value being the
        // one read.
        out << R"({"objects": [{"name": "EventSystem", "components": [{"type": "EventSystem"}]},
              {"name": "First", "components": [{"type": "PlatformHelper", "platform": )"
            << platform << "," << kHelperFields << (extra.empty() ? "" : ", " + extra) << "}]}";
        // The second helper differs from the first in its googleVersion, 9.9 instead of 1.1, so a
        // version read from it can be recognised. It is written after the first because the order
        // of creation decides which one registers.
        if (!second.empty())
            out << R"(, {"name": "Second", "active": )" << (secondActive ? "true" : "false")
                << R"(, "components": [{"type": "PlatformHelper", "platform": )" << second << ","
                << kHelperFields << R"(, "googleVersion": "9.9"}]})";
        out << "]}";
        // Closing writes out what is still buffered; the engine must find the whole file when it
        // loads the scene.
        out.close();
        StartApp(scene.string());
    }
};

struct PlatformCase {
    const char* scene;  // the platform value as the scene writes it
    // No value means that getVersion must return none, which is different from an empty text.
    std::optional<std::string> version;
    // No value means that RateApp must open nothing.
    std::optional<std::string> link;
};

// googletest uses this to print the parameter; without it a failure would show the bytes of the
// struct.
void PrintTo(const PlatformCase& c, std::ostream* os) {
    *os << c.scene;
}

class PlatformCaseTest : public PlatformHelperTest, public ::testing::WithParamInterface<PlatformCase> {};

TEST_P(PlatformCaseTest, VersionAndStorePageFollowThePlatform) {
    const PlatformCase& c = GetParam();
    StartWith(c.scene);
    ASSERT_NE(PlatformHelper::Instance, nullptr);
    EXPECT_EQ(PlatformHelper::getVersion(), c.version);

    // Starts after the scene has loaded, so only what RateApp logs is examined. The link is
    // observed through its log line.
    engine::LogCapture log;
    PlatformHelper::RateApp();
    bool opened = false;
    for (auto& line : log.Lines()) {
        if (line.text.starts_with("open link: ")) {
            EXPECT_FALSE(opened) << "one link at most";
            opened = true;
            // Ends the test before the next line dereferences a link that is not there.
            ASSERT_TRUE(c.link) << "no link expected, opened " << line.text;
            EXPECT_EQ(line.text, "open link: " + *c.link);
        }
        // A platform without a store page is no error, unlike a call with no helper registered.
        EXPECT_NE(line.level, engine::LogLevel::Error) << line.text;
    }
    // The loop alone would pass if nothing had been logged, so an expected link that never opened
    // is caught here.
    EXPECT_EQ(opened, c.link.has_value());
}

// clang-format off
const PlatformCase kPlatformCases[] = {
    {"\"GOOGLE\"", "1.1", "https://play.google.com/store/apps/details?id=com.example.pulvano"},
    {"\"AMAZON\"", "1.2", "amzn://apps/android?p=com.example.pulvano"},
    {"\"APPLETV\"", "1.3", std::nullopt},
    {"\"IOS\"", "1.4", "https://apps.apple.com/app/id1234567890"},
    {"\"WINDOWS_STORE\"", "1.5", "https://apps.microsoft.com/detail/9EXAMPLE0000"},
    {"\"MAC\"", "1.6", std::nullopt},
    {"\"NOTSPECIFIED\"", std::nullopt, std::nullopt},
    {"4", "1.5", "https://apps.microsoft.com/detail/9EXAMPLE0000"},
    {"9", std::nullopt, std::nullopt},
    {"-1", std::nullopt, std::nullopt},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Platforms, PlatformCaseTest, ::testing::ValuesIn(kPlatformCases),
                         [](const auto& info) {
                             // Test names may not hold quotes or a minus sign. Only letters and
                             // digits are kept, so "WINDOWS_STORE" in quotes becomes WINDOWSSTORE,
                             // and -1 becomes 1 and then Minus1.
                             std::string name;
                             for (char ch : std::string(info.param.scene))
                                 if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
                             return info.param.scene[0] == '-' ? "Minus" + name : name;
                         });

TEST_F(PlatformHelperTest, AnEmptyVersionIsTheEmptyStringNotNone) {
    StartWith("\"GOOGLE\"", R"("googleVersion": "")");
    // An optional that holds an empty text; none is kept for a platform without a version, such as
    // NOTSPECIFIED.
    EXPECT_EQ(PlatformHelper::getVersion(), std::optional<std::string>(""));
}

TEST_F(PlatformHelperTest, TheVersionTextIsReturnedUnchanged) {
    // The spaces around the number must survive, so nothing may trim or parse the text on its way
    // from the scene.
    StartWith("\"IOS\"", R"("iosVersion": " 2.50 ")");
    EXPECT_EQ(PlatformHelper::getVersion(), std::optional<std::string>(" 2.50 "));
}

TEST_F(PlatformHelperTest, IdsCannotChangeWhatTheLinkNames) {
    // Each of these characters has a meaning in a URL: a bare & would begin another parameter and
    // # would cut the id short as a fragment. Percent-encoded, as %26 and %23, they stay part of
    // the id.
    StartWith("\"GOOGLE\"", R"("googlePackageId": "a&b=c#d/e f")");
    engine::LogCapture log;
    PlatformHelper::RateApp();
    EXPECT_TRUE(log.Contains("open link: https://play.google.com/store/apps/details?id=a%26b%3Dc%23d%2Fe%20f",
                             engine::LogLevel::Info));
}

TEST_F(PlatformHelperTest, TheFirstHelperCreatedAnswersForBoth) {
    StartWith("\"IOS\"", "", "\"GOOGLE\"");
    ASSERT_NE(PlatformHelper::Instance, nullptr);
    // Compares the owning objects by address, since both helpers are of the same type.
    EXPECT_EQ(&PlatformHelper::Instance->Object(), Object("First"));
    // 1.4 is the iOS version of the first helper; the second, a GOOGLE one, would have answered
    // 9.9.
    EXPECT_EQ(PlatformHelper::getVersion(), std::optional<std::string>("1.4"));
}

TEST_F(PlatformHelperTest, ADestroyedHelperLeavesNoneRegisteredUntilTheNextIsCreated) {
    // An inactive object has not created its component yet, so the second helper cannot take the
    // place when the first one goes.
    StartWith("\"IOS\"", "", "\"GOOGLE\"", /*secondActive=*/false);
    ASSERT_EQ(&PlatformHelper::Instance->Object(), Object("First"));
    Object("First")->Destroy();
    // The destruction is checked after a frame has run.
    Step();
    EXPECT_EQ(PlatformHelper::Instance, nullptr);
    {
        // The inner scope ends the capture before the second helper is activated.
        engine::LogCapture log;
        // Both static calls must work with a null Instance: each logs its own error, the version
        // is none and no link opens.
        EXPECT_EQ(PlatformHelper::getVersion(), std::nullopt);
        PlatformHelper::RateApp();
        EXPECT_TRUE(log.Contains("PlatformHelper: no helper is registered; there is no version",
                                 engine::LogLevel::Error));
        EXPECT_TRUE(
            log.Contains("PlatformHelper: no helper is registered; no store page", engine::LogLevel::Error));
        EXPECT_FALSE(log.Contains("open link:", engine::LogLevel::Info));
    }
    // The second helper is created when its object first becomes active, and takes the free place.
    Object("Second")->SetActive(true);
    Step();
    ASSERT_NE(PlatformHelper::Instance, nullptr);
    EXPECT_EQ(PlatformHelper::getVersion(), std::optional<std::string>("9.9"));
}

TEST_F(PlatformHelperTest, AFreshHelperHoldsItsInitialValues) {
    auto scene = Scratch() / "Bare.json";
    // The temporary stream is destroyed at the end of this statement, which closes the file before
    // StartApp reads it. The scene gives no field at all, so every value checked below comes from
    // the class itself.
    std::ofstream(scene) << R"({"objects": [{"name": "H", "components": [{"type": "PlatformHelper"}]}]})";
    StartApp(scene.string());
    const PlatformHelper* h = PlatformHelper::Instance;
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->platform, Platform::GOOGLE);
    EXPECT_TRUE(h->androidTVCompatibility);
    EXPECT_FALSE(h->androidTVIsGame);
    EXPECT_EQ(h->amazonVersionCode, 0);
    EXPECT_EQ(h->googleVersionCode, 0);
    for (const std::string* text :
         {&h->universalNotes, &h->amazonPackageId, &h->amazonVersion, &h->amazonNotes, &h->googlePackageId,
          &h->googleVersion,  &h->googleNotes,     &h->tvosBundleId,  &h->tvosVersion, &h->tvosBuild,
          &h->tvosNotes,      &h->iosBundleId,     &h->iosVersion,    &h->iosBuild,    &h->iosNotes,
          &h->windowsVersion, &h->windowsBuild,    &h->windwsNotes,   &h->macBundleId, &h->macVersion,
          &h->macBuild,       &h->macNotes})
        EXPECT_EQ(*text, "");
    // The initial platform is GOOGLE, so this is the empty googleVersion: a text, not none.
    EXPECT_EQ(PlatformHelper::getVersion(), std::optional<std::string>(""));
}

// Each scene field lands in the field of its own name, so no store's value is read into another's.
TEST_F(PlatformHelperTest, EverySceneFieldIsReadIntoTheFieldOfItsName) {
    // The member pointer lets one table both write the scene and read the fields back. A new text
    // field of the helper needs a row here to be covered.
    struct TextField {
        const char* name;
        std::string PlatformHelper::*field;
    };
    const TextField texts[] = {
        {"universalNotes", &PlatformHelper::universalNotes},
        {"amazonPackageId", &PlatformHelper::amazonPackageId},
        {"amazonVersion", &PlatformHelper::amazonVersion},
        {"amazonNotes", &PlatformHelper::amazonNotes},
        {"googlePackageId", &PlatformHelper::googlePackageId},
        {"googleVersion", &PlatformHelper::googleVersion},
        {"googleNotes", &PlatformHelper::googleNotes},
        {"tvosBundleId", &PlatformHelper::tvosBundleId},
        {"tvosVersion", &PlatformHelper::tvosVersion},
        {"tvosBuild", &PlatformHelper::tvosBuild},
        {"tvosNotes", &PlatformHelper::tvosNotes},
        {"iosBundleId", &PlatformHelper::iosBundleId},
        {"iosVersion", &PlatformHelper::iosVersion},
        {"iosBuild", &PlatformHelper::iosBuild},
        {"iosNotes", &PlatformHelper::iosNotes},
        {"windowsVersion", &PlatformHelper::windowsVersion},
        {"windowsBuild", &PlatformHelper::windowsBuild},
        {"windwsNotes", &PlatformHelper::windwsNotes},
        {"macBundleId", &PlatformHelper::macBundleId},
        {"macVersion", &PlatformHelper::macVersion},
        {"macBuild", &PlatformHelper::macBuild},
        {"macNotes", &PlatformHelper::macNotes},
    };
    // Each value differs from the initial one (GOOGLE, true, false, 0 and 0), so a field that was
    // never read cannot pass by chance.
    std::string fields = R"("platform": "MAC", "androidTVCompatibility": false, "androidTVIsGame": true,
        "amazonVersionCode": 7, "googleVersionCode": -8)";
    // Every text is made from its field's name, such as "value of iosBuild", so a value that lands
    // in the wrong field names the field it was meant for.
    for (const TextField& t : texts)
        fields += std::string(", \"") + t.name + "\": \"value of " + t.name + "\"";
    auto scene = Scratch() / "Full.json";
    std::ofstream(scene) << R"({"objects": [{"name": "H", "components": [{"type": "PlatformHelper", )"
                         << fields << "}]}]}";
    StartApp(scene.string());
    const PlatformHelper* h = PlatformHelper::Instance;
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->platform, Platform::MAC);
    EXPECT_FALSE(h->androidTVCompatibility);
    EXPECT_TRUE(h->androidTVIsGame);
    EXPECT_EQ(h->amazonVersionCode, 7);
    EXPECT_EQ(h->googleVersionCode, -8);
    for (const TextField& t : texts) EXPECT_EQ(h->*t.field, std::string("value of ") + t.name);
    // With MAC as the platform, the version must come from macVersion and not from another store's
    // field.
    EXPECT_EQ(PlatformHelper::getVersion(), std::optional<std::string>("value of macVersion"));
}

// A misspelt name fails the load, whereas an unknown number such as 9 loads and merely has no
// version or store page.
TEST_F(PlatformHelperTest, AnUnknownPlatformNameStopsTheLoadWithItsPlace) {
    auto scene = Scratch() / "Typo.json";
    std::ofstream(scene)
        << R"({"objects": [{"name": "H", "components": [{"type": "PlatformHelper", "platform": "GOGLE"}]}]})";
    engine::EngineOptions options;
    options.headless = true;
    options.settingsPath = SettingsFile();
    options.scene = scene.string();
    // The engine is built here rather than through StartApp so that the result of Start can be
    // examined. It is kept in the fixture's own member, and TearDown still checks that the failed
    // load left no helper registered.
    app = std::make_unique<engine::Engine>(options, engine::CreateHeadlessBackend({64, 64}));
    auto started = app->Start();
    // The error text is read only once the start is known to have failed.
    ASSERT_FALSE(started);
    // The place is the object's name, then the component type and the field, enough to find the
    // entry in the scene file.
    EXPECT_NE(started.ErrorText().find("H PlatformHelper.platform"), std::string::npos)
        << started.ErrorText();
}

}  // namespace
