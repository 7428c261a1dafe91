// The shared store: PostgreSQL, so that several server instances behind a load balancer see the same
// identities, events and quota counts. A small pool of connections, one taken per call; a connection
// that broke is made again on its next use.
#include <libpq-fe.h>

#include <condition_variable>
#include <mutex>

#include "server/Secrets.h"
#include "server/ServerStore.h"

namespace services_server {
namespace {

using engine::Error;

struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using PgResult = std::unique_ptr<PGresult, ResultDeleter>;

struct ConnectionDeleter {
    void operator()(PGconn* c) const { PQfinish(c); }
};
using PgConnection = std::unique_ptr<PGconn, ConnectionDeleter>;

// The first line of the server's message: enough to say why, without the statement's context.
std::string MessageOf(PGconn* c) {
    std::string text = c ? PQerrorMessage(c) : "no connection";
    const auto end = text.find('\n');
    if (end != std::string::npos) text.resize(end);
    return text.empty() ? "unknown failure" : text;
}

// Each call uses one Lease for all its statements and sends them through Run, which leaves the
// reason for a failure in the lease. A call must not take a second Lease while it holds one: with
// a pool of one connection it would wait for itself forever.
class PostgresStore final : public ServerStore {
public:
    // A size below 1 becomes 1, since with 0 the wait in Lease could never end.
    PostgresStore(std::string url, int size) : url(std::move(url)), size(std::max(size, 1)) {}

    // Must succeed before the other calls, which assume the tables; OpenPostgresStore sees to it.
    // IF NOT EXISTS lets it run at each start, but also means that a column list changed here does
    // not alter a table already made.
    engine::Result<void> Prepare() {
        Lease lease(*this);
        if (!lease) return Error{"cannot connect to the database: " + lease.why};
        // Instances that start together make the tables once, one after the other.
        const char* schema =
            "SELECT pg_advisory_lock(7243001);"
            "CREATE TABLE IF NOT EXISTS identities (player_id TEXT PRIMARY KEY, token_sha256 TEXT NOT NULL "
            "UNIQUE, created BIGINT NOT NULL);"
            "CREATE TABLE IF NOT EXISTS events (id BIGSERIAL PRIMARY KEY, player_id TEXT NOT NULL, session "
            "TEXT "
            "NOT NULL, name TEXT NOT NULL, time TEXT NOT NULL, params TEXT NOT NULL, received BIGINT NOT "
            "NULL, "
            "event_id TEXT, bytes BIGINT NOT NULL DEFAULT 0);"
            "CREATE UNIQUE INDEX IF NOT EXISTS events_once ON events (player_id, event_id);"
            "CREATE INDEX IF NOT EXISTS events_received ON events (received);"
            "CREATE TABLE IF NOT EXISTS quotas (key TEXT NOT NULL, slot BIGINT NOT NULL, hits BIGINT NOT "
            "NULL, "
            "bytes BIGINT NOT NULL, PRIMARY KEY (key, slot));"
            "SELECT pg_advisory_unlock(7243001);";
        // PQexec, unlike the PQexecParams in Run, accepts several statements in one string. It
        // returns the last statement's result, or the error at which the string stopped; the last
        // one is a SELECT, hence the tuples status.
        PgResult r(PQexec(lease.connection, schema));
        if (PQresultStatus(r.get()) != PGRES_TUPLES_OK && PQresultStatus(r.get()) != PGRES_COMMAND_OK)
            return Error{"cannot prepare the database: " + MessageOf(lease.connection)};
        return {};
    }

    engine::Result<Identity> CreateIdentity() override {
        Identity identity{RandomHex(16), RandomHex(32)};
        if (identity.playerId.empty() || identity.token.empty())
            return Error{"no random bytes for an identity"};
        const std::string digest = Sha256Hex(identity.token), created = std::to_string(NowSeconds());
        Lease lease(*this);
        if (!lease) return Error{"cannot store an identity: " + lease.why};
        auto r = Run(lease, "INSERT INTO identities (player_id, token_sha256, created) VALUES ($1, $2, $3)",
                     {identity.playerId.c_str(), digest.c_str(), created.c_str()}, PGRES_COMMAND_OK);
        if (!r) return Error{"cannot store an identity: " + lease.why};
        return identity;
    }

    engine::Result<std::optional<std::string>> PlayerForToken(const std::string& token) override {
        const std::string digest = Sha256Hex(token);
        Lease lease(*this);
        if (!lease) return Error{"cannot look up a token: " + lease.why};
        auto r = Run(lease, "SELECT player_id FROM identities WHERE token_sha256 = $1", {digest.c_str()},
                     PGRES_TUPLES_OK);
        if (!r) return Error{"cannot look up a token: " + lease.why};
        // No row is an answer, not a failure: the empty optional says the token is unknown, while
        // an Error says the database could not tell.
        if (PQntuples(r.get()) == 0) return std::optional<std::string>();
        return std::optional<std::string>(PQgetvalue(r.get(), 0, 0));
    }

