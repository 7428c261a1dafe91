/*
 * Owns the parts of the cloud client (sign-in, remote configuration, usage analytics) and gives
 * them the address, transport and scheduler from one setup. Initialise and CheckInternetConnection
 * send the same status request and judge it with WhyNotReady; the first raises an error on
 * failure, the second only reports false. Of and Current find the client for a scene, with a
 * shared unconfigured one as the fallback.
 */
#include "platform/cloud/CloudServices.h"

#include "platform/base/LogQuote.h"
#include "platform/cloud/CloudError.h"
#include "platform/json/JsonReader.h"
#include "platform/scene/SceneContext.h"
#include "platform/time/RoutineScheduler.h"
#include "platform/web/WebRequest.h"

namespace engine {
namespace {

constexpr int protocolVersion = 1;
constexpr std::size_t answerQuoteLimit = 300;

}  // namespace

// Leaves exactly one slash at the joint: "base//" and "/status" give "base/status". Slashes
// elsewhere stay as they are.
std::string JoinAddress(std::string_view base, std::string_view path) {
    while (!base.empty() && base.back() == '/') base.remove_suffix(1);
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    std::string joined(base);
    joined += '/';
    joined += path;
    return joined;
}

CloudServices::CloudServices(CloudSetup setupIn) : setup(std::move(setupIn)) {
    authentication = std::make_unique<AnonymousAuthentication>(*this);
    remoteConfig = std::make_unique<RemoteConfigService>(*this);
    analytics = std::make_unique<UsageAnalytics>(*this);
}

CloudServices::~CloudServices() {
    // Routines started for this client, such as a sign-in under way, use its members, so they are
    // stopped here, before the members are destroyed.
    if (setup.scheduler) setup.scheduler->StopAll(this);
}

CloudServices& CloudServices::Of(const SceneContext& context) {
    if (context.cloud) return *context.cloud;
    static CloudServices unconfigured{CloudSetup{}};
    return unconfigured;
}

CloudServices& CloudServices::Current() {
    static const SceneContext none;
    const SceneContext* running = SceneContext::Running();
    return Of(running ? *running : none);
}

std::string CloudServices::Address(std::string_view path) const {
    return JoinAddress(setup.baseAddress, path);
}

WebTransport& CloudServices::Transport() const {
    return setup.transport ? *setup.transport : WebTransport::Default();
}

// An empty result means ready. The answer must carry both fields: a status of "ok" with protocol 2
// is refused, since this client speaks protocol 1.
std::string CloudServices::WhyNotReady(const WebRequest& request) {
    if (request.Result() != WebResultKind::Success)
        return std::string(WebResultKindName(request.Result())) + ": " + request.ErrorText();
    auto status = ParseJsonObject(request.Text());
    if (status) {
        const Json& s = status.Value();
        const auto state = s.find("status"), protocol = s.find("protocol");
        if (state != s.end() && *state == "ok" && protocol != s.end() && *protocol == protocolVersion)
            return {};
    }
    return "the status endpoint answered " + QuoteForLog(request.Text(), answerQuoteLimit);
}

Routine CloudServices::Initialise() {
    if (setup.baseAddress.empty())
        throw CloudError("services initialisation failed: no services address is configured");
    WebRequest request = WebRequest::Get(Address("status"), Transport());
    co_await request.Send();
    // Taken before Release, because the reason is built from the request's result and text.
    const std::string why = WhyNotReady(request);
    request.Release();
    if (!why.empty()) throw CloudError("services initialisation failed: " + why);
}

// The result is written after the wait, so the caller's variable must outlive the routine. It
// reads false until a good answer has arrived.
Routine CloudServices::CheckInternetConnection(bool& connected) {
    connected = false;
    if (setup.baseAddress.empty()) co_return;
    WebRequest request = WebRequest::Get(Address("status"), Transport());
    co_await request.Send();
    connected = WhyNotReady(request).empty();
    request.Release();
}

}  // namespace engine
