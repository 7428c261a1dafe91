// The reference server's command line: where it listens, where its state lives, and the limits it holds
// every client to.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/Result.h"
#include "server/HttpEngine.h"
#include "server/ServerStore.h"

namespace services_server {

// What one identity and one client address may do in each time window; past it, requests are answered
// 429 with the seconds to the window's end in Retry-After.
struct Quotas {
    int windowSeconds = 60;
    int64_t signInsPerAddress = 60;
    int64_t batchesPerIdentity = 30;
    int64_t batchesPerAddress = 600;
    int64_t bytesPerIdentity = 2LL << 20;
    int64_t bytesPerAddress = 32LL << 20;
};

struct ServerConfig {
    std::filesystem::path data;  // required
    // Empty: services.db in the data folder. Otherwise an SQLite file or a postgresql:// address.
    std::string database;
    HttpLimits http;
    Quotas quotas;
    Retention retention;
    // Requests from these addresses carry the client's address in X-Forwarded-For.
    std::vector<std::string> trustedProxies;
    bool jsonLog = false;
    int busyMilliseconds = 5000;
    double pruneSeconds = 600;  // how often retention runs (and once at start)
    // Seconds since the epoch, for quota windows and retention; tests set a clock of their own.
    std::function<int64_t()> now = NowSeconds;
    FILE* accessLog = stdout;
    FILE* errorLog = stderr;
};

struct ServerOptions {
    std::string host = "127.0.0.1";  // loopback unless the publisher asks for more
    int port = 8080;                 // 0 picks a free port, printed at start
    bool help = false;
    ServerConfig config;
};

engine::Result<ServerOptions> ParseServerOptions(const std::vector<std::string>& args);
const char* ServerHelp();

}  // namespace services_server
