/*
 * Compares the installed version with one fetched from the remote configuration and shows a popup
 * when it is lower. Creation starts a routine that prepares the cloud services, subscribes a
 * handler and then fetches. The handler passes the response on to be sorted by its origin, and
 * only one origin leads to the comparison. A shared cell holding the component's address ties the
 * handler to the component's lifetime.
 */
#include "services/RemoteConfig.h"

#include <optional>
#include <stdexcept>

#include "apptools/platformhelper/PlatformHelper.h"
#include "apptools/popup/Vantix.h"
#include "platform/base/Log.h"
#include "platform/base/LogQuote.h"
#include "platform/base/NumberFormat.h"
#include "platform/cloud/CloudServices.h"
#include "platform/runtime/App.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneContext.h"

namespace {

// Records without fields travel as empty JSON objects.
engine::Json AttributesOf(const RemoteConfig::userAttributes&) {
    return engine::Json::object();
}
engine::Json AttributesOf(const RemoteConfig::appAttributes&) {
    return engine::Json::object();
}

// The update popup's button action: made on first use, shared by every later showing. It quits the engine
// that runs when it is pressed, the one whose scene holds the popup service's dialog: that service is
// class-wide, so the dialog need not be in this component's scene.
const Vantix::Callback& QuitAction() {
    static const Vantix::Callback action = [] { engine::App::Quit(); };
    return action;
}

// Throws for a missing text as well as an unreadable one, so the comparison runs only on two real
// numbers.
float ParseVersion(const std::optional<std::string>& text, const char* which) {
    std::optional<float> number = text ? engine::ParseFloat(*text) : std::nullopt;
    if (!number)
        throw std::invalid_argument(std::string("RemoteConfig: the ") + which + " version " +
                                    (text ? "\"" + engine::QuoteForLog(*text, 64) + "\"" : "(none)") +
                                    " is not a number");
    return *number;
}

}  // namespace

void RemoteConfig::OnCreate() {
    Context().StartRoutine(Create(), this);
}

// Handlers hold only a weak link to the cell; emptying it here stops them even while the object
// itself still exists.
void RemoteConfig::OnDestroy() {
    *self = nullptr;
}

engine::Routine RemoteConfig::Create() {
    engine::CloudServices& cloud = engine::CloudServices::Of(Context());
    bool connected = false;
    co_await cloud.CheckInternetConnection(connected);
    if (connected) {
        co_await cloud.Initialise();
        if (!cloud.Authentication().IsSignedIn()) co_await cloud.Authentication().SignInAnonymously();
    }
    std::weak_ptr<RemoteConfig*> component = self;
    // Subscribed before the fetch below, so that its answer cannot arrive unheard.
    cloud.RemoteConfig().OnFetchCompleted([component](const engine::ConfigResponse& response) {
        if (auto held = component.lock(); held && *held) (*held)->ApplyRemoteSettings(response);
    });
    // Reached without a connection too, in which case initialisation and sign-in were skipped.
    cloud.RemoteConfig().FetchConfigs(AttributesOf(userAttributes{}), AttributesOf(appAttributes{}));
}

void RemoteConfig::ApplyRemoteSettings(const engine::ConfigResponse& configResponse) {
    // Going by the messages, 0 means default values and 1 cached ones; 2 is the remote case, and
    // other origins are ignored.
    switch (static_cast<int>(configResponse.origin)) {
        case 0:
            engine::LogInfo("No settings loaded this session; using default values.");
            break;
        case 1:
            engine::LogInfo("No settings loaded this session; using cached values from a previous session.");
            break;
        case 2:
            CheckAppVersion(engine::CloudServices::Of(Context()).RemoteConfig().GetString("AppVersion", ""));
            break;
        default:
            break;
    }
}

void RemoteConfig::CheckAppVersion(const std::string& remoteAppVersion) {
    const float local = ParseVersion(PlatformHelper::getVersion(), "installed");
    const float remote = ParseVersion(remoteAppVersion, "remote");
    // Strictly lower: 1.2 against 1.3 shows the popup, 1.3 against 1.3 does not.
    if (local < remote)
        Vantix::Show("Update required", "Update to latest version from the App Store", "OK", QuitAction());
}

void RemoteConfig::Register() {
    engine::ComponentRegistry::Global().Register<RemoteConfig>("RemoteConfig");
}
