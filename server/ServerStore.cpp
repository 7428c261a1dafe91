/*
 * Keeps identities and events in one SQLite connection, which a mutex hands to one calling thread
 * at a time. Open prepares the file and its tables before a store exists, so the other methods can
 * count on them. A token leaves CreateIdentity in the clear but is stored as its digest, and
 * PlayerForToken digests what it is given to find the row again.
 */
#include "server/ServerStore.h"

#include <chrono>

#include "server/Secrets.h"

namespace services_server {
namespace {

using engine::Error;
using engine::SqliteStatement;

int64_t NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

engine::Result<std::unique_ptr<ServerStore>> ServerStore::Open(const std::filesystem::path& file) {
    auto opened = engine::SqliteDatabase::Open(file, engine::SqliteDatabase::Mode::ReadWriteCreate);
    if (!opened.database) return Error{"cannot open " + file.string() + ": " + opened.errorMessage};
    auto& db = *opened.database;
    // Waits up to 5 seconds for another connection's lock before a statement fails as busy.
    db.SetBusyTimeout(5000);
    // Each statement can be repeated on a file that already has its tables, so opening an existing
    // store keeps its rows.
    if (!db.Execute("PRAGMA journal_mode=WAL") ||
        !db.Execute(
            "CREATE TABLE IF NOT EXISTS identities (player_id TEXT PRIMARY KEY, token_sha256 TEXT NOT NULL "
            "UNIQUE, created INTEGER NOT NULL)") ||
        !db.Execute("CREATE TABLE IF NOT EXISTS events (id INTEGER PRIMARY KEY, player_id TEXT NOT NULL, "
                    "session TEXT "
                    "NOT NULL, name TEXT NOT NULL, time TEXT NOT NULL, params TEXT NOT NULL, received "
                    "INTEGER NOT NULL, event_id TEXT)") ||
        !db.Execute("CREATE UNIQUE INDEX IF NOT EXISTS events_once ON events (player_id, event_id)"))
        return Error{"cannot prepare " + file.string() + ": " + db.ErrorMessage()};
    // The constructor is private, which std::make_unique could not reach.
    return std::unique_ptr<ServerStore>(new ServerStore(std::move(opened.database)));
}

engine::Result<ServerStore::Identity> ServerStore::CreateIdentity() {
    // 16 bytes give a player id of 32 hex characters, and 32 bytes give a token of 64.
    Identity identity{RandomHex(16), RandomHex(32)};
    if (identity.playerId.empty() || identity.token.empty()) return Error{"no random bytes for an identity"};
    std::lock_guard lock(mutex);
    auto insert =
        database->Prepare("INSERT INTO identities (player_id, token_sha256, created) VALUES (?, ?, ?)");
    // An insert yields no rows, so Done is its success; a clash with a stored id or token digest
    // ends in the error.
    if (!insert || !insert->Bind(1, identity.playerId) || !insert->Bind(2, Sha256Hex(identity.token)) ||
        !insert->Bind(3, NowSeconds()) || insert->Next() != SqliteStatement::Step::Done)
        return Error{"cannot store an identity: " + database->ErrorMessage()};
    return identity;
}

std::optional<std::string> ServerStore::PlayerForToken(const std::string& token) {
    std::lock_guard lock(mutex);
    auto query = database->Prepare("SELECT player_id FROM identities WHERE token_sha256 = ?");
    if (!query || !query->Bind(1, Sha256Hex(token)) || query->Next() != SqliteStatement::Step::Row)
        return std::nullopt;
    return std::string(query->TextAt(0));
}

engine::Result<int> ServerStore::AddEvents(const std::vector<StoredEvent>& events) {
    std::lock_guard lock(mutex);
    // Takes the write lock at the start, so waiting for another writer happens here and not
    // halfway through the batch.
    if (!database->Execute("BEGIN IMMEDIATE"))
        return Error{"cannot store events: " + database->ErrorMessage()};
    auto insert = database->Prepare(
        "INSERT OR IGNORE INTO events (player_id, session, name, time, params, received, event_id) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)");
    // Tells what the last insert did: 1 for a new row, 0 for one ignored as a duplicate. Three
    // events of which one was stored before add up to 2.
    auto changes = database->Prepare("SELECT changes()");
    bool ok = insert.has_value() && changes.has_value();
    int added = 0;
    const int64_t now = NowSeconds();
    for (size_t i = 0; ok && i < events.size(); ++i) {
        const StoredEvent& e = events[i];
        // SQLite refuses new bindings on a statement that has been stepped until it is reset.
        insert->Reset();
        ok = insert->Bind(1, e.playerId) && insert->Bind(2, e.session) && insert->Bind(3, e.name) &&
             insert->Bind(4, e.time) && insert->Bind(5, e.params) && insert->Bind(6, now) &&
             // No id binds NULL, which the unique index never matches: such events are always new.
             (e.eventId.empty() || insert->Bind(7, e.eventId)) &&
             insert->Next() == SqliteStatement::Step::Done;
        if (ok) {
            changes->Reset();
            ok = changes->Next() == SqliteStatement::Step::Row;
            if (ok) added += static_cast<int>(changes->IntegerAt(0));
        }
    }
    if (!ok) {
        // Saved first, since the ROLLBACK would replace the connection's last error.
        const std::string message = database->ErrorMessage();
        insert.reset();
        changes.reset();
        (void)database->Execute("ROLLBACK");
        return Error{"cannot store events: " + message};
    }
    // Ends both statements before the transaction closes; the changes() query has stopped on its
    // row and would otherwise still be open.
    insert.reset();
    changes.reset();
    if (!database->Execute("COMMIT")) return Error{"cannot store events: " + database->ErrorMessage()};
    return added;
}

}  // namespace services_server
