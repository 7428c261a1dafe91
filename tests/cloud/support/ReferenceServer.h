// The reference services server run in the test process on a free loopback port, with a fresh data
// folder; and small servers that misbehave (answer every request with one status). What the server
// stored is read straight from its SQLite file.
#pragma once

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "server/ServicesServer.h"
#include "tests/support/LoopbackPorts.h"

namespace cloudtest {

// A fresh, empty folder under the test scratch folder (a path with a space, as a user's may have).
std::filesystem::path ScratchFolder(const std::string& name);

class ReferenceServer {
public:
    explicit ReferenceServer(const std::filesystem::path& data);
    // With limits of the test's own (quotas, a clock), set on the server's configuration before it starts.
    ReferenceServer(const std::filesystem::path& data,
                    const std::function<void(services_server::ServerConfig&)>& adjust);
    ~ReferenceServer();

    std::string BaseAddress() const { return "http://127.0.0.1:" + std::to_string(port); }
    const std::filesystem::path& Data() const { return data; }
    // Sets the publisher's remote values (remote-config.json).
    void SetRemoteValues(const std::string& json);

    // Requests answered so far, such as Requests("GET", "/status").
    int Requests(const std::string& method, const std::string& path) const;

    long Identities() const;
    long Events(const std::string& name = "") const;

private:
    std::filesystem::path data;
    std::unique_ptr<services_server::ServicesServer> server;
    std::thread thread;
    int port = 0;
    mutable std::mutex mutex;
    std::map<std::string, int> answered;  // guarded by mutex
};

// An HTTP server on loopback that answers every request with the same status and body.
class FixedAnswerServer {
public:
    FixedAnswerServer(int status, std::string body, httplib::Headers headers = {});
    ~FixedAnswerServer();
    std::string BaseAddress() const { return "http://127.0.0.1:" + std::to_string(port); }
    int Requests() const { return requests; }

private:
    httplib::Server http;
    std::thread thread;
    int port = 0;
    std::atomic<int> requests{0};
};

// An HTTP server on loopback that takes every request and never answers until it is destroyed: a
// silent server, for requests that stay in flight.
class SilentServer {
public:
    SilentServer();
    ~SilentServer();
    std::string BaseAddress() const { return "http://127.0.0.1:" + std::to_string(port); }
    int Waiting() const { return waiting; }

private:
    httplib::Server http;
    std::thread thread;
    int port = 0;
    std::mutex mutex;
    std::condition_variable released;
    bool open = false;
    std::atomic<int> waiting{0};
};

// A loopback address where nothing listens: "no internet". Its port stays taken while the process runs.
std::string ClosedAddress();

}  // namespace cloudtest
