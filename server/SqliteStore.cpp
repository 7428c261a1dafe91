// The embedded store: one SQLite file in the data folder, one connection shared by the request threads
// in turn.
#include <chrono>
#include <mutex>

#include "platform/settings/SqliteDatabase.h"
#include "server/Secrets.h"
#include "server/ServerStore.h"

namespace services_server {
namespace {

using engine::Error;
using engine::SqliteStatement;

// Each public method locks the mutex of the connection it uses, prepares its statements there and
// lets them go on return. A statement is declared after the lock, so it is destroyed before the
// lock is released and no other thread meets it half run. Prune is the one method that holds two
// mutexes.
class SqliteStore final : public ServerStore {
public:
    // Takes ownership of three open connections and sets nothing up itself: the tables, the WAL
    // mode and the busy timeouts must already be in place, as OpenSqliteStore leaves them.
    SqliteStore(std::unique_ptr<engine::SqliteDatabase> database,
                std::unique_ptr<engine::SqliteDatabase> reader,
                std::unique_ptr<engine::SqliteDatabase> counts)
        : database(std::move(database)), reader(std::move(reader)), counts(std::move(counts)) {}

    // The token leaves here in plain form only in the returned Identity. The table keeps its
    // SHA-256, so a lost token cannot be read back from the store.
    engine::Result<Identity> CreateIdentity() override {
        Identity identity{RandomHex(16), RandomHex(32)};
        // An empty string stands for failed random generation and must not reach the table, where
        // it would become a usable identity.
        if (identity.playerId.empty() || identity.token.empty())
            return Error{"no random bytes for an identity"};
        std::lock_guard lock(mutex);
        auto insert =
            database->Prepare("INSERT INTO identities (player_id, token_sha256, created) VALUES (?, ?, ?)");
        if (!insert || !insert->Bind(1, identity.playerId) || !insert->Bind(2, Sha256Hex(identity.token)) ||
            !insert->Bind(3, NowSeconds()) || insert->Next() != SqliteStatement::Step::Done)
            return Failure("cannot store an identity");
        return identity;
    }

    // An unknown token is a successful result holding an empty optional; an Error means the lookup
    // itself failed. Callers need to tell the two apart.
    engine::Result<std::optional<std::string>> PlayerForToken(const std::string& token) override {
        std::lock_guard lock(readMutex);
        auto query = reader->Prepare("SELECT player_id FROM identities WHERE token_sha256 = ?");
        // Must be the same hash that CreateIdentity stores, or no token would match.
        if (!query || !query->Bind(1, Sha256Hex(token))) return Failure(*reader, "cannot look up a token");
        switch (query->Next()) {
            case SqliteStatement::Step::Row:
                return std::optional<std::string>(std::string(query->TextAt(0)));
            case SqliteStatement::Step::Done:
                return std::optional<std::string>();
            default:
                return Failure(*reader, "cannot look up a token");
        }
    }

