// The persistent key-value settings store: integers, floats and texts by key, kept in one SQLite file
// (table prefs(key, kind, value), kind 'int', 'float' or 'text') in the user's data folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/base/Result.h"
#include "platform/settings/SettingsValue.h"

namespace engine {

class SettingsFile;

// Values set are seen by every read at once and reach the file when Save commits them, all together in
// one transaction: a crash or kill leaves either the previous commit or the new one, never a mix. Values
// still unsaved when the application exits normally (return from main, std::exit, or the store being
// destroyed) are saved then.
//
// A file that is not a readable store (not a database, damaged, or a database of another shape) is never
// deleted or overwritten: it is moved aside beside itself, as "<name>.corrupt-<UTC time>" with "-<n>"
// added when that name is taken, the move is logged with both paths, and the store starts empty.
//
// Thread safety: main thread only. Nothing here locks; every operation, including Save's file I/O,
// runs on the calling thread.
class SettingsStore {
public:
    // Writes over these limits are refused: the setter returns false and nothing changes.
    static constexpr std::size_t maxKeyBytes = 1024;
    static constexpr std::size_t maxTextBytes = 1024 * 1024;

    // The store's file in the user's data folder.
    static std::filesystem::path DefaultFile();

    // Opens the store kept in the file, creating the folder and the file when they are missing. Never
    // null: settings are not essential to the app. When the file cannot be used at all (its folder cannot
    // be made; it cannot be opened or read, being locked by another process past the busy timeout, in a
    // read-only folder, a folder or a device rather than a file, or on a full disk; or it is not a store
    // and cannot be moved aside), one error names the file and the reason, the store starts empty in
    // memory, the file is left as it is, and each Save tries it again. A file that can be read but not
    // written opens read-only: reads work and Save fails until the file can be written again.
    [[nodiscard]] static std::unique_ptr<SettingsStore> Open(const std::filesystem::path& file);

    // Saves what is unsaved (logging an error if that fails).
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    const std::filesystem::path& File() const { return file; }
    // True while the file could not be opened: values live in memory only.
    bool InMemoryOnly() const { return backend == nullptr; }

    // True when the key holds a value of any kind.
    bool HasKey(std::string_view key) const;
    // A missing key, or a key that holds a value of another kind, reads as the default.
    int32_t GetInt(std::string_view key, int32_t defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0) const;
    std::string GetString(std::string_view key, std::string defaultValue = "") const;

    // Sets the key to a value of this kind, replacing a value of any kind. Returns false, logs the reason
    // and changes nothing when the key is longer than maxKeyBytes, the text longer than maxTextBytes, or
    // the float is not a number (NaN).
    [[nodiscard]] bool SetInt(std::string_view key, int32_t value);
    [[nodiscard]] bool SetFloat(std::string_view key, float value);
    [[nodiscard]] bool SetString(std::string_view key, std::string_view value);

    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Commits every change since the last successful save in one transaction and waits until the file
    // holds it. Returns false, and logs an error with the path, when the file refuses the write (read-only
    // file or folder, full disk, locked by another process for too long); the changes stay pending and
    // the next Save tries again. The same failure is logged once, not at every try. A store running in
    // memory first opens the file; the values it holds stay, with this run's changes written over them.
    // Returns true at once when nothing is pending.
    [[nodiscard]] bool Save();
    bool HasUnsavedChanges() const { return clearAll || !pending.empty(); }

private:
    SettingsStore(std::filesystem::path file, std::unique_ptr<SettingsFile> backend, SettingsValues values);

    struct Attached {
        std::unique_ptr<SettingsFile> file;
        SettingsValues values;
    };
    // Makes the folder, opens the file and moves a file that is not a store aside; the error says why the
    // file cannot be used.
    static Result<Attached> Attach(const std::filesystem::path& file);

    bool Set(std::string_view key, SettingsValue value);
    // Logs a failure to use the file, unless it is the one logged last.
    void ReportFailure(std::string_view what, const std::string& reason, std::string_view after = {});

    std::filesystem::path file;
    std::unique_ptr<SettingsFile> backend;
    // What every read sees: the file's values with the pending changes applied.
    SettingsValues values;
    // Changes not yet committed. When clearAll is set, every row goes before these are written.
    SettingsChanges pending;
    bool clearAll = false;
    // The reason of the last failure logged, so that retries do not repeat it; cleared by a save.
    std::string lastFailure;
};

}  // namespace engine
