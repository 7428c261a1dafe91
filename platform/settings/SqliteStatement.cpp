// Prepared SQLite statements: binding, stepping and reading columns.
#include "platform/settings/SqliteStatement.h"

#include <sqlite3.h>

#include <utility>

namespace engine {

// Owns one compiled statement through its cycle: bind the parameters, call Next for each row, read
// that row's columns, then Reset for another run. Binding belongs before the first Next or after
// Reset, because SQLite refuses it while a run is in progress. A moved-from statement holds null,
// which finalising ignores.
SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(statement);
}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : statement(std::exchange(other.statement, nullptr)) {}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
    if (this != &other) {
        // The statement held so far would leak if it were overwritten; the self-move test keeps
        // this from finalising the one being kept.
        sqlite3_finalize(statement);
        statement = std::exchange(other.statement, nullptr);
    }
    return *this;
}

bool SqliteStatement::Bind(int index, int64_t value) {
    return sqlite3_bind_int64(statement, index, value) == SQLITE_OK;
}

bool SqliteStatement::Bind(int index, double value) {
    return sqlite3_bind_double(statement, index, value) == SQLITE_OK;
}

bool SqliteStatement::Bind(int index, std::string_view text) {
    // An empty view may carry a null pointer, which SQLite would bind as NULL instead of an empty text.
    const char* data = text.data() ? text.data() : "";
    // SQLITE_TRANSIENT makes SQLite copy the bytes before the call returns, so the caller's buffer
    // need not outlive it.
    return sqlite3_bind_text64(statement, index, data, text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) ==
           SQLITE_OK;
}

SqliteStatement::Step SqliteStatement::Next() {
    switch (sqlite3_step(statement)) {
        case SQLITE_ROW:
            return Step::Row;
        case SQLITE_DONE:
            return Step::Done;
        // Lock timeouts, constraint failures and the rest all end here; the connection keeps the
        // detail.
        default:
            return Step::Error;
    }
}

void SqliteStatement::Reset() {
    // The result is ignored because it repeats the last step's error. Resetting alone keeps the
    // old parameters, so they are cleared too: one not bound again becomes NULL rather than last
    // run's value.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
}

int SqliteStatement::ColumnCount() const {
    return sqlite3_column_count(statement);
}

SqliteStatement::ColumnType SqliteStatement::TypeOf(int column) const {
    // Ask for the type before reading the value: a read that converts the column leaves its
    // reported type undefined.
    switch (sqlite3_column_type(statement, column)) {
        case SQLITE_INTEGER:
            return ColumnType::Integer;
        case SQLITE_FLOAT:
            return ColumnType::Float;
        case SQLITE_TEXT:
            return ColumnType::Text;
        case SQLITE_BLOB:
            return ColumnType::Blob;
        default:
            return ColumnType::Null;
    }
}

int64_t SqliteStatement::IntegerAt(int column) const {
    return sqlite3_column_int64(statement, column);
}

double SqliteStatement::FloatAt(int column) const {
    return sqlite3_column_double(statement, column);
}

std::string_view SqliteStatement::TextAt(int column) const {
    // The text pointer must be taken before the byte count, as SQLite documents.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    int size = sqlite3_column_bytes(statement, column);
    // A NULL column and an empty text both give an empty view; TypeOf tells them apart.
    return text ? std::string_view(text, static_cast<std::size_t>(size)) : std::string_view();
}

}  // namespace engine
