// The server's SQLite file: the anonymous identities it has issued (token digests only) and the
// analytics events it has taken in. Safe to call from the server's request threads.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Result.h"
#include "platform/settings/SqliteDatabase.h"

namespace services_server {

struct StoredEvent {
    std::string playerId;
    std::string session;
    std::string name;
    std::string time;
    std::string params;   // a JSON object's text
    std::string eventId;  // the client's own id of the event, so a batch sent twice is stored once
};

class ServerStore {
public:
    static engine::Result<std::unique_ptr<ServerStore>> Open(const std::filesystem::path& file);

    // A new identity; its token is returned once and kept only as a digest.
    struct Identity {
        std::string playerId;
        std::string token;
    };
    engine::Result<Identity> CreateIdentity();
    // The player a token belongs to, or none.
    std::optional<std::string> PlayerForToken(const std::string& token);

    // Stores the batch in one transaction: all of it or none. An event whose id the player has sent
    // before is skipped. Returns how many were new.
    engine::Result<int> AddEvents(const std::vector<StoredEvent>& events);

private:
    explicit ServerStore(std::unique_ptr<engine::SqliteDatabase> database) : database(std::move(database)) {}

    std::mutex mutex;  // One connection, shared by the request threads in turn.
    std::unique_ptr<engine::SqliteDatabase> database;
};

}  // namespace services_server
