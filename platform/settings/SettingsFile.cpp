// The SQLite side of the settings store: the prefs table's shape, reading it, committing to it, and
// moving a file that is not a store aside without ever replacing another file.
#include "platform/settings/SettingsFile.h"

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <system_error>

#include "platform/base/Log.h"
#include "platform/base/LogQuote.h"
#include "platform/settings/SqliteDatabase.h"

namespace engine {
namespace {

constexpr const char* createTable =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value NOT NULL)";
// The table's definition as SQLite keeps it once the statement above has made it.
constexpr std::string_view storedTable =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value NOT NULL)";
// The only other object of a store: the index SQLite makes for the primary key.
constexpr std::string_view keyIndex = "sqlite_autoindex_prefs_1";

// Rows that are not logged one by one past this many are counted in one line.
constexpr std::size_t ignoredRowsLogged = 10;

// A key or kind read from the file, in quotes for a log line: cut short, with control characters
// escaped, so a hostile file can neither flood the log nor forge lines in it.
std::string QuotedFromFile(std::string_view text) {
    return "\"" + QuoteForLog(text, 64) + "\"";
}

// A statement that waits for another process's lock longer than this fails instead, so a frame is
// never held up for long.
constexpr int busyTimeoutMilliseconds = 250;
// Opening happens once, at start, where waiting a little longer for another instance that is creating
// or saving the store is better than running without it.
constexpr int openBusyTimeoutMilliseconds = 1000;

struct Column {
    const char* name;
    const char* type;
    bool primaryKey;
};

// The prefs table column by column, as created above; every column is NOT NULL.
constexpr Column expectedColumns[] = {{"key", "TEXT", true}, {"kind", "TEXT", false}, {"value", "", false}};

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::string UtcStamp() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

FileIdentity IdentityOf(const std::filesystem::path& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return {};
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

// Moves a file to a name no file has. Hard links fail when the target exists, so a file that appeared
// there meanwhile is never replaced; filesystems without hard links fall back to a checked rename.
// When `expected` is set, the file moved must still be that one: a file put in its place meanwhile (a
// new store another instance made) stays where it is, and the move fails with resource_unavailable_try_again.
std::error_code MoveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to,
                                     const FileIdentity& expected = {}) {
    std::error_code error;
    if (std::filesystem::exists(to, error)) return std::make_error_code(std::errc::file_exists);
    std::filesystem::create_hard_link(from, to, error);
    if (!error) {
        if (expected.Known() && IdentityOf(to) != expected) {
            std::filesystem::remove(to, error);
            return std::make_error_code(std::errc::resource_unavailable_try_again);
        }
        std::filesystem::remove(from, error);
        if (error) std::filesystem::remove(to);
        return error;
    }
    if (error == std::errc::file_exists) return error;
    if (std::filesystem::exists(to, error)) return std::make_error_code(std::errc::file_exists);
    if (expected.Known() && IdentityOf(from) != expected)
        return std::make_error_code(std::errc::resource_unavailable_try_again);
    error.clear();
    std::filesystem::rename(from, to, error);
    return error;
}

