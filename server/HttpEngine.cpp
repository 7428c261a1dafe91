#include "server/HttpEngine.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_map>

namespace services_server {
namespace {

using Clock = std::chrono::steady_clock;

std::string AddressText(const sockaddr* address) {
    char text[INET6_ADDRSTRLEN] = {};
    if (!address) return {};
    if (address->sa_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
    } else if (address->sa_family == AF_INET6) {
        const auto* six = reinterpret_cast<const sockaddr_in6*>(address);
        if (IN6_IS_ADDR_V4MAPPED(&six->sin6_addr))
            inet_ntop(AF_INET, &six->sin6_addr.s6_addr[12], text, sizeof text);
        else
            inet_ntop(AF_INET6, &six->sin6_addr, text, sizeof text);
    }
    return text;
}

// Where one connection stands, for the deadlines: waiting for a request's headers, taking in its body,
// or answering (bounded by the engine's idle time instead).
enum class Phase { Headers, Body, Answering };

struct Connection {
    int fd = -1;
    std::string address;
    Phase phase = Phase::Headers;
    Clock::time_point since = Clock::now();
    bool cut = false;
};

struct RequestState {
    Clock::time_point start = Clock::now();
    std::string body;
    bool checked = false;
};

// The headers of a request as the framing checks need them.
struct Framing {
    bool malformedName = false;
    int contentLengths = 0;
    int transferEncodings = 0;
    int headers = 0;
    std::string contentLength;
    std::string transferEncoding;
};

MHD_Result CountFraming(void* cls, MHD_ValueKind, const char* key, const char* value) {
    auto& f = *static_cast<Framing*>(cls);
    ++f.headers;
    // A field name is a token: "Transfer-Encoding : chunked" would be read as no coding here and as
    // chunked by a proxy that trims the name.
    static constexpr std::string_view tokenMarks = "!#$%&'*+-.^_`|~";
    const std::string_view name = key ? key : "";
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) ||
                   tokenMarks.find(c) != std::string_view::npos;
        }))
        f.malformedName = true;
    if (strcasecmp(key, "Content-Length") == 0) {
        ++f.contentLengths;
        f.contentLength = value ? value : "";
    } else if (strcasecmp(key, "Transfer-Encoding") == 0) {
        ++f.transferEncodings;
        f.transferEncoding = value ? value : "";
    }
    return MHD_YES;
}

