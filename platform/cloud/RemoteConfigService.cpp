#include "platform/cloud/RemoteConfigService.h"

#include "platform/base/Log.h"
#include "platform/base/LogQuote.h"
#include "platform/cloud/CloudFiles.h"
#include "platform/cloud/CloudServices.h"
#include "platform/time/RoutineScheduler.h"
#include "platform/web/WebLimits.h"
#include "platform/web/WebRequest.h"

namespace engine {
namespace {

// The values of a fetch answer or of the cache file, when the text holds them.
std::optional<Json> ValuesIn(std::string_view text) {
    auto parsed = ParseJsonObject(text);
    if (!parsed) return std::nullopt;
    auto found = parsed.Value().find("values");
    // An answer whose "values" is missing or is not an object, such as {"values": 3}, counts as
    // holding none and leads to the fallback.
    if (found == parsed.Value().end() || !found->is_object()) return std::nullopt;
    return *found;
}

}  // namespace

std::filesystem::path RemoteConfigService::CacheFile() const {
    return cloud.StateFolder() / "remote-config-cache.json";
}

// An empty function is dropped here, since calling it in Raise would throw at the end of every
// fetch.
void RemoteConfigService::OnFetchCompleted(FetchCompleted handler) {
    if (handler) handlers.push_back(std::move(handler));
}

void RemoteConfigService::FetchConfigs(const Json& userAttributes, const Json& appAttributes) {
    if (!cloud.Scheduler()) {
        LogError("Remote configuration: no frame loop to run the fetch");
        return;
    }
    Json body{{"userAttributes", userAttributes}, {"appAttributes", appAttributes}};
    cloud.Scheduler()->Start(Fetch(std::move(body)), &cloud);
}

WebRequest RemoteConfigService::FetchRequest(const Json& body, std::string& token) {
    WebRequest request = WebRequest::Post(cloud.Address("remote-config/fetch"), body.dump(),
                                          "application/json", cloud.Transport());
    const auto& identity = cloud.Authentication().Identity();
    token = identity ? identity->token : std::string();
    if (identity) request.SetHeader("Authorization", "Bearer " + token);
    return request;
}

Routine RemoteConfigService::Fetch(Json body) {
    ++running;
    ConfigResponse response;
    std::string why;
    if (cloud.BaseAddress().empty())
        why = "no services address is configured";
    else
        co_await FetchRemote(body, response, why);
    if (response.origin != ConfigOrigin::Remote) {
        // With no address the services are off by choice, which the start says once; nothing to add.
        if (!cloud.BaseAddress().empty()) LogInfo("Remote configuration not fetched (" + why + ")");
        UseCachedValues(response);
    }
    --running;
    Raise(response);
    ++completed;
}

Routine RemoteConfigService::FetchRemote(const Json& body, ConfigResponse& response, std::string& why) {
    std::string token;
    WebRequest request = FetchRequest(body, token);
    co_await request.Send();
    if (request.Result() == WebResultKind::ProtocolError && request.ResponseCode() == 401)
        co_await AskAgainSignedInAnew(body, token, request);
    response.status = request.ResponseCode();
    if (request.Result() == WebResultKind::Success)
        TakeAnswer(request.Text(), response, why);
    else
        why = std::string(WebResultKindName(request.Result())) + ": " + request.ErrorText();
    request.Release();
}

Routine RemoteConfigService::AskAgainSignedInAnew(const Json& body, std::string& token, WebRequest& request) {
    // The services have lost this device's identity: with a new one, the fetch is asked again.
    const std::string refused = token;
    request.Release();
    std::string failure;
    try {
        co_await cloud.Authentication().SignInAgain(refused);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (!failure.empty()) {
        LogInfo("Remote configuration: " + failure);
        co_return;
    }
    request = FetchRequest(body, token);
    co_await request.Send();
}

void RemoteConfigService::TakeAnswer(std::string_view text, ConfigResponse& response, std::string& why) {
    auto fetched = ValuesIn(text);
    if (!fetched) {
        why = "the answer holds no values: " + QuoteForLog(text, 300);
        return;
    }
    values = std::move(*fetched);
    response.origin = ConfigOrigin::Remote;
    if (!cloud.StateFolder().empty() && !WritePrivateFile(CacheFile(), Json{{"values", values}}.dump()))
        LogError("Remote configuration: the values cannot be cached in " + CacheFile().string());
}

void RemoteConfigService::UseCachedValues(ConfigResponse& response) {
    std::optional<std::string> cached;
    if (!cloud.StateFolder().empty()) {
        auto read = ReadWholeFile(CacheFile(), WebLimits{}.maxBodyBytes);
        if (read)
            cached = std::move(read.Value());
        else
            LogError("Remote configuration: the cache " + CacheFile().string() + " is not read (" +
                     read.ErrorText() + ")");
    }
    auto cachedValues = cached ? ValuesIn(*cached) : std::nullopt;
    if (cachedValues) {
        values = std::move(*cachedValues);
        response.origin = ConfigOrigin::Cached;
    } else {
        values = Json::object();
    }
}

void RemoteConfigService::Raise(const ConfigResponse& response) {
    // A handler may subscribe another; that one hears from the next fetch on.
    const std::vector<FetchCompleted> current = handlers;
    for (const auto& handler : current) {
        try {
            handler(response);
        } catch (const std::exception& e) {
            LogError(std::string("Unhandled error in a remote configuration handler: ") + e.what());
        } catch (...) {
            LogError("Unhandled error in a remote configuration handler");
        }
    }
}

// A string is returned without its JSON quotes, which dump() would add. The number 5 gives "5" and
// the flag true gives "true"; null, an array or an object gives the default.
std::string RemoteConfigService::GetString(std::string_view key, std::string_view defaultValue) const {
    auto found = values.find(key);
    if (found == values.end()) return std::string(defaultValue);
    if (found->is_string()) return found->get<std::string>();
    if (found->is_number() || found->is_boolean()) return found->dump();
    return std::string(defaultValue);
}

}  // namespace engine