    // BEGIN, the inserts and COMMIT must reach the same connection, so one lease spans the whole
    // loop. A connection that comes back with its transaction still open is discarded by ~Lease.
    engine::Result<int> AddEvents(const std::vector<StoredEvent>& events) override {
        Lease lease(*this);
        if (!lease) return Error{"cannot store events: " + lease.why};
        if (!Run(lease, "BEGIN", {}, PGRES_COMMAND_OK)) return Error{"cannot store events: " + lease.why};
        const std::string now = std::to_string(NowSeconds());
        int added = 0;
        for (const StoredEvent& e : events) {
            const std::string bytes = std::to_string(e.Bytes());
            // An event without an id is sent as NULL, and PostgreSQL treats NULLs in a unique
            // index as distinct, so such events never conflict. An empty string in its place would
            // let in only one per player.
            auto r =
                Run(lease,
                    "INSERT INTO events (player_id, session, name, time, params, received, event_id, bytes) "
                    "VALUES ($1, $2, $3, $4, $5, $6, $7, $8) ON CONFLICT (player_id, event_id) DO NOTHING",
                    {e.playerId.c_str(), e.session.c_str(), e.name.c_str(), e.time.c_str(), e.params.c_str(),
                     now.c_str(), e.eventId.empty() ? nullptr : e.eventId.c_str(), bytes.c_str()},
                    PGRES_COMMAND_OK);
            if (!r) {
                // Copied first, because a ROLLBACK that fails too makes Run overwrite lease.why
                // with its own message.
                const std::string why = lease.why;
                (void)Run(lease, "ROLLBACK", {}, PGRES_COMMAND_OK);
                return Error{"cannot store events: " + why};
            }
            // The count is 1 for a new row and 0 for a skipped one: ids a, b, a from one player
            // add 1 + 1 + 0 = 2.
            added += std::atoi(PQcmdTuples(r.get()));
        }
        if (!Run(lease, "COMMIT", {}, PGRES_COMMAND_OK)) return Error{"cannot store events: " + lease.why};
        return added;
    }

    engine::Result<Usage> CountUse(const std::string& key, int64_t windowStart, int64_t bytes) override {
        const std::string slot = std::to_string(windowStart), size = std::to_string(bytes);
        Lease lease(*this);
        if (!lease) return Error{"cannot count a quota: " + lease.why};
        // A single upsert, so counts made at the same time by several instances are not lost, as
        // they could be with a read followed by a write. A slot at 3 hits and 1000 bytes that is
        // given 500 more becomes, and returns, 4 and 1500.
        auto r =
            Run(lease,
                "INSERT INTO quotas (key, slot, hits, bytes) VALUES ($1, $2, 1, $3) ON CONFLICT (key, slot) "
                "DO UPDATE SET hits = quotas.hits + 1, bytes = quotas.bytes + excluded.bytes RETURNING "
                "hits, bytes",
                {key.c_str(), slot.c_str(), size.c_str()}, PGRES_TUPLES_OK);
        if (!r || PQntuples(r.get()) != 1) return Error{"cannot count a quota: " + lease.why};
        return Usage{std::atoll(PQgetvalue(r.get(), 0, 0)), std::atoll(PQgetvalue(r.get(), 0, 1))};
    }

    // Works in steps, each statement its own transaction: old events, then the excess size, then
    // old quota counts. When a later step fails the call returns an error, but what the earlier
    // ones deleted stays deleted.
    engine::Result<int64_t> Prune(const Retention& retention, int64_t now, int64_t windowsBefore) override {
        Lease lease(*this);
        if (!lease) return Error{"cannot prune: " + lease.why};
        const std::string oldest = std::to_string(now - retention.maxAgeSeconds);
        auto aged = Run(lease, "DELETE FROM events WHERE received < $1", {oldest.c_str()}, PGRES_COMMAND_OK);
        if (!aged) return Error{"cannot delete old events: " + lease.why};
        int64_t deleted = std::atoll(PQcmdTuples(aged.get()));
        auto total = Run(lease, "SELECT coalesce(sum(bytes), 0) FROM events", {}, PGRES_TUPLES_OK);
        if (!total) return Error{"cannot total the events: " + lease.why};
        const int64_t excess = std::atoll(PQgetvalue(total.get(), 0, 0)) - retention.maxBytes;
        if (excess > 0) {
            const std::string over = std::to_string(excess);
            // Lower ids count as older. The running sum starts at the oldest event, and the row
            // where it first reaches the excess is the last one deleted. Sizes 40, 30 and 50 with
            // maxBytes 100 give an excess of 20; the sum is already 40 at the first row, so only
            // that row goes and 80 bytes remain.
            auto cut =
                Run(lease,
                    "DELETE FROM events WHERE id <= (SELECT id FROM (SELECT id, sum(bytes) OVER (ORDER BY "
                    "id) AS run FROM events) AS running WHERE run >= $1 ORDER BY id LIMIT 1)",
                    {over.c_str()}, PGRES_COMMAND_OK);
            if (!cut) return Error{"cannot delete the oldest events: " + lease.why};
            deleted += std::atoll(PQcmdTuples(cut.get()));
        }
        const std::string before = std::to_string(windowsBefore);
        if (!Run(lease, "DELETE FROM quotas WHERE slot < $1", {before.c_str()}, PGRES_COMMAND_OK))
            return Error{"cannot delete old quota counts: " + lease.why};
        return deleted;
    }

