// Opening, querying and closing SQLite connections.
#include "platform/settings/SqliteDatabase.h"

#include <sqlite3.h>

namespace engine {

// Connects to an SQLite file and runs SQL on it, with the connection closed by the object that
// owns it. Execute builds on Prepare, whose statement finalises itself. Both report failure only
// as false or an empty result, so the reason has to be read through the error methods before
// another call on the connection replaces it.
SqliteDatabase::OpenResult SqliteDatabase::Open(const std::filesystem::path& file, Mode mode) {
    int flags = SQLITE_OPEN_READWRITE;
    if (mode == Mode::ReadWriteCreate) flags |= SQLITE_OPEN_CREATE;
    sqlite3* connection = nullptr;
    int code = sqlite3_open_v2(file.c_str(), &connection, flags, nullptr);
    OpenResult result;
    if (code != SQLITE_OK) {
        // The failed connection still holds the detailed error, so it is read before closing; a
        // null connection leaves only the returned code.
        result.errorCode = connection ? sqlite3_extended_errcode(connection) : code;
        result.errorMessage = connection ? sqlite3_errmsg(connection) : sqlite3_errstr(code);
        sqlite3_close_v2(connection);
        return result;
    }
    sqlite3_extended_result_codes(connection, 1);
    result.database.reset(new SqliteDatabase(connection));
    return result;
}

SqliteDatabase::~SqliteDatabase() {
    // With statements still unfinalised, this form of close waits for the last of them instead of
    // failing.
    sqlite3_close_v2(connection);
}

void SqliteDatabase::SetBusyTimeout(int milliseconds) {
    sqlite3_busy_timeout(connection, milliseconds);
}

bool SqliteDatabase::IsReadOnly() const {
    return sqlite3_db_readonly(connection, "main") == 1;
}

bool SqliteDatabase::InTransaction() const {
    return sqlite3_get_autocommit(connection) == 0;
}

bool SqliteDatabase::Execute(std::string_view sql) {
    auto statement = Prepare(sql);
    if (!statement) return false;
    SqliteStatement::Step step;
    while ((step = statement->Next()) == SqliteStatement::Step::Row) {
    }
    return step == SqliteStatement::Step::Done;
}

std::optional<SqliteStatement> SqliteDatabase::Prepare(std::string_view sql) {
    sqlite3_stmt* statement = nullptr;
    // Only the first statement in the text is compiled. Empty or comment-only text succeeds with a
    // null statement, hence the second test.
    if (sqlite3_prepare_v2(connection, sql.data(), static_cast<int>(sql.size()), &statement, nullptr) !=
            SQLITE_OK ||
        !statement) {
        sqlite3_finalize(statement);
        return std::nullopt;
    }
    return SqliteStatement(statement);
}

int SqliteDatabase::ErrorCode() const {
    return sqlite3_extended_errcode(connection);
}

std::string SqliteDatabase::ErrorMessage() const {
    return sqlite3_errmsg(connection);
}

bool SqliteDatabase::LastErrorIsDamage() const {
    // The low byte is the primary code: SQLITE_CORRUPT_INDEX, 779, masks to 11, SQLITE_CORRUPT.
    int primary = ErrorCode() & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

}  // namespace engine
