// The reference services server under load on loopback, on each of its stores: GET /status from 1, 100 and
// 1000 clients on kept-alive connections and on a new connection per request, and analytics batches of 10
// events from kept-alive clients. An event-driven load generator in this process (a few threads, each
// with its own epoll) keeps every client busy for a fixed time and records each answer's latency.
// PostgreSQL is a scratch server started by tools/scratch-postgres with durable commits, as the SQLite file
// is.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "benchmarks/support/Percentile.h"
#include "platform/json/JsonReader.h"
#include "server/ServicesServer.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Only this window counts: the rate is divided by it and latencies are kept from its start. Each
// load lasts 0.3 + 1.5 = 1.8 seconds, so the seven loads of one store take about 12.6 seconds.
constexpr double secondsPerRun = 1.5;
constexpr double warmUpSeconds = 0.3;
constexpr int loadThreads = 4;

// The errors cover the warm-up too, while the rate and percentiles cover only the recorded window.
// They stay 0 when no answer fell into it.
struct LoadResult {
    double rps = 0;
    double p50ms = 0;
    double p99ms = 0;
    long errors = 0;
};

// Returns a non-blocking socket that the caller must close, or -1. With `blocking` the handshake
// is complete on return; without it the connection may still be under way, and the caller has to
// wait until the socket is writable before sending.
int Connect(int port, bool blocking) {
    int fd = socket(AF_INET, SOCK_STREAM | (blocking ? 0 : SOCK_NONBLOCK), 0);
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A non-blocking connect reports EINPROGRESS while the handshake runs, which is no failure.
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
        close(fd);
        return -1;
    }
    // Only the handshake may block. One load thread reads for many clients, so a recv that waited
    // would hold up all the others.
    if (blocking) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

// The length of one whole answer at the front of `in`, or 0 while it is incomplete.
size_t AnswerLength(const std::string& in) {
    const size_t end = in.find("\r\n\r\n");
    if (end == std::string::npos) return 0;
    size_t length = 0;
    const size_t field = in.find("Content-Length: ");
    // The field must lie before the blank line, so that the same words in a body are not taken for
    // the header. The 16 skips "Content-Length: " itself; without the field the body counts as
    // empty.
    if (field != std::string::npos && field < end)
        length = std::strtoul(in.c_str() + field + 16, nullptr, 10);
    // With the blank line at 80 and a Content-Length of 15, the answer is 80 + 4 + 15 = 99 bytes;
    // with 98 received the result is still 0.
    return in.size() >= end + 4 + length ? end + 4 + length : 0;
}

// A client has at most one request under way. An fd of -1 means no connection, `in` holds the
// bytes of an answer not yet whole, and `start` is where its latency is measured from.
struct Client {
    int fd = -1;
    std::string in;
    Clock::time_point start;
};

// One load thread's share of the clients: each sends the request, waits for the whole answer and sends
// it again (on the same connection when kept alive, on a new one otherwise).
class LoadDriver {
public:
    // The request, latencies and error count are held by reference and must outlive the driver.
    // Nothing here is locked, so no two running drivers may share a latency vector or error count.
    LoadDriver(int port, bool keepAlive, int clients, const std::string& request,
               std::vector<float>& latencies, long& errors)
        : port(port),
          keepAlive(keepAlive),
          request(request),
          latencies(latencies),
          errors(errors),
          poller(epoll_create1(0)),
          all(static_cast<size_t>(clients)) {}

    ~LoadDriver() {
        for (const Client& c : all)
            if (c.fd >= 0) close(c.fd);
        close(poller);
    }

