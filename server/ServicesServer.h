// The services protocol's routes (docs/services-protocol.md): status, anonymous sign-in, remote
// configuration values, analytics intake, configuration documents and policy documents, served by the
// bounded HTTP engine with quotas per identity and per client address. State lives in the store (SQLite
// in the data folder, or PostgreSQL); remote-config.json and the documents are read afresh for each
// request, so a publisher edits them while the server runs.
#pragma once

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/base/Result.h"
#include "server/HttpEngine.h"
#include "server/ServerOptions.h"
#include "server/ServerStore.h"

namespace services_server {

// Bounds on what a client may send.
constexpr std::size_t maxRequestBytes = 256 * 1024;
constexpr std::size_t maxEventsPerBatch = 100;

class ServicesServer {
public:
    // Opens (and makes, if missing) the data folder and the store.
    static engine::Result<std::unique_ptr<ServicesServer>> Create(const std::filesystem::path& data);
    static engine::Result<std::unique_ptr<ServicesServer>> Create(ServerConfig config);
    ~ServicesServer();

    // Binds the address; port 0 picks a free one. Returns the port bound.
    engine::Result<int> Bind(const std::string& host, int port);
    // Serves until Stop, on the calling thread (requests are handled on the engine's own threads).
    void Serve();
    // Any thread; also before Serve, which then returns at once.
    void Stop();
    // Returns once Serve is listening.
    void WaitUntilServing();

    const std::filesystem::path& Data() const { return config.data; }
    ServerStore& Store() { return *store; }
    // Runs retention now, as the server does at start and then regularly.
    void Prune();

    // Called after each answered request with its method, path and status, on the request's thread.
    // Set before Serve; tests count what was asked through it.
    using Observer = std::function<void(const std::string&, const std::string&, int)>;
    void SetObserver(Observer observer) { this->observer = std::move(observer); }

    // What a handler knows of the request beyond the engine's view: who sent it.
    struct Call {
        const HttpRequest& http;
        std::string client;  // the client's address, through trusted proxies
        std::string name;    // the path segment after a document route's folder
    };

private:
    ServicesServer(ServerConfig config, std::unique_ptr<ServerStore> store);
    void Dispatch(const HttpRequest& request, HttpResponse& response);
    void Log(const HttpExchange& exchange);
    std::string ClientOf(const HttpRequest& request) const;
    // False, with the 429 set, when `key` is past its quota in this window.
    bool WithinQuota(const std::string& key, int64_t limit, int64_t bytes, int64_t byteLimit,
                     HttpResponse& response);

    void Status(const Call& call, HttpResponse& response);
    void SignIn(const Call& call, HttpResponse& response);
    void FetchValues(const Call& call, HttpResponse& response);
    void TakeEvents(const Call& call, HttpResponse& response);
    void ConfigDocument(const Call& call, HttpResponse& response);
    void PolicyDocument(const Call& call, HttpResponse& response);

    struct Route {
        const char* method;
        const char* path;  // a document route ends with '/' and takes one name after it
        void (ServicesServer::*handle)(const Call&, HttpResponse&);
    };
    static const Route routes[];

    ServerConfig config;
    std::unique_ptr<ServerStore> store;
    std::unique_ptr<HttpEngine> http;
    Observer observer;

    std::mutex mutex;
    std::condition_variable changed;
    bool serving = false;        // guarded by mutex
    bool stopRequested = false;  // guarded by mutex
    std::thread pruner;
};

}  // namespace services_server
