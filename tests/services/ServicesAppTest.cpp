/*
 * Lets one test thread drive the app frame by frame against a reference server. SetUp puts the
 * class-wide state back and creates the server on a scratch folder; StartApp then builds the
 * engine on the settings file in that folder, and the stepping helpers run frames until a
 * condition holds or a count is reached. StoreInts writes through a store of its own and belongs
 * before StartApp, whereas StoredInt and the stepping helpers dereference the app and need it
 * started.
 */
#include "tests/services/ServicesAppTest.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "app/AppComponents.h"
#include "core/Globals.h"
#include "platform/backend/sdl/SdlBackends.h"
#include "platform/cloud/CloudServices.h"
#include "platform/runtime/EngineComponents.h"
#include "platform/settings/SettingsStore.h"
#include "platform/time/RoutineScheduler.h"
#include "services/Analytics.h"
#include "services/RemoteConfig.h"

namespace servicestest {

void ServicesAppTest::SetUp() {
    engine::RegisterEngineComponents();
    RegisterAppComponents();
    // Statics outlive a test within one process, so a value left by one test would otherwise reach
    // the next.
    Globals::drumset = Globals::DrumSet::ROCK;
    Globals::ReverbOn = false;
    Globals::ShowEarphonesMsg = true;
    Globals::LagOpt = false;
    Analytics::OnInited = nullptr;
    Analytics::initialConsentGiven = false;
    Analytics::optedIn = true;

    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    scratch =
        cloudtest::ScratchFolder(std::string("services ") + info->test_suite_name() + "." + info->name());
    server = std::make_unique<cloudtest::ReferenceServer>(scratch / "server data");
}

void ServicesAppTest::TearDown() {
    // The app ends first, while the server it may still be talking to exists.
    app.reset();
    server.reset();
}

void ServicesAppTest::StoreInts(const std::vector<std::pair<std::string, std::int32_t>>& values) {
    auto store = engine::SettingsStore::Open(SettingsFile());
    ASSERT_TRUE(store);
    for (const auto& [key, value] : values) ASSERT_TRUE(store->SetInt(key, value)) << key;
    ASSERT_TRUE(store->Save());
}

std::optional<std::int32_t> ServicesAppTest::StoredInt(const std::string& key) {
    engine::SettingsStore* store = app->Settings();
    if (!store || !store->HasKey(key)) return std::nullopt;
    return store->GetInt(key);
}

void ServicesAppTest::StartApp(const std::string& services) {
    engine::EngineOptions options;
    options.headless = true;
    options.fixedFps = 60;
    options.screen = {800, 450};
    options.settingsPath = SettingsFile();
    options.servicesUrl = services;
    app = std::make_unique<engine::Engine>(options, engine::CreateHeadlessBackend(options.screen));
    auto started = app->Start();
    ASSERT_TRUE(started) << started.ErrorText();
}

bool ServicesAppTest::StepUntil(const std::function<bool()>& condition, int seconds) {
    // The bound is real time, not frame time. The condition is tested before the deadline, so one
    // that already holds returns true without stepping a frame.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        app->Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void ServicesAppTest::StepFrames(int frames) {
    for (int i = 0; i < frames; ++i) {
        app->Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool ServicesAppTest::StepUntilStartUpSettled() {
    return StepUntil([&] {
        auto* analytics = FindComponent<Analytics>(*app);
        auto* check = FindComponent<RemoteConfig>(*app);
        // A component that is not in the scene counts as unsettled, which keeps the wait going
        // instead of ending it early.
        return analytics && check && app->Routines().RunningCount(analytics) == 0 &&
               app->Routines().RunningCount(check) == 0 && app->Cloud()->RemoteConfig().FetchesRunning() == 0;
    });
}

bool ServicesAppTest::StepUntilDone(const void* component) {
    return StepUntil([&] { return app->Routines().RunningCount(component) == 0; });
}

}  // namespace servicestest
