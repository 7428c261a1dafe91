/*
 * Serves a small JSON API over httplib: anonymous sign-in, remote configuration, analytics events
 * and documents from the data folder. Create prepares the folder and the store, and the
 * constructor sets limits and routes before a port is opened. Bind then takes the port, and Serve
 * runs the listening loop until Stop. Handlers check the token first where one is needed, then the
 * body, and answer through Reply or Refuse; what must outlast a request lives in the store or in
 * files.
 */
#include "server/ServicesServer.h"

#include <cstdio>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>

#include "platform/base/LogQuote.h"
#include "platform/json/JsonReader.h"

namespace services_server {
namespace {

using engine::Json;

constexpr int protocolVersion = 1;

void Reply(httplib::Response& res, int status, const Json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
}

// Returns nothing, so a handler can refuse and leave in one statement with "return Refuse(...)".
void Refuse(httplib::Response& res, int status, const std::string& why) {
    Reply(res, status, Json{{"error", why}});
}

// A name that may become one file name under a folder: no separators, no leading dot, nothing that
// could climb out of it.
bool IsPlainName(const std::string& name) {
    // regex_match needs the whole name to fit, up to 128 characters. "terms.html" passes; "../x",
    // ".env" and an empty name do not.
    static const std::regex plain("[A-Za-z0-9][A-Za-z0-9._-]{0,127}");
    return std::regex_match(name, plain);
}

// None stands for a missing path, a folder or a file that cannot be opened; an empty file is an
// empty text. The error_code form keeps a failed lookup from throwing.
std::optional<std::string> ReadFile(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Compares the extension exactly, so "A.JSON" is served as plain bytes.
std::string ContentTypeOf(const std::filesystem::path& path) {
    const std::string ext = path.extension().string();
    if (ext == ".json") return "application/json";
    if (ext == ".txt") return "text/plain; charset=utf-8";
    if (ext == ".html" || ext == ".htm") return "text/html; charset=utf-8";
    if (ext == ".md") return "text/markdown; charset=utf-8";
    return "application/octet-stream";
}

// The body as a JSON object; an empty body reads as {} when that is allowed.
std::optional<Json> BodyObject(const httplib::Request& req, bool emptyAllowed, std::string& why) {
    if (req.body.empty() && emptyAllowed) return Json::object();
    auto parsed = engine::ParseJsonObject(req.body);
    if (!parsed) {
        why = "the body is not a JSON object";
        return std::nullopt;
    }
    return std::move(parsed.Value());
}

// The bearer token of the request, when it has one.
std::string BearerToken(const httplib::Request& req) {
    const std::string header = req.get_header_value("Authorization");
    const std::string prefix = "Bearer ";
    // The scheme is matched with its case and its single space. A header of just "Bearer " carries
    // no token and gives the same empty text as no header.
    if (header.size() <= prefix.size() || header.compare(0, prefix.size(), prefix) != 0) return {};
    return header.substr(prefix.size());
}

// Counts bytes of UTF-8, not characters, so text outside ASCII reaches the limit sooner.
bool IsShortText(const Json& value, std::size_t most) {
    return value.is_string() && value.get_ref<const std::string&>().size() <= most;
}

// One analytics event as the protocol allows it; the reason it is refused otherwise.
std::optional<StoredEvent> ReadEvent(const Json& e, const std::string& playerId, std::string& why) {
    static const std::regex eventName("[A-Za-z][A-Za-z0-9_]{0,63}");
    if (!e.is_object()) {
        why = "an event is not an object";
        return std::nullopt;
    }
    static const std::regex eventId("[A-Za-z0-9-]{1,64}");
    const auto name = e.find("name"), time = e.find("time"), session = e.find("session"),
               params = e.find("params"), id = e.find("id");
    if (name == e.end() || !name->is_string() ||
        !std::regex_match(name->get_ref<const std::string&>(), eventName)) {
        why = "an event's name is missing or not a plain name";
        return std::nullopt;
    }
    // Only type and length are checked; the time is stored as the client wrote it and is not read
    // as a date.
    if (time == e.end() || !IsShortText(*time, 40) || session == e.end() || !IsShortText(*session, 64)) {
        why = "an event's time or session is missing or too long";
        return std::nullopt;
    }
    // The id may be left out, but one that is present has to fit the pattern.
    if (id != e.end() && !(id->is_string() && std::regex_match(id->get_ref<const std::string&>(), eventId))) {
        why = "an event's id is not 1 to 64 letters, digits or dashes";
        return std::nullopt;
    }
    // An event without params is stored with "{}", so the column holds an object's text either
    // way.
    Json kept = Json::object();
    if (params != e.end()) {
        if (!params->is_object() || params->size() > 32) {
            why = "an event's params are not an object of at most 32 values";
            return std::nullopt;
        }
        for (const auto& [key, value] : params->items()) {
            // Arrays, nested objects and null are refused, which together with the 32 values and
            // the length limits bounds what one event can store.
            if (key.size() > 64 || !(value.is_number() || value.is_boolean() || IsShortText(value, 256))) {
                why = "an event's param is not a short text, number or flag";
                return std::nullopt;
            }
        }
        kept = *params;
    }
    // The order follows StoredEvent's fields. The player comes from the caller's token and not
    // from the event, so a client cannot name another player here.
    return StoredEvent{playerId, *session,    *name,
                       *time,    kept.dump(), id != e.end() ? id->get<std::string>() : ""};
}

}  // namespace

// A folder that already exists is not an error. Both steps that can fail run before the
// constructor, which has no Result to report them with.
engine::Result<std::unique_ptr<ServicesServer>> ServicesServer::Create(const std::filesystem::path& data) {
    std::error_code error;
    std::filesystem::create_directories(data, error);
    if (error) return engine::Error{"cannot make the data folder " + data.string() + ": " + error.message()};
    auto store = ServerStore::Open(data / "services.db");
    if (!store) return engine::Error{store.ErrorText()};
    return std::unique_ptr<ServicesServer>(new ServicesServer(data, std::move(store.Value())));
}

ServicesServer::ServicesServer(std::filesystem::path data, std::unique_ptr<ServerStore> store)
    : data(std::move(data)), store(std::move(store)) {
    http.set_payload_max_length(maxRequestBytes);
    http.set_read_timeout(10, 0);
    http.set_write_timeout(10, 0);
    // Short, so that stopping the server does not wait long on a client's idle connection.
    http.set_keep_alive_timeout(1);
    // httplib calls this once a response is ready, refusals included. The path is the client's own
    // text, so it is quoted and cut before it reaches the output; the observer gets it unquoted.
    http.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        if (observer) observer(req.method, req.path, res.status);
        std::printf("%s %s %d\n", engine::QuoteForLog(req.method, 16).c_str(),
                    engine::QuoteForLog(req.path, 300).c_str(), res.status);
        std::fflush(stdout);
    });
    AddRoutes();
}