float FloatFromStored(double stored) {
    // Out of the float range the conversion itself would be undefined; such a value reads as infinite.
    if (stored > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
    if (stored < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(stored);
}

// What a check found that keeps a file from being read as a store.
struct Problem {
    SettingsFile::Status status;
    std::string reason;
};
// Nothing when the file passed a check.
using Check = std::optional<Problem>;

Problem NotAStore(std::string reason) {
    return {SettingsFile::Status::NotAStore, std::move(reason)};
}

// A failed read means damage only when SQLite says so; a lock or a missing right must never get a good
// file moved aside.
Problem Failed(const SqliteDatabase& db, std::string_view what) {
    return {db.LastErrorIsDamage() ? SettingsFile::Status::NotAStore : SettingsFile::Status::Unreachable,
            std::string(what) + ": " + db.ErrorMessage()};
}

// SQLite would read a device or a pipe as a file (and block on a pipe), and a folder cannot hold a store:
// only a regular file, or none yet, is opened. The store keeps a rollback journal and never a
// write-ahead log, so a log beside the file was left by another database; opened, SQLite would play it
// into the file. The file is judged not a store before SQLite can read the log, and is moved aside with it.
Check CheckBeforeOpening(const std::filesystem::path& path) {
    std::error_code statusError;
    const auto status = std::filesystem::status(path, statusError);
    if (statusError && statusError != std::errc::no_such_file_or_directory)
        return Problem{SettingsFile::Status::Unreachable, "cannot look at it: " + statusError.message()};
    if (!std::filesystem::exists(status)) return std::nullopt;
    if (!std::filesystem::is_regular_file(status))
        return Problem{SettingsFile::Status::Unreachable, std::filesystem::is_directory(status)
                                                              ? "it is a folder, not a file"
                                                              : "it is not a regular file"};
    std::filesystem::path writeAheadLog = path;
    writeAheadLog += "-wal";
    std::error_code logError;
    if (std::filesystem::exists(std::filesystem::symlink_status(writeAheadLog, logError)))
        return NotAStore("a write-ahead log another database left lies beside it");
    return std::nullopt;
}

Check CheckIntegrity(SqliteDatabase& db) {
    auto check = db.Prepare("PRAGMA quick_check");
    if (!check) return Failed(db, "cannot read it");
    switch (check->Next()) {
        case SqliteStatement::Step::Row:
            if (check->TextAt(0) != "ok") return NotAStore("it is damaged: " + std::string(check->TextAt(0)));
            return std::nullopt;
        case SqliteStatement::Step::Done:
            return NotAStore("its check gave no result");
        case SqliteStatement::Step::Error:
            break;
    }
    return Failed(db, "cannot check it");
}

// A rollback journal keeps the store a single file between saves, and FULL synchronisation makes a
// commit wait until the disk has it. Failing to change either leaves SQLite's safe defaults. Set under
// the shared lock, they cannot wait for another lock once more.
void UseDurableJournal(SqliteDatabase& db) {
    (void)db.Execute("PRAGMA journal_mode=DELETE");
    (void)db.Execute("PRAGMA synchronous=FULL");
}

// Sets hasTable when the file holds the prefs table, defined exactly as the store defines it.
Check FindTable(SqliteDatabase& db, bool& hasTable) {
    hasTable = false;
    auto table = db.Prepare("SELECT type, sql FROM sqlite_master WHERE name = ?1");
    if (!table || !table->Bind(1, std::string_view("prefs"))) return Failed(db, "cannot read its tables");
    switch (table->Next()) {
        case SqliteStatement::Step::Row:
            if (table->TextAt(0) != "table") return NotAStore("its prefs is not a table");
            // Constraints, defaults or another storage would change what a save does.
            if (table->TextAt(1) != storedTable) return NotAStore("its prefs table is defined otherwise");
            hasTable = true;
            return std::nullopt;
        case SqliteStatement::Step::Done:
            return std::nullopt;
        case SqliteStatement::Step::Error:
            break;
    }
    return Failed(db, "cannot read its tables");
}

// Nothing beside the table and its key's index: a trigger, another index or a view would change or
// remove values when the store saves, or hold what the store knows nothing of.
Check CheckNothingBesideTable(SqliteDatabase& db) {
    auto others = db.Prepare("SELECT count(*) FROM sqlite_master WHERE name NOT IN (?1, ?2)");
    if (!others || !others->Bind(1, std::string_view("prefs")) || !others->Bind(2, keyIndex) ||
        others->Next() != SqliteStatement::Step::Row)
        return Failed(db, "cannot read its tables");
    if (others->IntegerAt(0) != 0)
        return NotAStore("it holds triggers, indexes, views or tables besides the prefs table");
    return std::nullopt;
}

Check CheckColumns(SqliteDatabase& db) {
    auto columns = db.Prepare("SELECT name, type, \"notnull\", pk FROM pragma_table_info(?1) ORDER BY cid");
    if (!columns || !columns->Bind(1, std::string_view("prefs")))
        return Failed(db, "cannot read its columns");
    std::size_t count = 0;
    SqliteStatement::Step step;
    while ((step = columns->Next()) == SqliteStatement::Step::Row) {
        if (count >= std::size(expectedColumns)) return NotAStore("its prefs table has other columns");
        const Column& expected = expectedColumns[count++];
        if (columns->TextAt(0) != expected.name || !EqualsIgnoringCase(columns->TextAt(1), expected.type) ||
            columns->IntegerAt(2) != 1 || (columns->IntegerAt(3) != 0) != expected.primaryKey)
            return NotAStore("its prefs table has other columns");
    }
    if (step == SqliteStatement::Step::Error) return Failed(db, "cannot read its columns");
    if (count != std::size(expectedColumns)) return NotAStore("its prefs table has other columns");
    return std::nullopt;
}

// A file without the prefs table becomes a store only when it holds nothing at all.
Check CheckEmpty(SqliteDatabase& db) {
    auto objects = db.Prepare("SELECT count(*) FROM sqlite_master");
    if (!objects || objects->Next() != SqliteStatement::Step::Row)
        return Failed(db, "cannot read its tables");
    if (objects->IntegerAt(0) != 0) return NotAStore("it is a database of other tables");
    return std::nullopt;
}

// The value of a row when it fits its kind.
std::optional<SettingsValue> ValueOfRow(SqliteStatement& rows) {
    std::string_view kind = rows.TextAt(1);
    auto type = rows.TypeOf(2);
    if (kind == "int" && type == SqliteStatement::ColumnType::Integer &&
        rows.IntegerAt(2) >= std::numeric_limits<int32_t>::min() &&
        rows.IntegerAt(2) <= std::numeric_limits<int32_t>::max())
        return static_cast<int32_t>(rows.IntegerAt(2));
    if (kind == "float" &&
        (type == SqliteStatement::ColumnType::Float || type == SqliteStatement::ColumnType::Integer))
        return FloatFromStored(rows.FloatAt(2));
    if (kind == "text" && type == SqliteStatement::ColumnType::Text) return std::string(rows.TextAt(2));
    return std::nullopt;
}

Check ReadValues(SqliteDatabase& db, const std::filesystem::path& path, SettingsValues& values) {
    auto rows = db.Prepare("SELECT key, kind, value FROM prefs");
    if (!rows) return Failed(db, "cannot read its values");
    std::size_t ignored = 0;
    SqliteStatement::Step step;
    while ((step = rows->Next()) == SqliteStatement::Step::Row) {
        std::string key(rows->TextAt(0));
        if (auto value = ValueOfRow(*rows))
            values[key] = std::move(*value);
        else if (++ignored <= ignoredRowsLogged)
            LogError("Settings store " + path.string() + ": ignoring key " + QuotedFromFile(key) +
                     " of kind " + QuotedFromFile(rows->TextAt(1)) + ", whose value does not fit its kind");
    }
    if (ignored > ignoredRowsLogged)
        LogError("Settings store " + path.string() + ": ignoring " +
                 std::to_string(ignored - ignoredRowsLogged) +
                 " more keys whose values do not fit their kinds");
    if (step == SqliteStatement::Step::Error) return Failed(db, "cannot read its values");
    return std::nullopt;
}

// Checks that the file is a store, or empty, and reads it, in one transaction. Sets again when the file
// still lacks the table and is to be checked once more under the write lock, which creating it needs;
// the transaction is then over.
Check CheckAndRead(SqliteDatabase& db, const std::filesystem::path& path, bool writeLock,
                   SettingsValues& values, bool& again) {
    again = false;
    const bool writable = !db.IsReadOnly();
    if (!db.Execute(writeLock ? "BEGIN IMMEDIATE" : "BEGIN")) return Failed(db, "cannot lock it");
    if (auto problem = CheckIntegrity(db)) return problem;
    if (writable && !writeLock) UseDurableJournal(db);
    bool hasTable = false;
    if (auto problem = FindTable(db, hasTable)) return problem;
    if (auto problem = hasTable ? CheckNothingBesideTable(db) : CheckEmpty(db)) return problem;
    if (hasTable) {
        if (auto problem = CheckColumns(db)) return problem;
    } else if (writable && !writeLock) {
        if (!db.Execute("ROLLBACK")) return Failed(db, "cannot unlock it");
        again = true;
        return std::nullopt;
    } else if (writable) {
        if (!db.Execute(createTable)) return Failed(db, "cannot create its table");
        hasTable = true;
    }
    if (hasTable) {
        if (auto problem = ReadValues(db, path, values)) return problem;
    }
    if (!db.Execute("COMMIT")) return Failed(db, "cannot finish reading it");
    return std::nullopt;
}

}  // namespace

SettingsFile::SettingsFile(std::filesystem::path path, std::unique_ptr<SqliteDatabase> database)
    : path(std::move(path)), database(std::move(database)) {}

SettingsFile::~SettingsFile() = default;

SettingsFile::OpenResult SettingsFile::Open(const std::filesystem::path& path) {
    OpenResult result;
    auto fail = [&](Problem problem) {
        result.status = problem.status;
        result.reason = std::move(problem.reason);
        return std::move(result);
    };
    if (auto problem = CheckBeforeOpening(path)) {
        if (problem->status == Status::NotAStore) result.identity = IdentityOf(path);
        return fail(std::move(*problem));
    }

    auto opened = SqliteDatabase::Open(path, SqliteDatabase::Mode::ReadWriteCreate);
    if (!opened.database) return fail({Status::Unreachable, opened.errorMessage});
    SqliteDatabase& db = *opened.database;
    db.SetBusyTimeout(openBusyTimeoutMilliseconds);
    result.identity = IdentityOf(path);

    // The checks, the table's creation and the read are one transaction. Another instance creating the
    // store at the same moment is then seen either before it began or after it committed, never halfway
    // (a new file with a table that appeared between two checks would look like another program's). A
    // store that is there already is read under a shared lock; only a file still without the table is
    // checked again under the write lock.
    for (bool writeLock : {false, true}) {
        if (writeLock && db.IsReadOnly()) break;
        bool again = false;
        if (auto problem = CheckAndRead(db, path, writeLock, result.values, again)) {
            if (db.InTransaction()) (void)db.Execute("ROLLBACK");
            return fail(std::move(*problem));
        }
        if (again) continue;
        db.SetBusyTimeout(busyTimeoutMilliseconds);
        result.status = Status::Ready;
        result.file.reset(new SettingsFile(path, std::move(opened.database)));
        return result;
    }
    result.reason = "its table could not be made";
    return result;
}

Result<std::optional<std::filesystem::path>> SettingsFile::MoveAside(const std::filesystem::path& path,
                                                                     const FileIdentity& judged) {
    const std::string stamp = UtcStamp();
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::filesystem::path target = path;
        std::string suffix = ".corrupt-" + stamp;
        if (attempt) {
            // Appended piece by piece: "-" + std::to_string(...) draws a false -Wrestrict from GCC 12.
            suffix += '-';
            suffix += std::to_string(attempt);
        }
        target += suffix;
        std::error_code moved = MoveWithoutReplacing(path, target, judged);
        if (moved == std::errc::file_exists) continue;
        if (moved == std::errc::resource_unavailable_try_again) return std::optional<std::filesystem::path>();
        if (moved) return Error{moved.message()};
        // A journal left beside the old file belongs to it: left in place, SQLite would play it back
        // into the new store.
        for (const char* suffix : {"-journal", "-wal", "-shm"}) {
            std::filesystem::path companion = path;
            companion += suffix;
            std::error_code ignored;
            if (!std::filesystem::exists(companion, ignored)) continue;
            std::filesystem::path companionTarget = target;
            companionTarget += suffix;
            if (std::error_code companionError = MoveWithoutReplacing(companion, companionTarget))
                LogError("Settings store: could not move " + companion.string() + " to " +
                         companionTarget.string() + ": " + companionError.message());
        }
        return std::optional(target);
    }
    return Error{"every name for it is taken"};
}

