// The server's state behind one interface: the anonymous identities it has issued (token digests only),
// the analytics events it has taken in, and the quota counts of the current time windows. SQLite in the
// data folder is the embedded default; PostgreSQL lets several server instances share one database.
// Safe to call from every request thread. Error texts say why (the database's own words, such as "database
// or disk is full" or "database is locked") and never hold a token or an event's content.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Result.h"

namespace services_server {

struct StoredEvent {
    std::string playerId;
    std::string session;
    std::string name;
    std::string time;
    std::string params;   // a JSON object's text
    std::string eventId;  // the client's own id of the event, so a batch sent twice is stored once
    int64_t Bytes() const {
        return static_cast<int64_t>(session.size() + name.size() + time.size() + params.size() +
                                    eventId.size());
    }
};

// What the store holds, for retention and for operators.
struct StoreTotals {
    int64_t identities = 0;
    int64_t events = 0;
    int64_t eventBytes = 0;
};

// Events older than the age, and then the oldest past the total size, are deleted.
struct Retention {
    int64_t maxAgeSeconds = 90LL * 24 * 3600;
    int64_t maxBytes = 1LL << 30;
};

class ServerStore {
public:
    virtual ~ServerStore() = default;

    // A new identity; its token is returned once and kept only as a digest.
    struct Identity {
        std::string playerId;
        std::string token;
    };
    virtual engine::Result<Identity> CreateIdentity() = 0;
    // The player a token belongs to; none when the token is unknown. An error when the store cannot say.
    virtual engine::Result<std::optional<std::string>> PlayerForToken(const std::string& token) = 0;

    // Stores the batch in one transaction: all of it or none. An event whose id the player has sent
    // before is skipped. Returns how many were new.
    virtual engine::Result<int> AddEvents(const std::vector<StoredEvent>& events) = 0;

    // Counts one request of `bytes` against `key` in the time window that starts at `windowStart`
    // (seconds since the epoch) and returns the window's totals with it included.
    struct Usage {
        int64_t requests = 0;
        int64_t bytes = 0;
    };
    virtual engine::Result<Usage> CountUse(const std::string& key, int64_t windowStart, int64_t bytes) = 0;

    // Deletes what retention no longer keeps and the quota counts of windows that began before
    // `windowsBefore`. Returns how many events were deleted.
    virtual engine::Result<int64_t> Prune(const Retention& retention, int64_t now, int64_t windowsBefore) = 0;

    virtual engine::Result<StoreTotals> Totals() = 0;
};

struct StoreOptions {
    // "postgresql://…" or "postgres://…" opens PostgreSQL; anything else is an SQLite file's path.
    std::string database;
    int connections = 8;          // PostgreSQL: connections kept open, at most one per request thread
    int busyMilliseconds = 5000;  // how long a write waits for a lock held elsewhere before it fails
};

bool IsPostgresAddress(const std::string& database);
engine::Result<std::unique_ptr<ServerStore>> OpenStore(const StoreOptions& options);
engine::Result<std::unique_ptr<ServerStore>> OpenSqliteStore(const StoreOptions& options);
engine::Result<std::unique_ptr<ServerStore>> OpenPostgresStore(const StoreOptions& options);

int64_t NowSeconds();

}  // namespace services_server
