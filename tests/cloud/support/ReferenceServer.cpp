/*
 * Runs HTTP servers inside the test process, each on its own thread and loopback port, so a test
 * can talk to them like a client. Constructors return once a port is known, and destructors stop
 * the server before joining its thread. The reference server tallies answered requests through an
 * observer, while its stored rows are counted by opening its database file separately. The other
 * two servers give one fixed reply, or hold each request until released.
 */
#include "tests/cloud/support/ReferenceServer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "platform/settings/SqliteDatabase.h"
#include "tests/support/HttpLoopback.h"
#include "tests/support/ScratchFolder.h"

namespace cloudtest {
std::filesystem::path ScratchFolder(const std::string& name) {
    return testsupport::FreshScratchFolder("cloud tests", name);
}

ReferenceServer::ReferenceServer(const std::filesystem::path& dataIn)
    : ReferenceServer(dataIn, [](services_server::ServerConfig&) {}) {}

ReferenceServer::ReferenceServer(const std::filesystem::path& dataIn,
                                 const std::function<void(services_server::ServerConfig&)>& adjust)
    : data(dataIn) {
    services_server::ServerConfig config;
    config.data = data;
    adjust(config);
    auto created = services_server::ServicesServer::Create(std::move(config));
    if (!created) throw std::runtime_error(created.ErrorText());
    server = std::move(created.Value());
    // The tally key is method, space, path, so a GET of /status counts under "GET /status";
    // Requests must build the same key. The lock is needed because answers are reported while the
    // test thread may be reading.
    server->SetObserver([this](const std::string& method, const std::string& path, int) {
        std::lock_guard lock(mutex);
        ++answered[method + " " + path];
    });
    // Port 0 lets the system pick a free port. A failure here throws before the thread starts, so
    // there is nothing to join.
    auto bound = server->Bind("127.0.0.1", 0);
    if (!bound) throw std::runtime_error(bound.ErrorText());
    port = bound.Value();
    thread = std::thread([this] { server->Serve(); });
    server->WaitUntilServing();
}

ReferenceServer::~ReferenceServer() {
    server->Stop();
    thread.join();
}

int ReferenceServer::Requests(const std::string& method, const std::string& path) const {
    std::lock_guard lock(mutex);
    auto found = answered.find(method + " " + path);
    return found == answered.end() ? 0 : found->second;
}

void ReferenceServer::SetRemoteValues(const std::string& json) {
    std::ofstream(data / "remote-config.json", std::ios::binary | std::ios::trunc) << json;
}

namespace {

// Returns the first column of the first row, or -1 when any step fails, so an error differs from a
// count of 0. An empty value binds nothing, so the SQL must then have no placeholder.
long CountRows(const std::filesystem::path& db, const std::string& sql, const std::string& value) {
    auto opened = engine::SqliteDatabase::Open(db, engine::SqliteDatabase::Mode::ReadWrite);
    if (!opened.database) return -1;
    // The server may hold a lock on the same file, so wait for it rather than fail at once.
    opened.database->SetBusyTimeout(5000);
    auto query = opened.database->Prepare(sql);
    if (!query) return -1;
    if (!value.empty() && !query->Bind(1, value)) return -1;
    if (query->Next() != engine::SqliteStatement::Step::Row) return -1;
    return static_cast<long>(query->IntegerAt(0));
}

}  // namespace

long ReferenceServer::Identities() const {
    return CountRows(data / "services.db", "SELECT count(*) FROM identities", "");
}

long ReferenceServer::Events(const std::string& name) const {
    return name.empty() ? CountRows(data / "services.db", "SELECT count(*) FROM events", "")
                        : CountRows(data / "services.db", "SELECT count(*) FROM events WHERE name = ?", name);
}

FixedAnswerServer::FixedAnswerServer(int status, std::string body, httplib::Headers headers) {
    // Status, body and headers are captured by copy because the handler outlives the constructor's
    // parameters.
    auto answer = [this, status, body, headers](const httplib::Request&, httplib::Response& res) {
        ++requests;
        res.status = status;
        for (const auto& [name, value] : headers) res.set_header(name, value);
        res.set_content(body, "application/json");
    };
    http.Get(".*", answer);
    http.Post(".*", answer);
    http.set_keep_alive_timeout(1);
    port = testsupport::ServeOnLoopback(http, thread);
}

FixedAnswerServer::~FixedAnswerServer() {
    http.stop();
    thread.join();
}

SilentServer::SilentServer() {
    auto hold = [this](const httplib::Request&, httplib::Response& res) {
        ++waiting;
        std::unique_lock lock(mutex);
        // Bounded, so that a faulty test cannot leave a server thread behind for ever.
        released.wait_for(lock, std::chrono::seconds(120), [this] { return open; });
        --waiting;
        res.status = 503;
    };
    http.Get(".*", hold);
    http.Post(".*", hold);
    http.set_keep_alive_timeout(1);
    port = testsupport::ServeOnLoopback(http, thread);
}

SilentServer::~SilentServer() {
    {
        // Setting the flag under the mutex keeps a handler from missing the wake-up between its
        // check and its sleep. This must precede the join, which would otherwise wait for held
        // requests to time out.
        std::lock_guard lock(mutex);
        open = true;
    }
    released.notify_all();
    http.stop();
    thread.join();
}

std::string ClosedAddress() {
    return "http://127.0.0.1:" + std::to_string(testsupport::ClosedLoopbackPort());
}

}  // namespace cloudtest
