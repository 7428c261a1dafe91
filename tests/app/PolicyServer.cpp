/*
 * Runs real HTTP servers inside the test process, each on its own thread and loopback port, so
 * documents are fetched over a socket. One fills a data folder with the shipped documents and lets
 * the reference server answer from it; the other gives every GET one fixed answer, which can be
 * held back until released. Unless setup fails, the port is known when the constructor returns, so
 * addresses can be built at once. Both destructors stop the server before joining its thread.
 */
#include "PolicyServer.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <fstream>

#include "server/ServicesServer.h"
#include "tests/support/HttpLoopback.h"

namespace apptest {

namespace fs = std::filesystem;

PolicyServer::PolicyServer(const fs::path& folder) : data(folder) {
    fs::create_directories(data / "policies");
    // The documents shipped for the reference server sit beside the assets in the repository.
    const fs::path shipped = fs::path(PULVANO_DEFAULT_ASSET_DIR).parent_path() / "server" / "policies";
    for (const auto& entry : fs::directory_iterator(shipped))
        fs::copy_file(entry.path(), data / "policies" / entry.path().filename(),
                      fs::copy_options::overwrite_existing);
    auto created = services_server::ServicesServer::Create(data);
    if (!created) {
        // The test is marked failed but runs on, with server null, port 0 and no thread started;
        // the destructor's two checks allow for that.
        ADD_FAILURE() << created.ErrorText();
        return;
    }
    server = std::move(created.Value());
    // Port 0 lets the system pick a free port, which Bind returns.
    auto bound = server->Bind("127.0.0.1", 0);
    if (!bound) {
        ADD_FAILURE() << bound.ErrorText();
        return;
    }
    port = bound.Value();
    thread = std::thread([this] { server->Serve(); });
    // A stop before Serve has begun would go unseen and the destructor would wait for ever.
    server->WaitUntilServing();
}

PolicyServer::~PolicyServer() {
    if (server) server->Stop();
    if (thread.joinable()) thread.join();
}

void PolicyServer::Put(const std::string& name, const std::string& body) {
    std::ofstream(data / "policies" / name, std::ios::binary | std::ios::trunc) << body;
}

std::string PolicyServer::Base() const {
    return "http://127.0.0.1:" + std::to_string(port);
}

std::string PolicyServer::Url(const std::string& name) const {
    return Base() + "/policies/" + name;
}

CannedServer::CannedServer(int status, std::string body, bool held) : held(held) {
    http.Get(".*", [this, status, body](const httplib::Request&, httplib::Response& res) {
        {
            std::unique_lock lock(mutex);
            released.wait_for(lock, std::chrono::seconds(20), [this] { return !this->held; });
        }
        res.status = status;
        res.set_content(body, "text/html");
    });
    // One request a connection, so stopping never waits out a kept-alive one.
    http.set_keep_alive_max_count(1);
    port = testsupport::ServeOnLoopback(http, thread);
}

void CannedServer::Release() {
    {
        std::lock_guard lock(mutex);
        held = false;
    }
    released.notify_all();
}

CannedServer::~CannedServer() {
    // A handler still holding its answer would otherwise keep the shutdown waiting for up to 20
    // seconds.
    Release();
    http.stop();
    if (thread.joinable()) thread.join();
}

std::string CannedServer::Url() const {
    return "http://127.0.0.1:" + std::to_string(port) + "/policies/x.txt";
}

}  // namespace apptest
