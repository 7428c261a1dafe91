// One prepared SQLite statement, finalised when it goes out of scope. Values always enter through bound
// parameters, never through the statement's text.
#pragma once

#include <cstdint>
#include <string_view>

struct sqlite3_stmt;

namespace engine {

class SqliteStatement {
public:
    enum class Step { Row, Done, Error };
    enum class ColumnType { Integer, Float, Text, Blob, Null };

    explicit SqliteStatement(sqlite3_stmt* statement) : statement(statement) {}
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;

    // Parameters are numbered from 1, as in SQLite. The text is copied, so it may be a temporary.
    [[nodiscard]] bool Bind(int index, int64_t value);
    [[nodiscard]] bool Bind(int index, double value);
    [[nodiscard]] bool Bind(int index, std::string_view text);

    [[nodiscard]] Step Next();
    // Makes the statement ready to run again with new parameters.
    void Reset();

    int ColumnCount() const;
    // Columns of the current row, numbered from 0. A text view lives until the next step or reset.
    ColumnType TypeOf(int column) const;
    int64_t IntegerAt(int column) const;
    double FloatAt(int column) const;
    std::string_view TextAt(int column) const;

private:
    sqlite3_stmt* statement = nullptr;
};

}  // namespace engine
