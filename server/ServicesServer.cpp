/*
 * Serves sign-in, remote configuration, analytics events and documents over HTTP. The engine calls
 * Dispatch on its polling threads; Dispatch finds the route and the client's address, and the
 * handler checks quota, sign-in or name as its route needs before it writes the answer. Handlers
 * share the store and a config that stays unchanged after construction. The order of use is
 * Create, Bind, then Serve, which blocks while a second thread prunes the store, until Stop is
 * called. The mutex guards only the serving and stop flags, and `changed` announces them.
 */
#include "server/ServicesServer.h"

#include <arpa/inet.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>

#include "platform/base/LogQuote.h"
#include "platform/base/UtcTime.h"
#include "platform/json/JsonReader.h"
#include "server/ShippedPolicies.h"

namespace services_server {
namespace {

using engine::Json;

constexpr int protocolVersion = 1;

void Reply(HttpResponse& res, int status, const Json& body) {
    res.status = status;
    res.body = body.dump();
    res.contentType = "application/json";
}

// Every refusal has the same shape, an object with one "error" text. `why` goes to the client, so
// internal detail belongs in the response's cause instead.
void Refuse(HttpResponse& res, int status, const std::string& why) {
    Reply(res, status, Json{{"error", why}});
}

// A 5xx: the client learns only that it failed; the log learns why.
void Fail(HttpResponse& res, const std::string& why, const std::string& cause) {
    Refuse(res, 500, why);
    res.cause = cause;
}

// A name that may become one file name under a folder: no separators, no leading dot, nothing that
// could climb out of it.
bool IsPlainName(const std::string& name) {
    // regex_match must cover the whole name, 1 to 128 characters. "terms-1.2.txt" passes; "..",
    // ".env" and "a/b" do not.
    static const std::regex plain("[A-Za-z0-9][A-Za-z0-9._-]{0,127}");
    return std::regex_match(name, plain);
}

// A file's text; none when there is no such file; an error when it is there but cannot be read.
engine::Result<std::optional<std::string>> ReadFile(const std::filesystem::path& path) {
    // Only the file's name goes into the message, not the folder it lies in.
    const std::string cannot = "cannot read " + path.filename().string() + ": ";
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    // Tested before `error`, because a library may set the error code for a missing file as well,
    // and a missing file is an ordinary answer here.
    if (status.type() == std::filesystem::file_type::not_found) return std::optional<std::string>();
    if (error) return engine::Error{cannot + error.message()};
    // Folders, pipes and devices are refused before opening; reading a pipe could block a polling
    // thread. Symbolic links are followed, so a link to a regular file is accepted.
    if (status.type() != std::filesystem::file_type::regular)
        return engine::Error{cannot + "not a regular file"};
    std::ifstream in(path, std::ios::binary);
    if (!in) return engine::Error{cannot + std::strerror(errno)};
    std::ostringstream text;
    text << in.rdbuf();
    // Looks at the input stream alone. An empty file makes the insertion set a failure flag on
    // `text`, yet it is a valid file and is returned as empty text, not as none.
    if (in.bad()) return engine::Error{cannot + std::strerror(errno)};
    return std::optional(text.str());
}

// The comparison is case-sensitive, so ".JSON" falls through to the binary type.
std::string ContentTypeOf(const std::filesystem::path& path) {
    const std::string ext = path.extension().string();
    if (ext == ".json") return "application/json";
    if (ext == ".txt") return "text/plain; charset=utf-8";
    if (ext == ".html" || ext == ".htm") return "text/html; charset=utf-8";
    if (ext == ".md") return "text/markdown; charset=utf-8";
    return "application/octet-stream";
}

// The body as a JSON object; an empty body reads as {} when that is allowed.
engine::Result<Json> BodyObject(const HttpRequest& req, bool emptyAllowed) {
    if (req.body.empty() && emptyAllowed) return Json::object();
    auto parsed = engine::ParseJsonObject(req.body);
    if (!parsed) return engine::Error{"the body is not a JSON object"};
    return std::move(parsed.Value());
}

// The bearer token of the request, when it has one.
std::string BearerToken(const HttpRequest& req) {
    const std::string header = req.header("Authorization");
    const std::string prefix = "Bearer ";
    // The scheme must be written exactly "Bearer " with its one space; a header that holds nothing
    // after it counts as having no token.
    if (header.size() <= prefix.size() || header.compare(0, prefix.size(), prefix) != 0) return {};
    return header.substr(prefix.size());
}

// `most` counts bytes of UTF-8, not characters: a letter that takes two bytes uses up two.
bool IsShortText(const Json& value, std::size_t most) {
    return value.is_string() && value.get_ref<const std::string&>().size() <= most;
}

// One analytics event as the protocol allows it; the reason it is refused otherwise.
engine::Result<StoredEvent> ReadEvent(const Json& e, const std::string& playerId) {
    static const std::regex eventName("[A-Za-z][A-Za-z0-9_]{0,63}");
    if (!e.is_object()) return engine::Error{"an event is not an object"};
    static const std::regex eventId("[A-Za-z0-9-]{1,64}");
    const auto name = e.find("name"), time = e.find("time"), session = e.find("session"),
               params = e.find("params"), id = e.find("id");
    // find on an object gives end() for a missing key, so each check tests that before it looks at
    // the value.
    if (name == e.end() || !name->is_string() ||
        !std::regex_match(name->get_ref<const std::string&>(), eventName))
        return engine::Error{"an event's name is missing or not a plain name"};
    if (time == e.end() || !IsShortText(*time, 40) || session == e.end() || !IsShortText(*session, 64))
        return engine::Error{"an event's time or session is missing or too long"};
    // The id may be left out, but once present it must be a valid text; null is refused too.
    if (id != e.end() && !(id->is_string() && std::regex_match(id->get_ref<const std::string&>(), eventId)))
        return engine::Error{"an event's id is not 1 to 64 letters, digits or dashes"};
    Json kept = Json::object();
    if (params != e.end()) {
        if (!params->is_object() || params->size() > 32)
            return engine::Error{"an event's params are not an object of at most 32 values"};
        for (const auto& [key, value] : params->items()) {
            // Nested objects, arrays and null are refused, so what is stored is a flat object.
            if (key.size() > 64 || !(value.is_number() || value.is_boolean() || IsShortText(value, 256)))
                return engine::Error{"an event's param is not a short text, number or flag"};
        }
        kept = *params;
    }
    // Follows the field order of StoredEvent: player, session, name, time, params, id. All are
    // strings, so swapping two would still compile. Missing params are stored as {}, and a missing
    // id as empty text, which means that repeats of the event are not detected.
    return StoredEvent{playerId, *session,    *name,
                       *time,    kept.dump(), id != e.end() ? id->get<std::string>() : ""};
}

// The address in its one canonical text, or empty when it is not an IP address.
std::string CanonicalAddress(std::string text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.erase(0, 1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    // Going to bytes and back gives each address one spelling: upper-case digits and written-out
    // zero groups of an IPv6 address disappear. Quota keys and the proxy list are compared as text
    // and rely on that.
    unsigned char bytes[16];
    char out[INET6_ADDRSTRLEN] = {};
    if (inet_pton(AF_INET, text.c_str(), bytes) == 1) return inet_ntop(AF_INET, bytes, out, sizeof out);
    if (inet_pton(AF_INET6, text.c_str(), bytes) == 1) return inet_ntop(AF_INET6, bytes, out, sizeof out);
    return {};
}

}  // namespace

// Tried from top to bottom, and the first match wins. A path that ends in a slash matches
// everything below it and passes the rest as the name; the others must match exactly.
const ServicesServer::Route ServicesServer::routes[] = {
    {"GET", "/status", &ServicesServer::Status},
    {"POST", "/auth/anonymous", &ServicesServer::SignIn},
    {"POST", "/remote-config/fetch", &ServicesServer::FetchValues},
    {"POST", "/analytics/events", &ServicesServer::TakeEvents},
    {"GET", "/configs/", &ServicesServer::ConfigDocument},
    {"GET", "/policies/", &ServicesServer::PolicyDocument},
};

engine::Result<std::unique_ptr<ServicesServer>> ServicesServer::Create(const std::filesystem::path& data) {
    ServerConfig config;
    config.data = data;
    return Create(std::move(config));
}

// An existing data folder is no error here. The store is opened before the server is built, so a
// database that cannot be used is reported at once and no server comes to exist.
engine::Result<std::unique_ptr<ServicesServer>> ServicesServer::Create(ServerConfig config) {
    std::error_code error;
    std::filesystem::create_directories(config.data, error);
    if (error)
        return engine::Error{"cannot make the data folder " + config.data.string() + ": " + error.message()};
    StoreOptions options;
    options.database = config.database.empty() ? (config.data / "services.db").string() : config.database;
    options.busyMilliseconds = config.busyMilliseconds;
    // With threads at 0 the engine picks at most 16, so 16 connections are enough for each polling
    // thread to have one.
    options.connections = config.http.threads > 0 ? config.http.threads : 16;
    auto store = OpenStore(options);
    if (!store) return engine::Error{store.ErrorText()};
    return std::unique_ptr<ServicesServer>(new ServicesServer(std::move(config), std::move(store.Value())));
}

ServicesServer::ServicesServer(ServerConfig configIn, std::unique_ptr<ServerStore> storeIn)
    : config(std::move(configIn)), store(std::move(storeIn)) {
    // The server's own limit replaces whatever body size the config carried, and must be set
    // before the engine receives the limits.
    config.http.maxBodyBytes = maxRequestBytes;
    for (auto& proxy : config.trustedProxies) proxy = CanonicalAddress(proxy);
    // The callbacks hold `this`, so the engine must not outlive the server. It starts no threads
    // until Serve, when construction is long finished.
    http = std::make_unique<HttpEngine>(
        config.http, [this](const HttpRequest& req, HttpResponse& res) { Dispatch(req, res); },
        [this](const HttpExchange& exchange) { Log(exchange); },
        [this](const std::string& address) {
            for (const auto& proxy : config.trustedProxies)
                if (proxy == address) return true;
            return false;
        });
}

// Stop only asks. A Serve running on another thread must have returned before this point, because
// it still uses the members after it wakes.
ServicesServer::~ServicesServer() {
    Stop();
    if (pruner.joinable()) pruner.join();
}

void ServicesServer::Dispatch(const HttpRequest& req, HttpResponse& res) {
    // HEAD is routed as GET and reaches the same handlers.
    const std::string method = req.method == "HEAD" ? "GET" : req.method;
    for (const Route& route : routes) {
        const std::string_view path = route.path;
        const bool folder = path.back() == '/';
        if (method != route.method) continue;
        if (folder ? req.path.compare(0, path.size(), path) != 0 : req.path != path) continue;
        // "/configs/game" matches "/configs/" and leaves the name "game"; a bare "/configs/"
        // leaves an empty name, which the handlers refuse.
        Call call{req, ClientOf(req), folder ? req.path.substr(path.size()) : std::string()};
        return (this->*route.handle)(call, res);
    }
    // A known path asked for with another method ends here too, as a 404.
    Refuse(res, 404, "no such endpoint");
}

// Behind a trusted proxy the client is the last address in X-Forwarded-For that is not one of the
// trusted proxies themselves: what the proxy nearest to this server saw. Anyone else's header is ignored.
std::string ServicesServer::ClientOf(const HttpRequest& req) const {
    const std::string peer = CanonicalAddress(req.peer);
    auto trusted = [this](const std::string& a) {
        for (const auto& proxy : config.trustedProxies)
            if (proxy == a) return true;
        return false;
    };
    if (!trusted(peer)) return peer;
    const std::string forwarded = req.header("X-Forwarded-For");
    std::size_t end = forwarded.size();
    // Walks from the right, the end written by the nearest proxy. With P trusted, "A, B, P" skips
    // P and returns B; A is never looked at, since the client could have sent it itself.
    while (end > 0) {
        const std::size_t comma = forwarded.rfind(',', end - 1);
        const std::size_t start = comma == std::string::npos ? 0 : comma + 1;
        const std::string address = CanonicalAddress(forwarded.substr(start, end - start));
        if (address.empty()) break;  // a malformed entry: nothing left of it can be believed
        if (!trusted(address)) return address;
        if (comma == std::string::npos) break;
        // `end` is exclusive, so the next round searches to the left of this comma; a comma at
        // position 0 ends the loop.
        end = comma;
    }
    // Reached when the header is missing or malformed, or names only trusted proxies. Requests
    // like that all count against the proxy's own address.
    return peer;
}

// Counts first and judges after, so refused requests use up the window too. The limits are
// inclusive: with a limit of 60 the 60th request passes and the 61st is refused. On false the
// answer is already written, and the caller must return without touching it.
bool ServicesServer::WithinQuota(const std::string& key, int64_t limit, int64_t bytes, int64_t byteLimit,
                                 HttpResponse& res) {
    const int64_t now = config.now(), window = config.quotas.windowSeconds;
    // Integer division rounds down to the window's start: at 125 with windows of 60 it is 120, and
    // a refusal then says to retry after 120 + 60 - 125 = 55 seconds. The window must not be 0.
    const int64_t start = now / window * window;
    auto used = store->CountUse(key, start, bytes);
    // When the store cannot count, the request is turned away rather than let through uncounted.
    if (!used) {
        Refuse(res, 503, "the server is busy");
        res.cause = used.ErrorText();
        return false;
    }
    if (used->requests <= limit && used->bytes <= byteLimit) return true;
    Refuse(res, 429, "too many requests: try again later");
    res.headers.emplace_back("Retry-After", std::to_string(std::max<int64_t>(1, start + window - now)));
    return false;
}

void ServicesServer::Status(const Call&, HttpResponse& res) {
    Reply(res, 200, Json{{"status", "ok"}, {"service", "pulvano-services"}, {"protocol", protocolVersion}});
}

void ServicesServer::SignIn(const Call& call, HttpResponse& res) {
    // Counted before the body is read, so malformed sign-ins use the quota as well. Zero bytes
    // against INT64_MAX leaves only the number of requests limited. The key's prefix keeps these
    // counts apart from the "events" ones.
    if (!WithinQuota("signin@" + call.client, config.quotas.signInsPerAddress, 0, INT64_MAX, res)) return;
    if (auto body = BodyObject(call.http, true); !body) return Refuse(res, 400, body.ErrorText());
    auto identity = store->CreateIdentity();
    if (!identity) return Fail(res, "the identity could not be stored", identity.ErrorText());
    Reply(res, 200, Json{{"playerId", identity->playerId}, {"token", identity->token}});
}

void ServicesServer::FetchValues(const Call& call, HttpResponse& res) {
    auto player = store->PlayerForToken(BearerToken(call.http));
    if (!player) return Fail(res, "the sign-in could not be checked", player.ErrorText());
    if (!player.Value()) return Refuse(res, 401, "sign in first");
    auto body = BodyObject(call.http, false);
    if (!body) return Refuse(res, 400, body.ErrorText());
    // Both attributes may be left out, but one that is present must be an object.
    for (const char* key : {"userAttributes", "appAttributes"}) {
        auto found = body->find(key);
        if (found != body->end() && !found->is_object())
            return Refuse(res, 400, std::string(key) + " is not an object");
    }
    Json values = Json::object();
    // Read again on each request, so an edited file takes effect without a restart. Without the
    // file the answer is an empty set of values; a file that is there but broken is a 500, with
    // the details kept for the log.
    auto file = ReadFile(config.data / "remote-config.json");
    if (!file) return Fail(res, "the remote configuration cannot be read", file.ErrorText());
    if (file.Value()) {
        auto parsed = engine::ParseJsonObject(*file.Value());
        if (!parsed)
            return Fail(res, "the remote configuration is broken",
                        "remote-config.json is not a JSON object: " + parsed.ErrorText());
        values = std::move(parsed.Value());
    }
    Reply(res, 200, Json{{"values", values}});
}

// The address quota comes before the token lookup, so requests with unknown tokens are limited
// too; the identity quota has to wait until the player is known. Both count the size of the raw
// body, whether or not it later turns out to be valid.
void ServicesServer::TakeEvents(const Call& call, HttpResponse& res) {
    const auto bytes = static_cast<int64_t>(call.http.body.size());
    const Quotas& q = config.quotas;
    if (!WithinQuota("events@" + call.client, q.batchesPerAddress, bytes, q.bytesPerAddress, res)) return;
    auto player = store->PlayerForToken(BearerToken(call.http));
    if (!player) return Fail(res, "the sign-in could not be checked", player.ErrorText());
    if (!player.Value()) return Refuse(res, 401, "sign in first");
    if (!WithinQuota("events#" + *player.Value(), q.batchesPerIdentity, bytes, q.bytesPerIdentity, res))
        return;
    auto body = BodyObject(call.http, false);
    if (!body) return Refuse(res, 400, body.ErrorText());
    auto events = body->find("events");
    if (events == body->end() || !events->is_array() || events->empty() || events->size() > maxEventsPerBatch)
        return Refuse(res, 400,
                      "events must be an array of 1 to " + std::to_string(maxEventsPerBatch) + " events");
    std::vector<StoredEvent> batch;
    // The whole batch is checked before anything is stored, so one bad event refuses them all and
    // the client can send the batch again.
    for (const Json& e : *events) {
        auto event = ReadEvent(e, *player.Value());
        if (!event) return Refuse(res, 400, event.ErrorText());
        batch.push_back(std::move(event.Value()));
    }
    auto stored = store->AddEvents(batch);
    if (!stored) return Fail(res, "the events could not be stored", stored.ErrorText());
    // "accepted" counts the events sent and "stored" the new ones: a batch of 10 in which 3 were
    // sent before answers 10 and 7.
    Reply(res, 200, Json{{"accepted", batch.size()}, {"stored", stored.Value()}});
}

void ServicesServer::ConfigDocument(const Call& call, HttpResponse& res) {
    if (!IsPlainName(call.name)) return Refuse(res, 404, "no such document");
    // The extension is added here, so clients ask for "game" to get configs/game.json. The text is
    // sent as it lies on disk, without being parsed.
    const auto path = config.data / "configs" / (call.name + ".json");
    auto file = ReadFile(path);
    if (!file) return Fail(res, "the document cannot be read", file.ErrorText());
    if (!file.Value()) return Refuse(res, 404, "no such document");
    res.status = 200;
    res.body = std::move(*file.Value());
    res.contentType = ContentTypeOf(path);
}

// A data folder without policies/ of its own serves the documents shipped with the server.
void ServicesServer::PolicyDocument(const Call& call, HttpResponse& res) {
    if (!IsPlainName(call.name)) return Refuse(res, 404, "no such document");
    const auto folder = config.data / "policies";
    std::error_code error;
    // Uses the shipped documents only when the folder is certainly absent. If its state cannot be
    // read, ReadFile below reports the failure. Once the folder exists it replaces the shipped set
    // entirely: a document it lacks is a 404. Names here include the extension, unlike those under
    // /configs/.
    if (!std::filesystem::exists(folder, error) && !error) {
        auto shipped = ShippedPolicy(call.name);
        if (!shipped) return Refuse(res, 404, "no such document");
        res.status = 200;
        res.body = std::string(*shipped);
        res.contentType = ContentTypeOf(call.name);
        return;
    }
    auto file = ReadFile(folder / call.name);
    if (!file) return Fail(res, "the document cannot be read", file.ErrorText());
    if (!file.Value()) return Refuse(res, 404, "no such document");
    res.status = 200;
    res.body = std::move(*file.Value());
    res.contentType = ContentTypeOf(call.name);
}

// May run on several polling threads at once. Each entry is built in full and written with a
// single fputs, so that entries do not mix within a line.
void ServicesServer::Log(const HttpExchange& e) {
    if (observer) observer(e.method, e.path, e.status);
    std::string line;
    if (config.jsonLog) {
        // The path may hold bytes that are not UTF-8, and the cut at 300 can split a character.
        // The replace handler substitutes such bytes, where the default dump would throw. The
        // indent of -1 keeps the entry on one line.
        line = Json{{"time", engine::UtcNowText()},
                    {"method", e.method.substr(0, 16)},
                    {"path", e.path.substr(0, 300)},
                    {"status", e.status},
                    {"bytes", e.bytes},
                    {"latency_ms", static_cast<double>(e.latency.count()) / 1000.0}}
                   .dump(-1, ' ', false, Json::error_handler_t::replace);
    } else {
        line = engine::QuoteForLog(e.method, 16) + " " + engine::QuoteForLog(e.path, 300) + " " +
               std::to_string(e.status);
    }
    line += '\n';
    std::fputs(line.c_str(), config.accessLog);
    std::fflush(config.accessLog);
    if (e.status >= 500) {
        const std::string why = engine::QuoteForLog(e.method, 16) + " " + engine::QuoteForLog(e.path, 300) +
                                " answered " + std::to_string(e.status) + ": " +
                                (e.cause.empty() ? "no cause recorded" : e.cause) + "\n";
        std::fputs(why.c_str(), config.errorLog);
        std::fflush(config.errorLog);
    }
}

void ServicesServer::Prune() {
    const int64_t now = config.now();
    // Quota counts stay for the current window and the one before. At 1000 with windows of 60 the
    // bound is 880: the windows from 900 and 960 stay, and the one from 840 goes.
    auto pruned = store->Prune(config.retention, now, now - 2 * int64_t{config.quotas.windowSeconds});
    if (!pruned) {
        std::fprintf(config.errorLog, "retention: %s\n", pruned.ErrorText().c_str());
        std::fflush(config.errorLog);
    } else if (pruned.Value() > 0) {
        std::fprintf(config.errorLog, "retention: deleted %lld events\n",
                     static_cast<long long>(pruned.Value()));
        std::fflush(config.errorLog);
    }
}

engine::Result<int> ServicesServer::Bind(const std::string& host, int port) {
    return http->Bind(host, port);
}

// Blocks its caller until Stop. A Stop that came earlier makes it return at once, and since the
// flag is not cleared here, a stopped server does not serve again.
void ServicesServer::Serve() {
    {
        std::lock_guard lock(mutex);
        if (stopRequested) return;
    }
    if (auto started = http->Start(); !started) {
        std::fprintf(config.errorLog, "%s\n", started.ErrorText().c_str());
        std::lock_guard lock(mutex);
        // Marks the failed start as a stop, without which WaitUntilServing would wait forever.
        stopRequested = true;
        changed.notify_all();
        return;
    }
    {
        std::lock_guard lock(mutex);
        serving = true;
    }
    changed.notify_all();
    pruner = std::thread([this] {
        std::unique_lock lock(mutex);
        while (!stopRequested) {
            // The mutex is released while pruning, so a slow database delays neither Stop nor
            // WaitUntilServing. The first round runs before any wait, which gives the pruning at
            // start.
            lock.unlock();
            Prune();
            lock.lock();
            // Wakes early when Stop is called; the predicate guards against wakeups without cause.
            changed.wait_for(lock, std::chrono::duration<double>(config.pruneSeconds),
                             [this] { return stopRequested; });
        }
    });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return stopRequested; });
    }
    // Waits for a round of pruning already under way. Requests are still answered until the engine
    // stops on the next line.
    pruner.join();
    http->Stop();
    std::lock_guard lock(mutex);
    serving = false;
}

// Returns as well when the server was stopped or could not start, so returning does not prove that
// it serves.
void ServicesServer::WaitUntilServing() {
    std::unique_lock lock(mutex);
    changed.wait(lock, [this] { return serving || stopRequested; });
}

// Returns at once, while Serve does the actual shutdown. The flag changes under the mutex so that
// no waiter misses the notice between its check and its sleep. Because it takes a mutex, it must
// not be called from a signal handler.
void ServicesServer::Stop() {
    {
        std::lock_guard lock(mutex);
        stopRequested = true;
    }
    changed.notify_all();
}

}  // namespace services_server
