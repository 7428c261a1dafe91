// Policy documents on loopback for the viewer's tests: the reference services server in this process,
// serving a scratch data folder whose policies/ holds the app's shipped documents and any a test adds,
// and a bare server for answers the reference server never gives (a hostile error page).
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "tests/support/LoopbackPorts.h"

namespace services_server {
class ServicesServer;
}

namespace apptest {

class PolicyServer {
public:
    // Serves `data`, into whose policies/ folder the documents shipped in server/policies are copied.
    explicit PolicyServer(const std::filesystem::path& data);
    ~PolicyServer();

    // Adds or replaces a document under policies/; the server reads it afresh for each request.
    void Put(const std::string& name, const std::string& body);
    // The address of a document under policies/.
    std::string Url(const std::string& name) const;
    // The server's base address, as --services names it.
    std::string Base() const;

private:
    std::filesystem::path data;
    std::unique_ptr<services_server::ServicesServer> server;
    std::thread thread;
    int port = 0;
};

// A bare HTTP server on loopback answering every GET with the given status and body; a held one waits
// with its answers until Release() (or a long safety bound), so a test sees the viewer while it loads.
class CannedServer {
public:
    CannedServer(int status, std::string body, bool held = false);
    ~CannedServer();
    std::string Url() const;
    void Release();

private:
    httplib::Server http;
    std::thread thread;
    int port = 0;
    std::mutex mutex;
    std::condition_variable released;
    bool held;
};

// A loopback port that nothing listens on.
using testsupport::ClosedLoopbackPort;

}  // namespace apptest