    // Runs until `until`; latencies of answers after `recordFrom` are kept.
    void Run(Clock::time_point recordFrom, Clock::time_point until) {
        for (size_t i = 0; i < all.size(); ++i) Begin(i);
        std::vector<epoll_event> ready(256);
        while (Clock::now() < until) {
            // The 20 ms timeout lets the loop notice the deadline even when no answer arrives.
            // Sockets beyond the 256 that fit are reported by a later wait.
            const int n = epoll_wait(poller, ready.data(), static_cast<int>(ready.size()), 20);
            for (int k = 0; k < n; ++k) {
                const size_t i = ready[k].data.u64;
                if (all[i].fd < 0) continue;
                // Only new connections are registered for EPOLLOUT, and SendOnceConnected takes it
                // off again, so each such connection passes here once and its later events are
                // answers.
                if (!keepAlive && (ready[k].events & EPOLLOUT))
                    SendOnceConnected(i);
                else
                    Receive(i, recordFrom);
            }
        }
    }

private:
    // Connects the client when it has no connection, and sends the request (a new connection sends once
    // it is writable).
    void Begin(size_t i) {
        Client& c = all[i];
        if (c.fd < 0) {
            c.fd = Connect(port, keepAlive);
            if (c.fd < 0) {
                ++errors;
                return;
            }
            epoll_event e{};
            e.events = keepAlive ? EPOLLIN : EPOLLIN | EPOLLOUT;
            // The event carries the client's index, which Run uses to find the client again.
            e.data.u64 = i;
            epoll_ctl(poller, EPOLL_CTL_ADD, c.fd, &e);
            c.start = Clock::now();
            // The handshake may not be finished, so SendOnceConnected sends the request. The clock
            // already runs, which makes connecting part of this latency.
            if (!keepAlive) return;
        }
        // On a kept-alive connection the clock restarts with every request, so the time to connect
        // is not counted.
        c.start = keepAlive ? Clock::now() : c.start;
        // Without MSG_NOSIGNAL, sending on a connection the server has closed would raise SIGPIPE
        // and by default end the whole benchmark.
        if (send(c.fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
            ++errors;
    }

    void End(size_t i) {
        Client& c = all[i];
        epoll_ctl(poller, EPOLL_CTL_DEL, c.fd, nullptr);
        close(c.fd);
        c.fd = -1;
        // Leftover bytes would otherwise be read as the front of the next connection's answer.
        c.in.clear();
    }

    void SendOnceConnected(size_t i) {
        Client& c = all[i];
        epoll_event e{};
        // Epoll is level-triggered here and a connected socket is nearly always writable: with
        // EPOLLOUT left on, the next wait would report it again and the request would be sent
        // twice.
        e.events = EPOLLIN;
        e.data.u64 = i;
        epoll_ctl(poller, EPOLL_CTL_MOD, c.fd, &e);
        if (send(c.fd, request.data(), request.size(), MSG_NOSIGNAL) !=
            static_cast<ssize_t>(request.size())) {
            ++errors;
            // End comes first because Begin opens a connection only when the fd is -1.
            End(i);
            Begin(i);
        }
    }

    void Receive(size_t i, Clock::time_point recordFrom) {
        Client& c = all[i];
        const ssize_t got = recv(c.fd, buffer, sizeof buffer, 0);
        // 0 means the server closed the connection before the answer was whole, and counts as an
        // error like a failed read. EAGAIN only means there is nothing to read yet.
        if (got <= 0) {
            if (got < 0 && errno == EAGAIN) return;
            ++errors;
            End(i);
            Begin(i);
            return;
        }
        c.in.append(buffer, static_cast<size_t>(got));
        const size_t length = AnswerLength(c.in);
        // An answer may come in pieces; the client keeps what it has and waits for the next event.
        if (length == 0) return;
        const auto now = Clock::now();
        // An answer other than 200 adds an error, yet its latency is still recorded and it counts
        // towards the rate.
        if (c.in.compare(0, 12, "HTTP/1.1 200") != 0) ++errors;
        if (now >= recordFrom)
            latencies.push_back(std::chrono::duration<float, std::milli>(now - c.start).count());
        c.in.erase(0, length);
        if (!keepAlive) End(i);
        // The next request goes out only after the last answer, so the number of clients is also
        // the greatest number of requests under way.
        Begin(i);
    }

    const int port;
    const bool keepAlive;
    const std::string& request;
    std::vector<float>& latencies;
    long& errors;
    const int poller;
    std::vector<Client> all;
    // One buffer serves all clients of the driver, since they are handled one at a time and the
    // bytes are copied out at once.
    char buffer[16384];
};

void Drive(int port, bool keepAlive, int clients, const std::string& request, Clock::time_point recordFrom,
           Clock::time_point until, std::vector<float>& latencies, long& errors) {
    LoadDriver(port, keepAlive, clients, request, latencies, errors).Run(recordFrom, until);
}

// Splits the clients over the threads, runs one driver on each and merges their results after the
// join. The two time points are fixed once, so all threads record the same window, and connecting
// uses up part of the warm-up.
LoadResult Load(int port, bool keepAlive, int clients, const std::string& request) {
    const auto start = Clock::now();
    const auto recordFrom =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(warmUpSeconds));
    const auto until = recordFrom + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(secondsPerRun));
    const int threads = std::min(loadThreads, clients);
    // Sized before the threads start and not resized after, because each thread holds a reference
    // to its own entry.
    std::vector<std::vector<float>> latencies(static_cast<size_t>(threads));
    std::vector<long> errors(static_cast<size_t>(threads), 0);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // The first threads take the remainder: 10 clients on 4 threads become 3, 3, 2 and 2.
        const int share = clients / threads + (t < clients % threads ? 1 : 0);
        workers.emplace_back(Drive, port, keepAlive, share, std::cref(request), recordFrom, until,
                             std::ref(latencies[static_cast<size_t>(t)]),
                             std::ref(errors[static_cast<size_t>(t)]));
    }
    for (auto& w : workers) w.join();
    std::vector<double> all;
    LoadResult r;
    for (int t = 0; t < threads; ++t) {
        all.insert(all.end(), latencies[static_cast<size_t>(t)].begin(),
                   latencies[static_cast<size_t>(t)].end());
        r.errors += errors[static_cast<size_t>(t)];
    }
    // The errors are kept even when there is no latency to take a percentile of.
    if (all.empty()) return r;
    r.rps = static_cast<double>(all.size()) / secondsPerRun;
    r.p50ms = benchsupport::Percentile(all, 0.50);
    r.p99ms = benchsupport::Percentile(all, 0.99);
    return r;
}