    engine::Result<StoreTotals> Totals() override {
        Lease lease(*this);
        if (!lease) return Error{"cannot total the store: " + lease.why};
        auto r = Run(lease,
                     "SELECT (SELECT count(*) FROM identities), (SELECT count(*) FROM events), (SELECT "
                     "coalesce(sum(bytes), 0) FROM events)",
                     {}, PGRES_TUPLES_OK);
        if (!r) return Error{"cannot total the store: " + lease.why};
        return StoreTotals{std::atoll(PQgetvalue(r.get(), 0, 0)), std::atoll(PQgetvalue(r.get(), 0, 1)),
                           std::atoll(PQgetvalue(r.get(), 0, 2))};
    }

private:
    // One connection taken from the pool for the length of a call, and given back.
    struct Lease {
        explicit Lease(PostgresStore& store) : store(store) {
            std::unique_lock lock(store.mutex);
            // `open` includes the idle connections, so a new one is made only when none is idle
            // and fewer than `size` exist. The wait has no time limit: it ends when another lease
            // does.
            store.returned.wait(lock, [&] { return !store.idle.empty() || store.open < store.size; });
            if (!store.idle.empty()) {
                held = std::move(store.idle.back());
                store.idle.pop_back();
            } else {
                // The place is taken before connecting, so other threads cannot push the pool past
                // `size` while this one is still connecting.
                ++store.open;
            }
            // Connecting and resetting go over the network and may take long; without the mutex
            // they hold up no other lease.
            lock.unlock();
            if (held && PQstatus(held.get()) != CONNECTION_OK) PQreset(held.get());
            if (!held) held.reset(PQconnectdb(store.url.c_str()));
            connection = held.get();
            if (!connection || PQstatus(connection) != CONNECTION_OK) {
                why = MessageOf(connection);
                connection = nullptr;
                held.reset();
            }
        }
        // Only a working connection outside any transaction goes back to the pool, so the next
        // call never inherits a half-done one. Otherwise the place is given up and `held` closes
        // the connection after the mutex is released. Either way one waiting thread can go on.
        ~Lease() {
            std::lock_guard lock(store.mutex);
            if (held && PQstatus(held.get()) == CONNECTION_OK &&
                PQtransactionStatus(held.get()) == PQTRANS_IDLE)
                store.idle.push_back(std::move(held));
            else
                --store.open;
            store.returned.notify_one();
        }
        explicit operator bool() const { return connection != nullptr; }

        PostgresStore& store;
        PgConnection held;
        PGconn* connection = nullptr;
        std::string why;
    };

    // Runs a statement with text parameters (a null pointer is SQL NULL); empty, with the lease's `why`
    // set, when the result is not the one expected.
    PgResult Run(Lease& lease, const char* sql, std::initializer_list<const char*> values,
                 ExecStatusType want) {
        // The pointers belong to the caller's strings, which must live until Run returns. With no
        // types given the server infers each parameter's type, and the final 0 asks for results as
        // text, which is why callers read numbers with atoll.
        std::vector<const char*> params(values);
        PgResult r(PQexecParams(lease.connection, sql, static_cast<int>(params.size()), nullptr,
                                params.data(), nullptr, nullptr, 0));
        if (PQresultStatus(r.get()) != want) {
            lease.why = MessageOf(lease.connection);
            return nullptr;
        }
        return r;
    }

    std::string url;
    int size;
    std::mutex mutex;
    std::condition_variable returned;
    std::vector<PgConnection> idle;  // guarded by mutex
    int open = 0;                    // connections given out or idle; guarded by mutex
};

}  // namespace

// The store is handed out only once Prepare has succeeded; otherwise it is destroyed here together
// with its connections.
engine::Result<std::unique_ptr<ServerStore>> OpenPostgresStore(const StoreOptions& options) {
    auto store = std::make_unique<PostgresStore>(options.database, options.connections);
    if (auto prepared = store->Prepare(); !prepared) return Error{prepared.ErrorText()};
    return std::unique_ptr<ServerStore>(std::move(store));
}

}  // namespace services_server
