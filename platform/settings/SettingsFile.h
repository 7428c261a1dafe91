// The settings store's file: checks that an SQLite file is a store, reads its values, commits changes
// in one transaction and moves a file that is not a store out of the way.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/Result.h"
#include "platform/settings/SettingsValue.h"

namespace engine {

class SqliteDatabase;

// Which file a path named when it was looked at (device and inode), to tell it from one put there later.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool Known() const { return device != 0 || inode != 0; }
    bool operator==(const FileIdentity&) const = default;
};

class SettingsFile {
public:
    enum class Status {
        Ready,        // A store, read whole; or a new or empty file, now a store.
        NotAStore,    // Not a database, damaged, a database of another shape (any object besides the
                      // store's table and its key's index), or with another database's log beside it.
        Unreachable,  // Could not be opened or read at all (missing rights, locked, not a regular file).
    };

    struct OpenResult {
        Status status = Status::Unreachable;
        std::unique_ptr<SettingsFile> file;  // Set when Ready.
        SettingsValues values;
        std::string reason;     // Why the file is not Ready.
        FileIdentity identity;  // The file that was judged.
    };

    // Opens the file, creating it when missing. Rows of an unknown kind, or whose value does not fit
    // their kind, are logged and left out of the values.
    [[nodiscard]] static OpenResult Open(const std::filesystem::path& path);

    // Moves a file that is not a store, and the journal files SQLite keeps beside it, to a new name beside
    // it that no file has, and returns that name. Only the file that was judged is moved: when the path
    // names another one by now, nothing moves and the result holds no name.
    [[nodiscard]] static Result<std::optional<std::filesystem::path>> MoveAside(
        const std::filesystem::path& path, const FileIdentity& judged);

    ~SettingsFile();
    SettingsFile(const SettingsFile&) = delete;
    SettingsFile& operator=(const SettingsFile&) = delete;

    // True when the file could only be opened for reading.
    bool IsReadOnly() const;

    // Removes every row first when clearAll is set, then writes the changes, all in one transaction that
    // is durable once this succeeds. On failure nothing of it reaches the file.
    [[nodiscard]] Result<void> Commit(bool clearAll, const SettingsChanges& changes);

private:
    SettingsFile(std::filesystem::path path, std::unique_ptr<SqliteDatabase> database);

    std::filesystem::path path;
    std::unique_ptr<SqliteDatabase> database;
};

}  // namespace engine