bool SettingsFile::IsReadOnly() const {
    return database->IsReadOnly();
}

Result<void> SettingsFile::Commit(bool clearAll, const SettingsChanges& changes) {
    auto failed = [&](std::string_view what) {
        Error error{std::string(what) + ": " + database->ErrorMessage()};
        if (database->InTransaction()) (void)database->Execute("ROLLBACK");
        return error;
    };

    // IMMEDIATE takes the write lock at once, so a busy file fails here rather than halfway through.
    if (!database->Execute("BEGIN IMMEDIATE")) return failed("cannot begin");
    if (clearAll && !database->Execute("DELETE FROM prefs")) return failed("cannot clear");
    auto upsert = database->Prepare(
        "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
        "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value");
    auto erase = database->Prepare("DELETE FROM prefs WHERE key = ?1");
    if (!upsert || !erase) return failed("cannot prepare");

    for (const auto& [key, change] : changes) {
        SqliteStatement& statement = change ? *upsert : *erase;
        statement.Reset();
        bool bound = statement.Bind(1, std::string_view(key));
        if (change) {
            if (const auto* integer = std::get_if<int32_t>(&*change))
                bound = bound && statement.Bind(2, std::string_view("int")) &&
                        statement.Bind(3, static_cast<int64_t>(*integer));
            else if (const auto* real = std::get_if<float>(&*change))
                bound = bound && statement.Bind(2, std::string_view("float")) &&
                        statement.Bind(3, static_cast<double>(*real));
            else
                bound = bound && statement.Bind(2, std::string_view("text")) &&
                        statement.Bind(3, std::string_view(std::get<std::string>(*change)));
        }
        if (!bound || statement.Next() != SqliteStatement::Step::Done) return failed("cannot write");
    }
    upsert.reset();
    erase.reset();
    if (!database->Execute("COMMIT")) return failed("cannot commit");
    return {};
}

}  // namespace engine