void ServicesServer::AddRoutes() {
    http.Get("/status", [](const httplib::Request&, httplib::Response& res) {
        Reply(res, 200,
              Json{{"status", "ok"}, {"service", "pulvano-services"}, {"protocol", protocolVersion}});
    });

    http.Post("/auth/anonymous", [this](const httplib::Request& req, httplib::Response& res) {
        std::string why;
        // The body has to be an object or empty, but none of its fields are read.
        if (!BodyObject(req, true, why)) return Refuse(res, 400, why);
        auto identity = store->CreateIdentity();
        if (!identity) return Refuse(res, 500, "the identity could not be stored");
        Reply(res, 200, Json{{"playerId", identity->playerId}, {"token", identity->token}});
    });

    http.Post("/remote-config/fetch", [this](const httplib::Request& req, httplib::Response& res) {
        if (!store->PlayerForToken(BearerToken(req))) return Refuse(res, 401, "sign in first");
        std::string why;
        auto body = BodyObject(req, false, why);
        if (!body) return Refuse(res, 400, why);
        for (const char* key : {"userAttributes", "appAttributes"}) {
            auto found = body->find(key);
            // Either attribute may be absent; one that is given must be an object.
            if (found != body->end() && !found->is_object())
                return Refuse(res, 400, std::string(key) + " is not an object");
        }
        Json values = Json::object();
        // Read again on each fetch, so an edit takes effect without a restart. With no such file
        // the reply holds empty values.
        if (auto text = ReadFile(data / "remote-config.json")) {
            auto parsed = engine::ParseJsonObject(*text);
            if (!parsed) {
                // The parser's message goes to the server's own error output, while the client
                // gets only the general reason.
                std::fprintf(stderr, "remote-config.json is not a JSON object: %s\n",
                             parsed.ErrorText().c_str());
                return Refuse(res, 500, "the remote configuration is broken");
            }
            values = std::move(parsed.Value());
        }
        Reply(res, 200, Json{{"values", values}});
    });

    http.Post("/analytics/events", [this](const httplib::Request& req, httplib::Response& res) {
        auto player = store->PlayerForToken(BearerToken(req));
        if (!player) return Refuse(res, 401, "sign in first");
        std::string why;
        auto body = BodyObject(req, false, why);
        if (!body) return Refuse(res, 400, why);
        auto events = body->find("events");
        if (events == body->end() || !events->is_array() || events->empty() ||
            events->size() > maxEventsPerBatch)
            return Refuse(res, 400,
                          "events must be an array of 1 to " + std::to_string(maxEventsPerBatch) + " events");
        std::vector<StoredEvent> batch;
        // The whole batch is read before any of it is stored, so one bad event refuses all of them
        // and the client can send the batch again.
        for (const Json& e : *events) {
            auto event = ReadEvent(e, *player, why);
            if (!event) return Refuse(res, 400, why);
            batch.push_back(std::move(*event));
        }
        auto stored = store->AddEvents(batch);
        if (!stored) return Refuse(res, 500, "the events could not be stored");
        // Sending 5 events of which 2 were stored earlier answers accepted 5 and stored 3; both
        // count as success, so a client may repeat a batch whose reply it lost.
        Reply(res, 200, Json{{"accepted", batch.size()}, {"stored", stored.Value()}});
    });

    // Makes the handler for one folder. The handler keeps the folder as a bare pointer, which
    // holds because the callers pass string literals.
    auto document = [this](const char* folder) {
        return [this, folder](const httplib::Request& req, httplib::Response& res) {
            const std::string name = req.matches[1];
            // Must come before the path is built from the name. A bad name and a missing file get
            // the same answer.
            if (!IsPlainName(name)) return Refuse(res, 404, "no such document");
            // A config is asked for without its extension: "level" reads configs/level.json. A
            // policy is asked for by its full file name.
            const auto path = data / folder / (std::string(folder) == "configs" ? name + ".json" : name);
            auto text = ReadFile(path);
            if (!text) return Refuse(res, 404, "no such document");
            res.status = 200;
            res.set_content(*text, ContentTypeOf(path));
        };
    };
    http.Get(R"(/configs/([^/]+))", document("configs"));
    http.Get(R"(/policies/([^/]+))", document("policies"));

    // Also runs for refusals made by the handlers above; their body is already set and is left
    // alone. An empty body means httplib refused the request itself, for example for an unknown
    // path.
    http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty())
            Refuse(res, res.status, res.status == 404 ? "no such endpoint" : "the request was refused");
    });
}

// Returns the port really in use, which for port 0 is the one the system picked and the caller
// cannot know otherwise.
engine::Result<int> ServicesServer::Bind(const std::string& host, int port) {
    if (port == 0) {
        const int bound = http.bind_to_any_port(host);
        if (bound <= 0) return engine::Error{"cannot listen on " + host};
        return bound;
    }
    if (!http.bind_to_port(host, port))
        return engine::Error{"cannot listen on " + host + ":" + std::to_string(port)};
    return port;
}

void ServicesServer::Serve() {
    // Set before the loop begins, so that a Stop arriving in between knows there is a start to
    // wait for. The next call blocks until the server is stopped.
    serving = true;
    http.listen_after_bind();
}

// Needs Serve to be running, or about to run, on another thread; without it the wait does not end.
void ServicesServer::WaitUntilServing() {
    while (!http.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// httplib's stop does nothing before the listening loop has begun, so it waits for that first.
void ServicesServer::Stop() {
    // Skipped when Serve was never called, as the wait would then go on for ever.
    if (serving) WaitUntilServing();
    http.stop();
}

}  // namespace services_server
