/*
 * Runs a services server inside the test process, on a thread of its own and a loopback port. A
 * test makes a folder, gets a config for its store from ConfigFor and hands that to RunningServer,
 * whose constructor returns once the server is serving or has failed to start. Failures are kept
 * as text in why, so a caller checks why after ConfigFor and Ok() after construction.
 */
#include "tests/server/ServerTestSupport.h"

#include <libpq-fe.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/support/ScratchFolder.h"

namespace servertest {

std::string BackendName(Backend backend) {
    return backend == Backend::Sqlite ? "sqlite" : "postgresql";
}

fs::path FreshFolder(const std::string& name) {
    return testsupport::FreshScratchFolder("server tests", name);
}

void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string FreshPostgresDatabase(std::string& why) {
    const char* host = std::getenv("PULVANO_TEST_POSTGRES_HOST");
    const char* user = std::getenv("PULVANO_TEST_POSTGRES_USER");
    if (!host || !*host || !user || !*user) {
        why =
            "no PostgreSQL server for this run: run the suite through its CTest entry, which starts one with "
            "tools/scratch-postgres";
        return {};
    }
    static std::atomic<int> counter{0};
    // The process id keeps apart test processes that share one PostgreSQL server, and the counter
    // keeps apart calls within one process: process 4211 makes t4211_0, then t4211_1.
    const std::string name = "t" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    const std::string base = std::string("postgresql:///postgres?host=") + host + "&user=" + user;
    PGconn* c = PQconnectdb(base.c_str());
    if (PQstatus(c) != CONNECTION_OK) {
        why = std::string("cannot reach the test PostgreSQL: ") + PQerrorMessage(c);
        // libpq needs PQfinish after a failed connection too, and the message must be copied
        // before it.
        PQfinish(c);
        return {};
    }
    PGresult* r = PQexec(c, ("CREATE DATABASE " + name).c_str());
    const bool made = PQresultStatus(r) == PGRES_COMMAND_OK;
    if (!made) why = std::string("cannot make a test database: ") + PQerrorMessage(c);
    PQclear(r);
    PQfinish(c);
    return made ? std::string("postgresql:///") + name + "?host=" + host + "&user=" + user : std::string();
}

services_server::ServerConfig ConfigFor(Backend backend, const fs::path& data, std::string& why) {
    services_server::ServerConfig config;
    config.data = data;
    if (backend == Backend::Postgres) config.database = FreshPostgresDatabase(why);
    config.http.threads = 4;
    return config;
}

RunningServer::RunningServer(services_server::ServerConfig config) {
    // The data folder must exist already, as fopen makes none. Mode "w" empties the logs when a
    // server starts again on the same folder.
    accessLog = std::fopen((config.data / "access.log").c_str(), "w");
    errorLog = std::fopen((config.data / "error.log").c_str(), "w");
    config.accessLog = accessLog;
    config.errorLog = errorLog;
    auto created = services_server::ServicesServer::Create(std::move(config));
    if (!created) {
        why = created.ErrorText();
        return;
    }
    auto bound = created.Value()->Bind("127.0.0.1", 0);
    if (!bound) {
        why = bound.ErrorText();
        return;
    }
    port = bound.Value();
    // Set only once Bind has succeeded, so after a failure Ok() is false and the destructor has no
    // thread to join.
    server = std::move(created.Value());
    thread = std::thread([this] { server->Serve(); });
    server->WaitUntilServing();
}

RunningServer::~RunningServer() {
    if (server) {
        // Stop comes before the join, which waits for Serve to return. The logs close last because
        // the server was given these handles.
        server->Stop();
        thread.join();
        server.reset();
    }
    if (accessLog) std::fclose(accessLog);
    if (errorLog) std::fclose(errorLog);
}

}  // namespace servertest