// A blocking request on its own connection, for setting up: the answer's body.
std::string Ask(int port, const std::string& request) {
    int fd = Connect(port, true);
    // Connect leaves the socket non-blocking; the reads below need to wait for data.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string in;
    char buffer[4096];
    // Reads until the server closes the connection, so the request must ask for "Connection:
    // close".
    for (ssize_t got; (got = recv(fd, buffer, sizeof buffer, 0)) > 0;)
        in.append(buffer, static_cast<size_t>(got));
    close(fd);
    const size_t body = in.find("\r\n\r\n");
    return body == std::string::npos ? "" : in.substr(body + 4);
}

// Owns the temporary folder and, if asked for, the scratch PostgreSQL, and removes both when
// destroyed. `url` stays empty when the database did not start, which RunAll checks.
class Scratch {
public:
    explicit Scratch(bool postgres) {
        // The process id keeps benchmarks running at the same time out of each other's folders.
        folder = fs::temp_directory_path() / ("pulvano-server-bench-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        if (!postgres) return;
        const std::string command =
            std::string("'") + PULVANO_SOURCE_DIR + "/tools/scratch-postgres' start --durable";
        FILE* out = popen(command.c_str(), "r");
        std::string text;
        char buffer[512];
        while (out && fgets(buffer, sizeof buffer, out)) text += buffer;
        if (out) pclose(out);
        // The script's output is read to its end and parsed as one JSON object, with the
        // database's folder and url.
        auto info = engine::ParseJsonObject(text);
        if (info) {
            pgFolder = info.Value().value("folder", "");
            url = info.Value().value("url", "");
        }
    }
    ~Scratch() {
        if (!pgFolder.empty())
            std::system(
                (std::string("'") + PULVANO_SOURCE_DIR + "/tools/scratch-postgres' stop '" + pgFolder + "'")
                    .c_str());
        fs::remove_all(folder);
    }
    fs::path folder;
    std::string pgFolder, url;
};

// The server as the load needs it: no quota or connection limit in the way, its logs thrown away.
services_server::ServerConfig BenchConfig(const Scratch& scratch, FILE* devnull) {
    services_server::ServerConfig config;
    config.data = scratch.folder;
    config.database = scratch.url;
    config.http.threads = 8;
    // All clients connect from the loopback address, so a limit per address would apply to the
    // 1000 of them together.
    config.http.maxConnectionsPerAddress = 100000;
    config.http.maxConnections = 100000;
    // All event clients send the same token and so share one identity's quota. The int64_t is
    // needed because shifting a plain int by 40 is undefined.
    config.quotas.batchesPerAddress = config.quotas.batchesPerIdentity = int64_t{1} << 40;
    config.quotas.bytesPerAddress = config.quotas.bytesPerIdentity = int64_t{1} << 50;
    config.quotas.signInsPerAddress = int64_t{1} << 40;
    config.accessLog = config.errorLog = devnull;
    return config;
}

// A batch of ten analytics events, sent by an identity signed in for it.
std::string EventsRequest(int port) {
    // Needs a server that is already serving. The answer's token goes into the request, which
    // every client then repeats unchanged.
    auto token = engine::ParseJsonObject(Ask(
        port,
        "POST /auth/anonymous HTTP/1.1\r\nHost: bench\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}"));
    std::string batch = R"({"events": [)";
    for (int i = 0; i < 10; ++i)
        batch += std::string(i ? "," : "") +
                 R"({"name": "padHit", "time": "2026-12-24T03:10:00Z", "session": )"
                 R"("0123456789abcdef0123456789abcdef", "params": {"pad": "snare", "velocity": 0.8}})";
    batch += "]}";
    return "POST /analytics/events HTTP/1.1\r\nHost: bench\r\nAuthorization: Bearer " +
           (token ? token.Value().value("token", "") : std::string()) +
           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(batch.size()) +
           "\r\n\r\n" + batch;
}

void RunAll(benchmark::State& state, bool postgres) {
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    // Both ends of each connection are in this process, so 1000 clients need about 2000
    // descriptors; the soft limit is raised as far as the hard one allows.
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);