bool AllDigits(const std::string& text) {
    return !text.empty() && text.size() <= 18 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

struct HttpEngine::State {
    HttpLimits limits;
    Handler handler;
    Answered answered;
    Exempt exempt;
    int listener = -1;
    MHD_Daemon* daemon = nullptr;

    mutable std::mutex mutex;
    std::unordered_map<MHD_Connection*, Connection> connections;  // guarded by mutex
    std::map<std::string, int> perAddress;                        // guarded by mutex

    std::thread sweeper;
    std::mutex sweepMutex;
    std::condition_variable sweepWake;
    bool stopping = false;  // guarded by sweepMutex

    void SetPhase(MHD_Connection* c, Phase phase) {
        std::lock_guard lock(mutex);
        auto found = connections.find(c);
        if (found == connections.end()) return;
        found->second.phase = phase;
        found->second.since = Clock::now();
    }

    std::string PeerOf(MHD_Connection* c) {
        const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
        return AddressText(info ? info->client_addr : nullptr);
    }

    MHD_Result Answer(MHD_Connection* c, const char* method, const char* url, RequestState& request,
                      HttpResponse& response, bool close) {
        SetPhase(c, Phase::Answering);
        MHD_Response* r = MHD_create_response_from_buffer(response.body.size(), response.body.data(),
                                                          MHD_RESPMEM_MUST_COPY);
        if (!r) return MHD_NO;
        MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_TYPE, response.contentType.c_str());
        for (const auto& [name, value] : response.headers)
            MHD_add_response_header(r, name.c_str(), value.c_str());
        if (close) MHD_add_response_header(r, MHD_HTTP_HEADER_CONNECTION, "close");
        const MHD_Result queued = MHD_queue_response(c, static_cast<unsigned>(response.status), r);
        MHD_destroy_response(r);
        if (answered) {
            answered(HttpExchange{
                method, url, response.status, response.body.size(),
                std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - request.start),
                response.cause});
        }
        return queued;
    }

    MHD_Result Refuse(MHD_Connection* c, const char* method, const char* url, RequestState& request,
                      int status, const char* why) {
        HttpResponse response;
        response.status = status;
        response.body = std::string(R"({"error": ")") + why + "\"}";
        // Whatever of the request is left unread cannot be trusted as the start of the next one.
        return Answer(c, method, url, request, response, true);
    }

    // Called by the library after a request's headers, for each piece of its body, and at its end.
    MHD_Result OnRequest(MHD_Connection* c, const char* url, const char* method, const char* uploadData,
                         size_t* uploadSize, void** requestContext) {
        auto* request = static_cast<RequestState*>(*requestContext);
        if (!request) {
            request = new RequestState;
            *requestContext = request;
            SetPhase(c, Phase::Body);
        }
        if (!request->checked) {
            request->checked = true;
            Framing f;
            MHD_get_connection_values(c, MHD_HEADER_KIND, &CountFraming, &f);
            if (f.malformedName) return Refuse(c, method, url, *request, 400, "a header's name is malformed");
            if (f.headers > limits.maxHeaders)
                return Refuse(c, method, url, *request, 431, "too many header fields");
            if (f.contentLengths > 1 || (f.contentLengths == 1 && !AllDigits(f.contentLength)))
                return Refuse(c, method, url, *request, 400, "the request's length is unclear");
            if (f.transferEncodings > 0 && (f.contentLengths > 0 || f.transferEncodings > 1 ||
                                            strcasecmp(f.transferEncoding.c_str(), "chunked") != 0))
                return Refuse(c, method, url, *request, 400, "the request's framing is unclear");
            if (f.contentLengths == 1 && std::stoull(f.contentLength) > limits.maxBodyBytes)
                return Refuse(c, method, url, *request, 413, "the request is too large");
            return MHD_YES;
        }
        if (*uploadSize > 0) {
            if (request->body.size() + *uploadSize > limits.maxBodyBytes) {
                // The library takes no answer while a body streams in: the connection ends here, and
                // the rest of the body is never read.
                if (answered)
                    answered(HttpExchange{
                        method,
                        url,
                        413,
                        0,
                        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - request->start),
                        {}});
                return MHD_NO;
            }
            request->body.append(uploadData, *uploadSize);
            *uploadSize = 0;
            return MHD_YES;
        }
        HttpRequest in;
        in.method = method;
        in.path = url;
        in.body = std::move(request->body);
        in.peer = PeerOf(c);
        in.header = [c](const char* name) {
            const char* value = MHD_lookup_connection_value(c, MHD_HEADER_KIND, name);
            return std::string(value ? value : "");
        };
        HttpResponse response;
        handler(in, response);
        return Answer(c, method, url, *request, response, false);
    }

    void OnConnection(MHD_Connection* c, MHD_ConnectionNotificationCode code) {
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD);
            Connection connection;
            connection.fd = info ? info->connect_fd : -1;
            connection.address = PeerOf(c);
            // Small answers go out at once, not after the kernel's wait for more to send.
            int one = 1;
            if (connection.fd >= 0) setsockopt(connection.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            const bool exempted = exempt && exempt(connection.address);
            std::lock_guard lock(mutex);
            // Admit() turns most away before they cost anything; this count, taken under the lock, is the
            // exact one when several threads accept at once.
            if (++perAddress[connection.address] > limits.maxConnectionsPerAddress && !exempted &&
                connection.fd >= 0) {
                shutdown(connection.fd, SHUT_RDWR);
                connection.cut = true;
            }
            connections.emplace(c, std::move(connection));
        } else {
            // The library closes the socket after this returns: the sweeper, which takes the same lock,
            // never touches a descriptor that has been closed.
            std::lock_guard lock(mutex);
            auto found = connections.find(c);
            if (found == connections.end()) return;
            auto count = perAddress.find(found->second.address);
            if (count != perAddress.end() && --count->second <= 0) perAddress.erase(count);
            connections.erase(found);
        }
    }

    bool Admit(const sockaddr* address) {
        const std::string text = AddressText(address);
        if (exempt && exempt(text)) return true;
        std::lock_guard lock(mutex);
        auto found = perAddress.find(text);
        return found == perAddress.end() || found->second < limits.maxConnectionsPerAddress;
    }

    // Ends connections past their header or body deadline. shutdown() wakes the library's poll on the
    // socket, which then closes it on its own thread.
    void Sweep() {
        std::unique_lock wait(sweepMutex);
        while (!stopping) {
            sweepWake.wait_for(wait, std::chrono::milliseconds(200));
            const auto now = Clock::now();
            std::lock_guard lock(mutex);
            for (auto& [handle, c] : connections) {
                if (c.cut || c.fd < 0) continue;
                const double seconds = std::chrono::duration<double>(now - c.since).count();
                if ((c.phase == Phase::Headers && seconds > limits.headerSeconds) ||
                    (c.phase == Phase::Body && seconds > limits.bodySeconds)) {
                    shutdown(c.fd, SHUT_RDWR);
                    c.cut = true;
                }
            }
        }
    }
};

