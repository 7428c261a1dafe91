// The client of the app's cloud services (docs/services-protocol.md): services initialisation and the
// internet check, anonymous authentication, remote configuration and usage analytics. The engine makes
// one for each run and lends it to its scene's components (SceneContext::cloud); a component reaches it
// through Of(Context()). Main thread only: its awaitable operations
// run inside the awaiting routine, its background work (fetches, sending analytics) in routines of the
// scheduler it was given, and every result is handled on the main thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/cloud/AnonymousAuthentication.h"
#include "platform/cloud/CloudSetup.h"
#include "platform/cloud/RemoteConfigService.h"
#include "platform/cloud/UsageAnalytics.h"
#include "platform/time/Routine.h"

namespace engine {

class WebTransport;
class RoutineScheduler;
struct SceneContext;

class CloudServices {
public:
    explicit CloudServices(CloudSetup setup);
    // Ends its background routines; work still in flight is cancelled.
    ~CloudServices();
    CloudServices(const CloudServices&) = delete;
    CloudServices& operator=(const CloudServices&) = delete;

    // The client a scene's context lends; with none, an unconfigured client that has no services.
    static CloudServices& Of(const SceneContext& context);
    // The client of the running engine's scene context (SceneContext::Running), for code that has no
    // component to ask; with no engine running, the unconfigured client.
    static CloudServices& Current();

    // Awaited: completes when the services answer their status as ready; otherwise raises a CloudError
    // at the co_await (no address configured, no connection, an error status, an unexpected answer).
    // Each call asks afresh.
    Routine Initialise();
    // Awaited: sets `connected` to whether the services' status endpoint answers as ready. No request is
    // made when no address is configured.
    Routine CheckInternetConnection(bool& connected);

    AnonymousAuthentication& Authentication() { return *authentication; }
    RemoteConfigService& RemoteConfig() { return *remoteConfig; }
    UsageAnalytics& Analytics() { return *analytics; }

    const std::string& BaseAddress() const { return setup.baseAddress; }
    // The base address when it was given for this run to override every service's own; empty otherwise.
    std::string OverriddenBaseAddress() const {
        return setup.baseOverridden ? setup.baseAddress : std::string();
    }
    // The base address and the path joined with exactly one "/".
    std::string Address(std::string_view path) const;
    WebTransport& Transport() const;
    RoutineScheduler* Scheduler() const { return setup.scheduler; }
    const std::filesystem::path& StateFolder() const { return setup.stateFolder; }

private:
    // Why the status endpoint's answer does not say "ready"; empty when it does.
    static std::string WhyNotReady(const class WebRequest& request);

    CloudSetup setup;
    std::unique_ptr<AnonymousAuthentication> authentication;
    std::unique_ptr<RemoteConfigService> remoteConfig;
    std::unique_ptr<UsageAnalytics> analytics;
};

// Joins a base address and a path with exactly one "/" between them.
std::string JoinAddress(std::string_view base, std::string_view path);

}  // namespace engine