    // Stores the whole batch or none of it, and returns how many events were new. With three
    // events, one of them carrying an id already stored for its player, the result is 2.
    engine::Result<int> AddEvents(const std::vector<StoredEvent>& events) override {
        std::lock_guard lock(mutex);
        // IMMEDIATE takes the write lock at once, so any wait for another writer happens here and
        // not halfway through the batch.
        if (!database->Execute("BEGIN IMMEDIATE")) return Failure("cannot store events");
        auto insert = database->Prepare(
            "INSERT OR IGNORE INTO events (player_id, session, name, time, params, received, event_id, "
            "bytes) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        auto changes = database->Prepare("SELECT changes()");
        bool ok = insert.has_value() && changes.has_value();
        int added = 0;
        // Read once, so the whole batch shares one received time and ages out together in Prune.
        const int64_t now = NowSeconds();
        for (size_t i = 0; ok && i < events.size(); ++i) {
            const StoredEvent& e = events[i];
            insert->Reset();
            ok = insert->Bind(1, e.playerId) && insert->Bind(2, e.session) && insert->Bind(3, e.name) &&
                 insert->Bind(4, e.time) && insert->Bind(5, e.params) && insert->Bind(6, now) &&
                 // No id binds NULL, which the unique index never matches: such events are always new.
                 (e.eventId.empty() || insert->Bind(7, e.eventId)) && insert->Bind(8, e.Bytes()) &&
                 insert->Next() == SqliteStatement::Step::Done;
            if (ok) {
                // An insert dropped by OR IGNORE still ends in Done, so success alone does not
                // show that a row was added. changes() gives 1 for a stored event and 0 for a
                // duplicate, and has to be asked before the next insert replaces it.
                changes->Reset();
                ok = changes->Next() == SqliteStatement::Step::Row;
                if (ok) added += static_cast<int>(changes->IntegerAt(0));
            }
        }
        if (!ok) {
            // The message is taken before ROLLBACK, which would overwrite the connection's last
            // error.
            Error failure = Failure("cannot store events");
            insert.reset();
            changes.reset();
            (void)database->Execute("ROLLBACK");
            return failure;
        }
        // Destroys the statements, unlike the Reset calls in the loop: changes still stands on its
        // row, and nothing of the batch should be open when the transaction ends.
        insert.reset();
        changes.reset();
        if (!database->Execute("COMMIT")) {
            Error failure = Failure("cannot store events");
            (void)database->Execute("ROLLBACK");
            return failure;
        }
        return added;
    }

    // Adds this request to its key and window and returns the totals including it. Two calls with
    // the same key and windowStart, of 300 and 200 bytes, return 1 hit and 300 bytes, then 2 hits
    // and 500 bytes. One statement does both the adding and the reading.
    engine::Result<Usage> CountUse(const std::string& key, int64_t windowStart, int64_t bytes) override {
        std::lock_guard lock(countMutex);
        auto upsert = counts->Prepare(
            "INSERT INTO quotas (key, slot, hits, bytes) VALUES (?, ?, 1, ?) ON CONFLICT (key, slot) DO "
            "UPDATE SET hits = quotas.hits + 1, bytes = quotas.bytes + excluded.bytes RETURNING hits, bytes");
        if (!upsert || !upsert->Bind(1, key) || !upsert->Bind(2, windowStart) || !upsert->Bind(3, bytes) ||
            upsert->Next() != SqliteStatement::Step::Row)
            return Failure(*counts, "cannot count a quota");
        Usage usage{upsert->IntegerAt(0), upsert->IntegerAt(1)};
        // The usage is copied out first because the columns are readable only while the statement
        // is on its row. This second step then runs the statement to its end.
        if (upsert->Next() != SqliteStatement::Step::Done) return Failure(*counts, "cannot count a quota");
        return usage;
    }

    // Deletes events by age, then by total size, then old quota windows. The result counts events
    // only. There is no surrounding transaction, so an earlier deletion stands even if a later
    // step fails.
    engine::Result<int64_t> Prune(const Retention& retention, int64_t now, int64_t windowsBefore) override {
        std::lock_guard lock(mutex);
        int64_t deleted = 0;
        auto old = database->Prepare("DELETE FROM events WHERE received < ?");
        // The bound is strict: with now 1000 and a maximum age of 100, an event received at 899
        // goes and one at 900 stays.
        if (!old || !old->Bind(1, now - retention.maxAgeSeconds) ||
            old->Next() != SqliteStatement::Step::Done)
            return Failure("cannot delete old events");
        deleted += Changes();
        auto total = database->Prepare("SELECT coalesce(sum(bytes), 0) FROM events");
        if (!total || total->Next() != SqliteStatement::Step::Row) return Failure("cannot total the events");
        // For example, sizes 40, 30 and 50 against a limit of 60 leave an excess of 60. The
        // running sums are 40, 70 and 120, the first to reach 60 belongs to the second event, so
        // the first two go and 50 remains.
        const int64_t excess = total->IntegerAt(0) - retention.maxBytes;
        total.reset();
        if (excess > 0) {
            // The oldest events whose sizes add up to the excess go, in one statement.
            auto oldest = database->Prepare(
                "DELETE FROM events WHERE id <= (SELECT id FROM (SELECT id, sum(bytes) OVER (ORDER BY id) AS "
                "run FROM events) WHERE run >= ? ORDER BY id LIMIT 1)");
            if (!oldest || !oldest->Bind(1, excess) || oldest->Next() != SqliteStatement::Step::Done)
                return Failure("cannot delete the oldest events");
            deleted += Changes();
        }
        // Taken while mutex is still held. Any new code needing both must lock them in this order,
        // or two threads could wait on each other for good.
        std::lock_guard countLock(countMutex);
        auto windows = counts->Prepare("DELETE FROM quotas WHERE slot < ?");
        // windowsBefore is compared with the windowStart values given to CountUse, so both must
        // use the same unit. The window equal to it is kept.
        if (!windows || !windows->Bind(1, windowsBefore) || windows->Next() != SqliteStatement::Step::Done)
            return Failure(*counts, "cannot delete old quota counts");
        return deleted;
    }

    // A single statement, so the three figures describe the same moment. Its column order must
    // follow the fields of StoreTotals, which are filled by position.
    engine::Result<StoreTotals> Totals() override {
        std::lock_guard lock(mutex);
        auto query = database->Prepare(
            "SELECT (SELECT count(*) FROM identities), (SELECT count(*) FROM events), "
            "(SELECT coalesce(sum(bytes), 0) FROM events)");
        if (!query || query->Next() != SqliteStatement::Step::Row) return Failure("cannot total the store");
        return StoreTotals{query->IntegerAt(0), query->IntegerAt(1), query->IntegerAt(2)};
    }

private:
    Error Failure(const std::string& what) { return Failure(*database, what); }
    // Reads the connection's latest error, so call it before anything else runs on that connection
    // and while its mutex is held.
    static Error Failure(engine::SqliteDatabase& db, const std::string& what) {
        return Error{what + ": " + db.ErrorMessage()};
    }

    // Rows touched by the last write on database. Call it right after that write, with mutex held;
    // if the count cannot be read it gives 0.
    int64_t Changes() {
        auto changes = database->Prepare("SELECT changes()");
        return changes && changes->Next() == SqliteStatement::Step::Row ? changes->IntegerAt(0) : 0;
    }

    // Writes go through one connection in turn; token checks read beside them (the file is in WAL mode),
    // and quota counts, which matter only to this process and the current window, live in memory, so
    // neither waits for a write's flush to disk.
    std::mutex mutex;
    std::unique_ptr<engine::SqliteDatabase> database;
    std::mutex readMutex;
    std::unique_ptr<engine::SqliteDatabase> reader;
    std::mutex countMutex;
    std::unique_ptr<engine::SqliteDatabase> counts;
};

bool HasColumn(engine::SqliteDatabase& db, const std::string& table, const std::string& column) {
    auto info = db.Prepare("SELECT count(*) FROM pragma_table_info(?) WHERE name = ?");
    return info && info->Bind(1, table) && info->Bind(2, column) &&
           info->Next() == SqliteStatement::Step::Row && info->IntegerAt(0) > 0;
}

}  // namespace

int64_t NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Prepares the file fully on the writing connection before the reader is opened, so the reader
// finds the tables and WAL mode in place. Any failure returns an Error, and the connections opened
// so far close with their owners.
engine::Result<std::unique_ptr<ServerStore>> OpenSqliteStore(const StoreOptions& options) {
    const std::filesystem::path file = options.database;
    auto opened = engine::SqliteDatabase::Open(file, engine::SqliteDatabase::Mode::ReadWriteCreate);
    if (!opened.database) return Error{"cannot open " + file.string() + ": " + opened.errorMessage};
    auto& db = *opened.database;
    db.SetBusyTimeout(options.busyMilliseconds);
    // The chain stops at the first failure, leaving its message for the Error below. Two parts of
    // the schema carry rules used elsewhere: events_once makes AddEvents skip repeated ids, and
    // the integer primary key grows with each insert, so Prune can take id order as age.
    bool ok = db.Execute("PRAGMA journal_mode=WAL") &&
              db.Execute(
                  "CREATE TABLE IF NOT EXISTS identities (player_id TEXT PRIMARY KEY, token_sha256 TEXT "
                  "NOT NULL UNIQUE, created INTEGER NOT NULL)") &&
              db.Execute(
                  "CREATE TABLE IF NOT EXISTS events (id INTEGER PRIMARY KEY, player_id TEXT NOT NULL, "
                  "session TEXT NOT NULL, name TEXT NOT NULL, time TEXT NOT NULL, params TEXT NOT NULL, "
                  "received INTEGER NOT NULL, event_id TEXT, bytes INTEGER NOT NULL DEFAULT 0)") &&
              db.Execute("CREATE UNIQUE INDEX IF NOT EXISTS events_once ON events (player_id, event_id)");
    // A file made before events had sizes: they count as the length of their texts.
    if (ok && !HasColumn(db, "events", "bytes"))
        ok = db.Execute("ALTER TABLE events ADD COLUMN bytes INTEGER NOT NULL DEFAULT 0") &&
             db.Execute(
                 "UPDATE events SET bytes = length(session) + length(name) + length(time) + "
                 "length(params) + coalesce(length(event_id), 0)");
    // Lets Prune find events past their age without scanning the table.
    ok = ok && db.Execute("CREATE INDEX IF NOT EXISTS events_received ON events (received)");
    if (!ok) return Error{"cannot prepare " + file.string() + ": " + db.ErrorMessage()};
    auto reader = engine::SqliteDatabase::Open(file, engine::SqliteDatabase::Mode::ReadWrite);
    if (!reader.database) return Error{"cannot open " + file.string() + ": " + reader.errorMessage};
    reader.database->SetBusyTimeout(options.busyMilliseconds);
    auto counts = engine::SqliteDatabase::Open(":memory:", engine::SqliteDatabase::Mode::ReadWriteCreate);
    // A memory database belongs to its one connection and starts empty, so counts begin again at
    // each start. CountUse's ON CONFLICT clause needs the primary key on exactly (key, slot).
    if (!counts.database || !counts.database->Execute(
                                "CREATE TABLE quotas (key TEXT NOT NULL, slot INTEGER NOT NULL, hits INTEGER "
                                "NOT NULL, bytes INTEGER NOT NULL, PRIMARY KEY (key, slot))"))
        return Error{"cannot make the quota counts: " +
                     (counts.database ? counts.database->ErrorMessage() : counts.errorMessage)};
    return std::unique_ptr<ServerStore>(
        new SqliteStore(std::move(opened.database), std::move(reader.database), std::move(counts.database)));
}

// rfind with position 0 can match only at the very start, so this is a prefix test. It is
// case-sensitive, and a path merely containing such a scheme further on does not count.
bool IsPostgresAddress(const std::string& database) {
    return database.rfind("postgresql://", 0) == 0 || database.rfind("postgres://", 0) == 0;
}

// Whatever lacks a PostgreSQL scheme is taken as the path of an SQLite file, which is created if
// missing.
engine::Result<std::unique_ptr<ServerStore>> OpenStore(const StoreOptions& options) {
    return IsPostgresAddress(options.database) ? OpenPostgresStore(options) : OpenSqliteStore(options);
}

}  // namespace services_server
