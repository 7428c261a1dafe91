#include "services/Analytics.h"

#include "platform/base/Log.h"
#include "platform/cloud/CloudServices.h"
#include "platform/runtime/UserSettings.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneContext.h"

namespace {

constexpr const char* kInitialConsentKey = "analyticsInitialConsentGiven";
constexpr const char* kOptedInKey = "analyticsOptedIn";

void StartCollecting(engine::CloudServices& cloud) {
    cloud.Analytics().StartDataCollection();
    if (Analytics::OnInited) Analytics::OnInited();
}

}  // namespace

void Analytics::SetBool(const std::string& name, bool booleanValue) {
    // A refused write is logged by the store with its key; the run goes on with the flags it holds.
    (void)engine::UserSettings::SetBool(name, booleanValue);
}

bool Analytics::GetBool(const std::string& name) {
    return engine::UserSettings::GetBool(name);
}

// A key that is there but holds no integer reads as false, not as the default.
bool Analytics::GetBool(const std::string& name, bool defaultValue) {
    if (!engine::UserSettings::HasKey(name)) return defaultValue;
    return engine::UserSettings::GetBool(name);
}

void Analytics::OnCreate() {
    initialConsentGiven = GetBool(kInitialConsentKey, false);
    optedIn = GetBool(kOptedInKey, optedIn);
}

void Analytics::StartAnalytics() {
    Context().StartRoutine(Start(), this);
}

engine::Routine Analytics::Start() {
    engine::CloudServices& cloud = engine::CloudServices::Of(Context());
    // No address is the services switched off by choice, not a failure: said once, and nothing starts.
    if (cloud.BaseAddress().empty()) {
        engine::LogInfo("Online services are off: no services address is configured");
        co_return;
    }
    co_await cloud.Initialise();
    if (!initialConsentGiven) {
        CheckForConsent();
        co_return;
    }
    if (optedIn) StartCollecting(cloud);
}

void Analytics::CheckForConsent() {
    initialConsentGiven = true;
    SetBool(kInitialConsentKey, true);
    optedIn = true;
    SetBool(kOptedInKey, true);
    StartCollecting(engine::CloudServices::Of(Context()));
}

void Analytics::Register() {
    engine::ComponentRegistry::Global().Register<Analytics>("Analytics");
}