    Scratch scratch(postgres);
    if (postgres && scratch.url.empty()) {
        state.SkipWithError("PostgreSQL did not start");
        return;
    }
    FILE* devnull = std::fopen("/dev/null", "w");
    auto created = services_server::ServicesServer::Create(BenchConfig(scratch, devnull));
    if (!created) {
        state.SkipWithError(created.ErrorText().c_str());
        return;
    }
    auto& server = *created.Value();
    // Port 0 lets the system pick a free port.
    const int port = server.Bind("127.0.0.1", 0).Value();
    // Serve occupies a thread of its own while this one drives the load; EventsRequest below may
    // ask only once the server is serving.
    std::thread serving([&] { server.Serve(); });
    server.WaitUntilServing();

    const std::string store = postgres ? "postgresql" : "sqlite";
    const std::string status = "GET /status HTTP/1.1\r\nHost: bench\r\n\r\n";
    const std::string statusOnce = "GET /status HTTP/1.1\r\nHost: bench\r\nConnection: close\r\n\r\n";
    const std::string events = EventsRequest(port);
    long errors = 0;
    // The name must contain "rps_", as what follows it names the latency counters:
    // "server_status_rps_keepalive_c100" also gives "server_status_p50_ms_keepalive_c100_sqlite".
    auto record = [&](const std::string& name, const std::string& what, const LoadResult& r) {
        state.counters[name + "_" + store] = r.rps;
        state.counters["server_" + what + "_p50_ms_" + name.substr(name.find("rps_") + 4) + "_" + store] =
            r.p50ms;
        state.counters["server_" + what + "_p99_ms_" + name.substr(name.find("rps_") + 4) + "_" + store] =
            r.p99ms;
        errors += r.errors;
    };
    for (auto _ : state) {
        for (int clients : {1, 100, 1000}) {
            const std::string c = "c" + std::to_string(clients);
            record("server_status_rps_keepalive_" + c, "status", Load(port, true, clients, status));
            record("server_status_rps_new_" + c, "status", Load(port, false, clients, statusOnce));
        }
        record("server_events_rps_keepalive_c32", "events", Load(port, true, 32, events));
    }
    state.counters["server_bench_errors_" + store] = static_cast<double>(errors);
    // The order matters: the serving thread must have ended before the server is destroyed, and
    // the server must be gone before its log file is closed and `scratch`, destroyed last, stops
    // the database and removes the folder.
    server.Stop();
    serving.join();
    created.Value().reset();
    std::fclose(devnull);
}

void BM_ServerSqlite(benchmark::State& state) {
    RunAll(state, false);
}
void BM_ServerPostgres(benchmark::State& state) {
    RunAll(state, true);
}
// One iteration is enough, because each load already runs for a fixed time.
BENCHMARK(BM_ServerSqlite)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ServerPostgres)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
