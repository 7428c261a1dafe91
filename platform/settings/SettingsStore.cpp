// The settings store: values by key in memory, pending changes committed to the file on Save, a
// file that is not a store moved aside at open, and unsaved values saved when the application exits.
#include "platform/settings/SettingsStore.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "platform/base/Log.h"
#include "platform/base/LogQuote.h"
#include "platform/base/Paths.h"
#include "platform/settings/SettingsFile.h"

namespace engine {
namespace {

// Every open store, so that the exit handler can save them. Never destroyed: it must outlive every other
// static object, whose destructors may run before the exit handler.
std::vector<SettingsStore*>& OpenStores() {
    static auto* stores = new std::vector<SettingsStore*>();
    return *stores;
}

void SaveOpenStoresAtExit() {
    for (SettingsStore* store : OpenStores())
        if (store->HasUnsavedChanges() && !store->Save())
            LogError("Settings store " + store->File().string() + ": unsaved values were lost at exit");
}

void SaveAtExitOnce() {
    static const bool registered = [] {
        // The log's own static objects are made first, so that they are destroyed only after the exit
        // handler, which may need to log, has run.
        SetLogSink(SetLogSink(nullptr));
        return std::atexit(SaveOpenStoresAtExit) == 0;
    }();
    if (!registered) LogError("Settings store: cannot save unsaved values at exit");
}

// Floats compare by their bits, so that writing -0 over 0 is a change.
bool SameValue(const SettingsValue& a, const SettingsValue& b) {
    if (a.index() != b.index()) return false;
    if (const auto* x = std::get_if<float>(&a))
        return std::bit_cast<uint32_t>(*x) == std::bit_cast<uint32_t>(std::get<float>(b));
    return a == b;
}

constexpr const char* readOnlyReason = "the file cannot be written";

// A key in a log line: cut short, with control characters escaped, so it cannot forge lines.
std::string Abbreviated(std::string_view key) {
    return QuoteForLog(key, 64);
}

}  // namespace

std::filesystem::path SettingsStore::DefaultFile() {
    return UserDataFolder() / "settings.db";
}

std::unique_ptr<SettingsStore> SettingsStore::Open(const std::filesystem::path& file) {
    SaveAtExitOnce();
    auto attached = Attach(file);
    Attached parts = attached ? std::move(attached.Value()) : Attached{};
    std::unique_ptr<SettingsStore> store(
        new SettingsStore(file, std::move(parts.file), std::move(parts.values)));
    if (!attached)
        store->ReportFailure("cannot be used", attached.ErrorText(),
                             "; running on default settings in memory until a save can write the file");
    else if (store->backend->IsReadOnly())
        store->ReportFailure("is read-only", readOnlyReason, "; changes are kept in memory");
    return store;
}

Result<SettingsStore::Attached> SettingsStore::Attach(const std::filesystem::path& file) {
    if (file.has_parent_path()) {
        std::error_code error;
        std::filesystem::create_directories(file.parent_path(), error);
        if (error) return Error{"cannot create its folder: " + error.message()};
    }
    // A file moved aside is replaced by a new store; when the path names another file by the time it is
    // moved (another instance made a new store there), that file is judged afresh.
    for (int attempt = 0; attempt < 3; ++attempt) {
        auto opened = SettingsFile::Open(file);
        if (opened.status == SettingsFile::Status::Ready)
            return Attached{std::move(opened.file), std::move(opened.values)};
        if (opened.status == SettingsFile::Status::Unreachable) return Error{opened.reason};
        auto movedTo = SettingsFile::MoveAside(file, opened.identity);
        if (!movedTo)
            return Error{"it is not a readable store (" + opened.reason +
                         ") and cannot be moved aside: " + movedTo.ErrorText()};
        if (!movedTo.Value()) continue;  // another file took its place meanwhile: judged afresh
        LogError("Settings store " + file.string() + " is not a readable store (" + opened.reason +
                 "); moved it to " + movedTo.Value()->string() + " and starting with empty settings");
    }
    return Error{"it was replaced again and again while it was opened"};
}

void SettingsStore::ReportFailure(std::string_view what, const std::string& reason, std::string_view after) {
    if (reason == lastFailure) return;
    lastFailure = reason;
    LogError("Settings store " + file.string() + " " + std::string(what) + ": " + reason +
             std::string(after));
}

SettingsStore::SettingsStore(std::filesystem::path file, std::unique_ptr<SettingsFile> backend,
                             SettingsValues values)
    : file(std::move(file)), backend(std::move(backend)), values(std::move(values)) {
    OpenStores().push_back(this);
}

SettingsStore::~SettingsStore() {
    std::erase(OpenStores(), this);
    if (HasUnsavedChanges() && !Save())
        LogError("Settings store " + file.string() + ": unsaved values were lost when it closed");
}

bool SettingsStore::HasKey(std::string_view key) const {
    return values.find(key) != values.end();
}

int32_t SettingsStore::GetInt(std::string_view key, int32_t defaultValue) const {
    auto found = values.find(key);
    if (found == values.end()) return defaultValue;
    const auto* value = std::get_if<int32_t>(&found->second);
    return value ? *value : defaultValue;
}

float SettingsStore::GetFloat(std::string_view key, float defaultValue) const {
    auto found = values.find(key);
    if (found == values.end()) return defaultValue;
    const auto* value = std::get_if<float>(&found->second);
    return value ? *value : defaultValue;
}

std::string SettingsStore::GetString(std::string_view key, std::string defaultValue) const {
    auto found = values.find(key);
    if (found == values.end()) return defaultValue;
    const auto* value = std::get_if<std::string>(&found->second);
    return value ? *value : defaultValue;
}

bool SettingsStore::SetInt(std::string_view key, int32_t value) {
    return Set(key, value);
}

bool SettingsStore::SetFloat(std::string_view key, float value) {
    // SQLite stores a NaN as NULL, which the table refuses; failing here says so before anything changes.
    if (std::isnan(value)) {
        LogError("Settings store " + file.string() + ": refused key \"" + Abbreviated(key) +
                 "\": a float that is not a number cannot be stored");
        return false;
    }
    return Set(key, value);
}

bool SettingsStore::SetString(std::string_view key, std::string_view value) {
    if (value.size() > maxTextBytes) {
        LogError("Settings store " + file.string() + ": refused key \"" + Abbreviated(key) +
                 "\": its text of " + std::to_string(value.size()) + " bytes is over the limit of " +
                 std::to_string(maxTextBytes));
        return false;
    }
    return Set(key, std::string(value));
}

bool SettingsStore::Set(std::string_view key, SettingsValue value) {
    if (key.size() > maxKeyBytes) {
        LogError("Settings store " + file.string() + ": refused key \"" + Abbreviated(key) + "\" of " +
                 std::to_string(key.size()) + " bytes, over the limit of " + std::to_string(maxKeyBytes));
        return false;
    }
    auto found = values.find(key);
    if (found != values.end() && SameValue(found->second, value)) return true;
    if (found != values.end())
        found->second = value;
    else
        values.emplace(std::string(key), value);
    auto change = pending.find(key);
    if (change != pending.end())
        change->second = std::move(value);
    else
        pending.emplace(std::string(key), std::move(value));
    return true;
}

void SettingsStore::DeleteKey(std::string_view key) {
    auto found = values.find(key);
    if (found == values.end()) return;
    values.erase(found);
    auto change = pending.find(key);
    if (change != pending.end())
        change->second.reset();
    else
        pending.emplace(std::string(key), std::nullopt);
}

void SettingsStore::DeleteAll() {
    values.clear();
    pending.clear();
    clearAll = true;
}

bool SettingsStore::Save() {
    if (!HasUnsavedChanges()) return true;
    if (!backend) {
        auto attached = Attach(file);
        if (!attached) {
            ReportFailure("cannot be saved", attached.ErrorText());
            return false;
        }
        // What the file holds now stays, under the changes made while running without it.
        SettingsValues merged = clearAll ? SettingsValues{} : std::move(attached->values);
        for (const auto& [key, change] : pending) {
            if (change)
                merged.insert_or_assign(key, *change);
            else if (auto found = merged.find(key); found != merged.end())
                merged.erase(found);
        }
        values = std::move(merged);
        backend = std::move(attached->file);
    }
    if (backend->IsReadOnly()) {
        // The file may have become writable since it was opened; only a new connection can tell.
        auto reopened = SettingsFile::Open(file);
        if (reopened.status == SettingsFile::Status::Ready && !reopened.file->IsReadOnly()) {
            backend = std::move(reopened.file);
        } else {
            ReportFailure("cannot be saved", readOnlyReason);
            return false;
        }
    }
    if (auto committed = backend->Commit(clearAll, pending); !committed) {
        ReportFailure("cannot be saved", committed.ErrorText());
        return false;
    }
    pending.clear();
    clearAll = false;
    lastFailure.clear();
    return true;
}

}  // namespace engine
