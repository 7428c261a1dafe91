// One connection to an SQLite database file, closed when it goes out of scope. The settings store's
// backend: nothing outside platform/settings/ sees SQLite.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/settings/SqliteStatement.h"

struct sqlite3;

namespace engine {

class SqliteDatabase {
public:
    enum class Mode {
        ReadWrite,        // The file must exist; opened read-only when it cannot be written.
        ReadWriteCreate,  // As ReadWrite, and a missing file is created.
    };

    struct OpenResult {
        std::unique_ptr<SqliteDatabase> database;  // Empty when the file could not be opened.
        int errorCode = 0;
        std::string errorMessage;
    };

    [[nodiscard]] static OpenResult Open(const std::filesystem::path& file, Mode mode);

    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // How long a statement waits for another process's lock before it fails with a busy error.
    void SetBusyTimeout(int milliseconds);

    // True when the connection cannot write, because the file or its folder refused writing at open.
    bool IsReadOnly() const;
    // True between BEGIN and the COMMIT or ROLLBACK that ends the transaction.
    bool InTransaction() const;

    // Runs SQL text that takes no values; anything that depends on outside data goes through Prepare
    // and bound parameters instead.
    [[nodiscard]] bool Execute(std::string_view sql);
    [[nodiscard]] std::optional<SqliteStatement> Prepare(std::string_view sql);

    // The extended result code and message of the last failed call on this connection.
    int ErrorCode() const;
    std::string ErrorMessage() const;
    // True when the last failure says the file is not a database or is damaged, rather than that it
    // could not be reached (locked, unreadable, out of memory).
    bool LastErrorIsDamage() const;

private:
    explicit SqliteDatabase(sqlite3* connection) : connection(connection) {}

    sqlite3* connection = nullptr;
};

}  // namespace engine
