// Remote configuration: fetches the values the publisher set on the services, keeps the last remote
// values for the next run, and tells its subscribers how each fetch ended. A fetch that does not bring
// remote values falls back to the cached ones, or to none (the defaults).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/JsonReader.h"
#include "platform/time/Routine.h"

namespace engine {

class CloudServices;
class WebRequest;

// Where the values in use came from.
enum class ConfigOrigin : int {
    Default = 0,  // nothing fetched and nothing cached: the callers' defaults apply
    Cached = 1,   // values kept from an earlier run's fetch
    Remote = 2,   // values fetched now
};

struct ConfigResponse {
    ConfigOrigin origin = ConfigOrigin::Default;
    long status = 0;  // the HTTP status of the fetch, 0 when no answer came
};

class RemoteConfigService {
public:
    using FetchCompleted = std::function<void(const ConfigResponse&)>;

    explicit RemoteConfigService(CloudServices& cloud) : cloud(cloud) {}

    // Subscribes a handler to every later fetch's end, for the rest of the run. Handlers run on the main
    // thread in subscription order; an error escaping one is logged and the others still run.
    void OnFetchCompleted(FetchCompleted handler);
    // Starts a fetch with the given attribute records (JSON objects) and returns at once; its end reaches
    // the subscribers. Needs the client's scheduler; without one, nothing is fetched.
    void FetchConfigs(const Json& userAttributes, const Json& appAttributes);

    // The value of the key in the values in use as text (a number or flag as its JSON text), or the
    // default when the key is absent or holds anything else.
    std::string GetString(std::string_view key, std::string_view defaultValue) const;

    std::filesystem::path CacheFile() const;
    int FetchesRunning() const { return running; }
    // Fetches that have ended and whose subscribers have all heard of it.
    int FetchesCompleted() const { return completed; }

private:
    Routine Fetch(Json body);
    // Asks the services; on success the values are theirs, otherwise why says what went wrong.
    Routine FetchRemote(const Json& body, ConfigResponse& response, std::string& why);
    // After a 401 for `token`: signs in anew and sends the fetch again as `request`, with the new token.
    Routine AskAgainSignedInAnew(const Json& body, std::string& token, WebRequest& request);
    // Takes the values of a successful answer and caches them, or says why they cannot be taken.
    void TakeAnswer(std::string_view text, ConfigResponse& response, std::string& why);
    // The values kept by the last successful fetch, or none.
    void UseCachedValues(ConfigResponse& response);
    // The fetch request, signed with the identity held now, whose token (empty when none) it sets.
    WebRequest FetchRequest(const Json& body, std::string& token);
    void Raise(const ConfigResponse& response);

    CloudServices& cloud;
    std::vector<FetchCompleted> handlers;
    Json values = Json::object();
    int running = 0;
    int completed = 0;
};

}  // namespace engine
