// The services protocol's routes (docs/services-protocol.md) over cpp-httplib: status, anonymous
// sign-in, remote configuration values, analytics intake, configuration documents and policy
// documents. State lives under the data folder; remote-config.json and the documents are read afresh for
// each request, so a publisher edits them while the server runs.
#pragma once

#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/base/Result.h"
#include "server/ServerStore.h"

namespace services_server {

// Bounds on what a client may send.
constexpr std::size_t maxRequestBytes = 256 * 1024;
constexpr std::size_t maxEventsPerBatch = 100;

class ServicesServer {
public:
    // Opens (and makes, if missing) the data folder and its SQLite file.
    static engine::Result<std::unique_ptr<ServicesServer>> Create(const std::filesystem::path& data);

    // Binds the address; port 0 picks a free one. Returns the port bound.
    engine::Result<int> Bind(const std::string& host, int port);
    // Serves until Stop, on the calling thread (requests are handled on the server's own threads).
    void Serve();
    // Any thread. Once Serve has been called, waits for it to be listening, so a stop never goes unseen.
    void Stop();
    // Returns once Serve is listening.
    void WaitUntilServing();

    const std::filesystem::path& Data() const { return data; }

    // Called after each answered request with its method, path and status, on the request's thread.
    // Set before Serve; tests count what was asked through it.
    using Observer = std::function<void(const std::string&, const std::string&, int)>;
    void SetObserver(Observer observer) { this->observer = std::move(observer); }

private:
    ServicesServer(std::filesystem::path data, std::unique_ptr<ServerStore> store);
    void AddRoutes();

    std::filesystem::path data;
    std::unique_ptr<ServerStore> store;
    httplib::Server http;
    Observer observer;
    std::atomic<bool> serving{false};
};

}  // namespace services_server
