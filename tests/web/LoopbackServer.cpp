/*
 * Serves HTTP or HTTPS on loopback from a thread of its own and gives handlers a gate to wait at.
 * The mutex guards the gate's flag and the count of waiting handlers, which server threads and the
 * test share. Release() opens the gate for good, so a later Hold() returns at once.
 */
#include "LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "tests/support/HttpLoopback.h"
#include "tests/support/ScratchFolder.h"

namespace engine::testing {
// A hung handler gives up after this, so a faulty test cannot leave a server thread behind for ever.
constexpr auto holdBound = std::chrono::seconds(60);

LoopbackServer::LoopbackServer() : server(std::make_unique<httplib::Server>()) {}

LoopbackServer::LoopbackServer(const std::filesystem::path& certificate, const std::filesystem::path& key)
    : server(std::make_unique<httplib::SSLServer>(certificate.c_str(), key.c_str())), tls(true) {
    if (!server->is_valid()) throw std::runtime_error("the TLS server cannot load its certificate");
}

LoopbackServer::~LoopbackServer() {
    // Held handlers go first: the join waits for the server's threads, and one still in Hold()
    // would keep it waiting up to holdBound.
    Release();
    server->stop();
    if (thread.joinable()) thread.join();
}

void LoopbackServer::Listen() {
    port = testsupport::ServeOnLoopback(*server, thread);
    if (port <= 0) throw std::runtime_error("no loopback port to listen on");
}

std::string LoopbackServer::Url(const std::string& path) const {
    return std::string(tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port) + path;
}

bool LoopbackServer::Hold() {
    std::unique_lock lock(mutex);
    ++holding;
    // The wait gives up the mutex while it sleeps, so Release() and AnyHolding() can get in.
    const bool wasReleased = released.wait_for(lock, holdBound, [this] { return open; });
    --holding;
    return wasReleased;
}

void LoopbackServer::Release() {
    std::lock_guard lock(mutex);
    open = true;
    released.notify_all();
}

bool LoopbackServer::AnyHolding() {
    std::lock_guard lock(mutex);
    return holding > 0;
}

std::filesystem::path ScratchFolder(const std::string& name) {
    return testsupport::FreshScratchFolder("web", name);
}

}  // namespace engine::testing
