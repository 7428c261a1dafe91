// The reference server in the test process on a loopback port, over either store: an SQLite file in a
// fresh folder, or a fresh database on the PostgreSQL server that tools/scratch-postgres started for this
// run (PULVANO_TEST_POSTGRES_HOST). A run without that server fails its PostgreSQL cases loudly.
#pragma once

#include <httplib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "platform/json/JsonReader.h"
#include "server/ServicesServer.h"

namespace servertest {

namespace fs = std::filesystem;

enum class Backend { Sqlite, Postgres };
std::string BackendName(Backend backend);

// A fresh, empty folder under the test scratch folder.
fs::path FreshFolder(const std::string& name);
void Write(const fs::path& path, const std::string& text);
std::string ReadText(const fs::path& path);

// A postgresql:// address of a new, empty database; empty with `why` set when there is no server.
std::string FreshPostgresDatabase(std::string& why);

// A server config for the backend, its logs going to files in the data folder.
services_server::ServerConfig ConfigFor(Backend backend, const fs::path& data, std::string& why);

class RunningServer {
public:
    explicit RunningServer(services_server::ServerConfig config);
    ~RunningServer();
    bool Ok() const { return server != nullptr; }
    const std::string& Why() const { return why; }
    int Port() const { return port; }
    services_server::ServicesServer& Server() { return *server; }

private:
    std::unique_ptr<services_server::ServicesServer> server;
    std::thread thread;
    int port = 0;
    std::string why;
    FILE* accessLog = nullptr;
    FILE* errorLog = nullptr;
};

}  // namespace servertest
