// The server's HTTP engine: an event-driven HTTP/1.1 server (a few polling threads, none given to a
// connection that only waits) that bounds what any one client may hold: the size of its headers and body
// however the body is framed, the time it takes to send them, and how many connections it and everyone
// together may keep open. Framing that could be read two ways is refused before any handler sees it.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/Result.h"

namespace services_server {

struct HttpLimits {
    std::size_t maxBodyBytes = 256 * 1024;
    // What one connection may hold for its request line and headers (and the read buffer), in bytes.
    std::size_t connectionMemoryBytes = 32 * 1024;
    int maxHeaders = 100;
    int maxConnections = 4096;
    // Per client address; the addresses of trusted proxies are not limited.
    int maxConnectionsPerAddress = 64;
    int threads = 0;  // polling threads; 0 picks one per processor, 2 to 16
    // From a connection's opening (or its previous answer) to the end of the next request's headers.
    double headerSeconds = 10;
    // From the end of the headers to the end of the body.
    double bodySeconds = 30;
    // A connection on which nothing moves for this long is closed (a client that never reads its answer).
    int idleSeconds = 30;
    int backlog = 4096;
};

struct HttpRequest {
    std::string method;
    std::string path;  // decoded, without the query
    std::string body;
    std::string peer;                                // the address the connection comes from
    std::function<std::string(const char*)> header;  // a header's value, empty when absent
};

struct HttpResponse {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
    // Why a 5xx happened, for the error log only (never sent).
    std::string cause;
};

// What was answered, for the access log: also the requests the engine refused by itself.
struct HttpExchange {
    std::string method;
    std::string path;
    int status = 0;
    std::size_t bytes = 0;  // the answer's body
    std::chrono::microseconds latency{0};
    std::string cause;
};

class HttpEngine {
public:
    using Handler = std::function<void(const HttpRequest&, HttpResponse&)>;
    using Answered = std::function<void(const HttpExchange&)>;
    using Exempt = std::function<bool(const std::string& address)>;

    HttpEngine(HttpLimits limits, Handler handler, Answered answered, Exempt exemptFromAddressLimit);
    ~HttpEngine();
    HttpEngine(const HttpEngine&) = delete;
    HttpEngine& operator=(const HttpEngine&) = delete;

    // Makes the listening socket (with the full backlog, so a burst of connections waits rather than
    // being refused); port 0 picks a free one. Returns the port bound.
    engine::Result<int> Bind(const std::string& host, int port);
    // Starts the polling threads; requests are handled on them.
    engine::Result<void> Start();
    void Stop();

    // Open connections now, for tests and the status of the machine.
    int Connections() const;

    struct State;

private:
    std::unique_ptr<State> state;
};

}  // namespace services_server
