// A real HTTP (or HTTPS) server on a free loopback port for the tests, running on its own thread until
// the object goes. Handlers that hang wait on Hold() until the test releases them, so no server thread
// outlives a test.
#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "tests/support/LoopbackPorts.h"

namespace engine::testing {

class LoopbackServer {
public:
    LoopbackServer();
    // A TLS server with the given certificate and key files (PEM).
    LoopbackServer(const std::filesystem::path& certificate, const std::filesystem::path& key);
    ~LoopbackServer();

    httplib::Server& Http() { return *server; }
    // Binds and starts serving; handlers must be set before.
    void Listen();
    int Port() const { return port; }
    std::string Url(const std::string& path) const;

    // Called inside a handler: waits until Release() or the long safety bound. Returns true when it was
    // released rather than timed out.
    bool Hold();
    void Release();
    bool AnyHolding();

private:
    std::unique_ptr<httplib::Server> server;
    bool tls = false;
    int port = 0;
    std::thread thread;
    std::mutex mutex;
    std::condition_variable released;
    bool open = false;
    int holding = 0;
};

// A loopback port that nothing listens on.
using testsupport::ClosedLoopbackPort;

// A fresh, empty folder for one test under the test scratch folder.
std::filesystem::path ScratchFolder(const std::string& name);

}  // namespace engine::testing