namespace {

MHD_Result OnRequest(void* cls, MHD_Connection* c, const char* url, const char* method, const char*,
                     const char* uploadData, size_t* uploadSize, void** requestContext) {
    return static_cast<HttpEngine::State*>(cls)->OnRequest(c, url, method, uploadData, uploadSize,
                                                           requestContext);
}

void OnCompleted(void* cls, MHD_Connection* c, void** requestContext, MHD_RequestTerminationCode) {
    delete static_cast<RequestState*>(*requestContext);
    *requestContext = nullptr;
    // The connection waits for its next request's headers from now.
    auto* state = static_cast<HttpEngine::State*>(cls);
    std::lock_guard lock(state->mutex);
    auto found = state->connections.find(c);
    if (found != state->connections.end()) {
        found->second.phase = Phase::Headers;
        found->second.since = Clock::now();
    }
}

void OnConnection(void* cls, MHD_Connection* c, void**, MHD_ConnectionNotificationCode code) {
    static_cast<HttpEngine::State*>(cls)->OnConnection(c, code);
}

MHD_Result Admit(void* cls, const sockaddr* address, socklen_t) {
    return static_cast<HttpEngine::State*>(cls)->Admit(address) ? MHD_YES : MHD_NO;
}

void LogLibrary(void*, const char* format, va_list arguments) {
    char line[512];
    std::vsnprintf(line, sizeof line, format, arguments);
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    std::fprintf(stderr, "http engine: %s\n", text.c_str());
}

}  // namespace

HttpEngine::HttpEngine(HttpLimits limits, Handler handler, Answered answered, Exempt exempt)
    : state(std::make_unique<State>()) {
    state->limits = limits;
    state->handler = std::move(handler);
    state->answered = std::move(answered);
    state->exempt = std::move(exempt);
}

HttpEngine::~HttpEngine() {
    Stop();
    if (state->listener >= 0) close(state->listener);
}

engine::Result<int> HttpEngine::Bind(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || !found)
        return engine::Error{"cannot listen on " + host + ": no such address"};
    std::string why = "no address";
    for (addrinfo* a = found; a; a = a->ai_next) {
        const int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        int one = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        // Accepted connections inherit this on Linux; each is set again when it starts all the same.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (bind(fd, a->ai_addr, a->ai_addrlen) == 0 && listen(fd, state->limits.backlog) == 0) {
            sockaddr_storage bound{};
            socklen_t length = sizeof bound;
            getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
            const int boundPort = bound.ss_family == AF_INET6
                                      ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                      : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
            freeaddrinfo(found);
            state->listener = fd;
            return boundPort;
        }
        why = std::strerror(errno);
        close(fd);
    }
    freeaddrinfo(found);
    return engine::Error{"cannot listen on " + host + ":" + service + ": " + why};
}

engine::Result<void> HttpEngine::Start() {
    if (state->listener < 0) return engine::Error{"nothing to listen on"};
    const HttpLimits& l = state->limits;
    unsigned threads = l.threads > 0 ? static_cast<unsigned>(l.threads)
                                     : std::clamp(std::thread::hardware_concurrency(), 2u, 16u);
    state->daemon = MHD_start_daemon(
        MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_ERROR_LOG | MHD_USE_ITC, 0, &Admit,
        state.get(), &OnRequest, state.get(), MHD_OPTION_EXTERNAL_LOGGER, &LogLibrary, nullptr,
        MHD_OPTION_LISTEN_SOCKET, state->listener, MHD_OPTION_THREAD_POOL_SIZE, threads,
        MHD_OPTION_CONNECTION_LIMIT, static_cast<unsigned>(l.maxConnections),
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, l.connectionMemoryBytes, MHD_OPTION_CONNECTION_TIMEOUT,
        static_cast<unsigned>(l.idleSeconds), MHD_OPTION_NOTIFY_COMPLETED, &OnCompleted, state.get(),
        MHD_OPTION_NOTIFY_CONNECTION, &OnConnection, state.get(), MHD_OPTION_STRICT_FOR_CLIENT, 1,
        MHD_OPTION_END);
    if (!state->daemon) return engine::Error{"the HTTP engine did not start"};
    // The library owns the listening socket from here and closes it when it stops.
    state->listener = -1;
    state->stopping = false;
    state->sweeper = std::thread([s = state.get()] { s->Sweep(); });
    return {};
}

void HttpEngine::Stop() {
    if (!state->daemon) return;
    {
        std::lock_guard lock(state->sweepMutex);
        state->stopping = true;
    }
    state->sweepWake.notify_all();
    state->sweeper.join();
    MHD_stop_daemon(state->daemon);
    state->daemon = nullptr;
}

int HttpEngine::Connections() const {
    std::lock_guard lock(state->mutex);
    return static_cast<int>(state->connections.size());
}

}  // namespace services_server
