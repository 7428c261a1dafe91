// The settings store against real SQLite files: values survive reopening and normal exit, refused and
// failed writes are reported, files that are not stores are moved aside, and a killed saver leaves the
// last committed value in a consistent file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/Log.h"
#include "platform/settings/SettingsStore.h"
#include "platform/settings/SqliteDatabase.h"
#include "tests/support/ScopedFileModesBind.h"
#include "tests/support/ScratchFolder.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

fs::path ScratchRoot() {
    return testsupport::ScratchRoot("settings");
}

// The seed of a test's random choices: PULVANO_TEST_SEED when set, otherwise a fresh one. Printed, so that
// a failing run can be repeated.
unsigned TestSeed() {
    unsigned seed;
    // An empty variable counts as unset. Text that does not begin with a number gives seed 0, as
    // strtoul returns 0 for it.
    if (const char* given = std::getenv("PULVANO_TEST_SEED"); given && *given)
        seed = static_cast<unsigned>(std::strtoul(given, nullptr, 10));
    else
        seed = std::random_device()();
    std::cout << "random seed " << seed << "\n";
    return seed;
}

// A file that cannot be opened reads as "", just like an empty one, so a test that depends on
// there being bytes has to check for that itself.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Replaces whatever the file held. The stream closes on return, so the bytes are in place before
// the caller opens a store on the path. An empty view still creates the file, with length 0.
void WriteBytes(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Files beside the store whose names say they were moved aside.
std::vector<fs::path> MovedAsideFiles(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().find(".corrupt-") != std::string::npos)
            found.push_back(entry.path());
    // Directory iteration has no defined order. Sorted, a moved store comes directly before its
    // own log, because a name sorts ahead of the same name with "-wal" added.
    std::sort(found.begin(), found.end());
    return found;
}

// The store's table, as the store makes it.
constexpr const char* kStoreTable =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value NOT NULL)";

// Runs SQL on the file directly, bypassing the store, to build fixtures and to look at what it wrote.
class RawFile {
public:
    // The mode creates a file that does not exist, so a fixture can build its database from
    // nothing.
    explicit RawFile(const fs::path& path)
        : database(SqliteDatabase::Open(path, SqliteDatabase::Mode::ReadWriteCreate).database) {}

    // A failed ASSERT leaves only this function: the test is marked as failed, but the caller goes
    // on with its next statement.
    void Run(std::string_view sql) {
        ASSERT_TRUE(database->Execute(sql)) << sql << ": " << database->ErrorMessage();
    }

    // The rows of a query, each column as text (NULL as "NULL").
    std::vector<std::vector<std::string>> Rows(std::string_view sql) {
        std::vector<std::vector<std::string>> rows;
        auto statement = database->Prepare(sql);
        // SQL that does not compile gives no rows, which then shows up as a mismatch with the rows
        // the caller expects.
        if (!statement) return rows;
        // Whatever is not a row ends the loop, be it the normal end or an error.
        while (statement->Next() == SqliteStatement::Step::Row) {
            std::vector<std::string> row;
            for (int column = 0; column < statement->ColumnCount(); ++column)
                row.push_back(statement->TypeOf(column) == SqliteStatement::ColumnType::Null
                                  ? "NULL"
                                  : std::string(statement->TextAt(column)));
            rows.push_back(row);
        }
        return rows;
    }

private:
    std::unique_ptr<SqliteDatabase> database;
};

// Gives each test a folder of its own under the scratch root. It is emptied when the test starts
// and not when it ends, so the files of a failed run stay there to be looked at until the next
// run.
class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name();
        name += ".";
        name += ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Names of parameterised tests contain slashes, which would make nested folders.
        // "ExitPaths/SettingsStoreExitTest.ValuesSetButNotSavedAreSavedAtNormalExit/ScopeEnds"
        // becomes one folder name with "_" in both places.
        std::replace(name.begin(), name.end(), '/', '_');
        folder = ScratchRoot() / name;
        fs::remove_all(folder);
        fs::create_directories(folder);
        file = folder / "settings.db";
    }

    // ASSERT macros can only be used in functions returning void, so a failed open is recorded
    // here and the null pointer still goes to the caller, who must check it before use.
    std::unique_ptr<SettingsStore> OpenStore() {
        auto store = SettingsStore::Open(file);
        EXPECT_TRUE(store) << file;
        return store;
    }

    fs::path folder;
    fs::path file;
};

// Writes one value for each edge of the three kinds, closes the store, and reads them back twice:
// through a new store and then as raw rows, so that both the round trip and the table layout are
// pinned.
TEST_F(SettingsStoreTest, ValuesOfEachKindSurviveReopeningInTheDocumentedTable) {
    // Key and text are exactly as long as the limits allow.
    // WritesOverTheLimitsAreRefusedAndChangeNothing takes one byte more, so the two tests together
    // fix the boundary.
    const std::string longKey(SettingsStore::maxKeyBytes, 'k');
    const std::string longText(SettingsStore::maxTextBytes, 't');
    // The explicit length of 4 keeps the bytes after the embedded zero; without it the string
    // would end after "a". The last byte, 0xff, is not valid UTF-8, so the store has to keep text
    // byte for byte.
    const std::string binaryText("a\0b\xff", 4);
    {
        auto store = OpenStore();
        ASSERT_TRUE(store);
        EXPECT_TRUE(store->SetInt("int", -7));
        EXPECT_TRUE(store->SetInt("intMin", std::numeric_limits<int32_t>::min()));
        EXPECT_TRUE(store->SetFloat("float", 0.1f));
        EXPECT_TRUE(store->SetFloat("negativeZero", -0.0f));
        EXPECT_TRUE(store->SetFloat("infinite", -std::numeric_limits<float>::infinity()));
        EXPECT_TRUE(store->SetFloat("smallest", std::numeric_limits<float>::denorm_min()));
        EXPECT_TRUE(store->SetString("text", "Grüße, 鼓"));
        EXPECT_TRUE(store->SetString("empty", ""));
        EXPECT_TRUE(store->SetString("binary", binaryText));
        EXPECT_TRUE(store->SetString("", "empty key"));
        EXPECT_TRUE(store->SetString(longKey, longText));
        EXPECT_TRUE(store->Save());
        EXPECT_FALSE(store->HasUnsavedChanges());
    }
    auto store = OpenStore();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetInt("int"), -7);
    EXPECT_EQ(store->GetInt("intMin"), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(store->GetFloat("float"), 0.1f);
    // Negative zero compares equal to zero, so EXPECT_EQ could not notice a lost sign. The default
    // of 1 has no sign bit either, which makes a missing key fail here too.
    EXPECT_TRUE(std::signbit(store->GetFloat("negativeZero", 1)));
    EXPECT_EQ(store->GetFloat("infinite"), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(store->GetFloat("smallest"), std::numeric_limits<float>::denorm_min());
    EXPECT_EQ(store->GetString("text"), "Grüße, 鼓");
    EXPECT_TRUE(store->HasKey("empty"));
    // The default differs from the stored value, so an empty text taken for a missing key would
    // show.
    EXPECT_EQ(store->GetString("empty", "default"), "");
    EXPECT_EQ(store->GetString("binary"), binaryText);
    EXPECT_EQ(store->GetString(""), "empty key");
    EXPECT_EQ(store->GetString(longKey), longText);
    // The store is closed before a raw connection looks at the file, so what follows is what it
    // left on disk.
    store.reset();

    RawFile raw(file);
    // The value column has no declared type. SQLite therefore converts nothing on the way in, and
    // one column can hold integers, reals and texts, as the typeof query below confirms.
    EXPECT_EQ(raw.Rows("SELECT name, type, \"notnull\", pk FROM pragma_table_info('prefs')"),
              (std::vector<std::vector<std::string>>{
                  {"key", "TEXT", "1", "1"}, {"kind", "TEXT", "1", "0"}, {"value", "", "1", "0"}}));
    // 0.1f widened to a double is 0.10000000149011612, and SQLite gives it as text with 15
    // significant digits, hence 0.100000001490116.
    EXPECT_EQ(raw.Rows("SELECT kind, typeof(value), value FROM prefs WHERE key IN ('int', 'float', 'text') "
                       "ORDER BY key"),
              (std::vector<std::vector<std::string>>{{"float", "real", "0.100000001490116"},
                                                     {"int", "integer", "-7"},
                                                     {"text", "text", "Grüße, 鼓"}}));
}

// Runs through three stores on one file: the first overwrites and deletes saved values, the second
// finds the result and clears everything, the third finds only what was set after the clearing.
TEST_F(SettingsStoreTest, ReadsSeeUnsavedChangesAndDeletesPersist) {
    {
        auto store = OpenStore();
        ASSERT_TRUE(store);
        EXPECT_TRUE(store->SetInt("kept", 1));
        EXPECT_TRUE(store->SetInt("deleted", 2));
        EXPECT_TRUE(store->SetInt("cleared", 3));
        EXPECT_TRUE(store->Save());

        // The key changes its kind from integer to text, so the new value must replace the old
        // row's kind as well as its value.
        EXPECT_TRUE(store->SetString("kept", "now a text"));
        EXPECT_EQ(store->GetString("kept"), "now a text");
        store->DeleteKey("deleted");
        EXPECT_FALSE(store->HasKey("deleted"));
        // The default of -1 tells a deleted key from one that still gives its saved 2.
        EXPECT_EQ(store->GetInt("deleted", -1), -1);
        EXPECT_TRUE(store->HasUnsavedChanges());
        EXPECT_TRUE(store->Save());
    }
    {
        auto store = OpenStore();
        ASSERT_TRUE(store);
        EXPECT_EQ(store->GetString("kept"), "now a text");
        EXPECT_FALSE(store->HasKey("deleted"));
        EXPECT_EQ(store->GetInt("cleared"), 3);

        store->DeleteAll();
        EXPECT_FALSE(store->HasKey("cleared"));
        // Set after DeleteAll but saved together with it: the save has to apply the clearing
        // first, or the new value would be lost with the old ones.
        EXPECT_TRUE(store->SetInt("afterClear", 4));
        EXPECT_TRUE(store->Save());
    }
    auto store = OpenStore();
    ASSERT_TRUE(store);
    EXPECT_FALSE(store->HasKey("kept"));
    EXPECT_FALSE(store->HasKey("cleared"));
    EXPECT_EQ(store->GetInt("afterClear"), 4);
    // Setting what is already stored is no change at all.
    EXPECT_TRUE(store->SetInt("afterClear", 4));
    EXPECT_FALSE(store->HasUnsavedChanges());
}

// No getter converts between kinds. The defaults are chosen so that a conversion would show: the
// text "7" read as an integer must give 9 and not 7, and the integer 5 read as a float must give
// -1.5 and not 5.
TEST_F(SettingsStoreTest, KeyOfAnotherKindReadsAsTheDefault) {
    auto store = OpenStore();
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->SetInt("int", 5));
    EXPECT_TRUE(store->SetFloat("float", 2.5f));
    EXPECT_TRUE(store->SetString("text", "7"));
    EXPECT_TRUE(store->Save());
    // The right side runs first, so the new store opens while the old one still exists. Everything
    // was saved before, so the old one has no changes left to write when it is then destroyed.
    store = OpenStore();
    ASSERT_TRUE(store);
    for (const char* key : {"int", "float", "text"}) EXPECT_TRUE(store->HasKey(key)) << key;
    EXPECT_EQ(store->GetFloat("int", -1.5f), -1.5f);
    EXPECT_EQ(store->GetString("int", "d"), "d");
    EXPECT_EQ(store->GetInt("float", 9), 9);
    EXPECT_EQ(store->GetString("float", "d"), "d");
    EXPECT_EQ(store->GetInt("text", 9), 9);
    EXPECT_EQ(store->GetFloat("text", -1.5f), -1.5f);
    EXPECT_EQ(store->GetInt("missing", 3), 3);
}

// Rows put in by other programs that do not fit their kind are left out, and the file stays in place.
TEST_F(SettingsStoreTest, RowsThatDoNotFitTheirKindAreSkippedAndLogged) {
    {
        RawFile raw(file);
        raw.Run("CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value NOT NULL)");
        // One row fits, and an integer under kind float is accepted as 3.0. The other four do not
        // fit: a kind the store does not know, a word as an integer, 4294967296 (2 to the power of
        // 32, too big for 32 bits), and a blob as a text.
        raw.Run(
            "INSERT INTO prefs VALUES ('good', 'int', 1), ('floatAsInteger', 'float', 3), "
            "('bool', 'bool', 1), ('wordAsInt', 'int', 'abc'), ('tooBig', 'int', 4294967296), "
            "('blobText', 'text', x'00')");
    }
    LogCapture log;
    auto store = OpenStore();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetInt("good"), 1);
    EXPECT_EQ(store->GetFloat("floatAsInteger"), 3.0f);
    for (const char* key : {"bool", "wordAsInt", "tooBig", "blobText"}) {
        EXPECT_FALSE(store->HasKey(key)) << key;
        EXPECT_TRUE(log.Contains(std::string("\"") + key + "\"", LogLevel::Error)) << key;
    }
    // Bad rows cost only themselves; a file whose table is in order is not moved aside for them.
    EXPECT_TRUE(MovedAsideFiles(folder).empty());
}

// Keys read from the file reach the log quoted: a newline cannot forge a line, a huge key is cut, and
// past the first few bad rows one line counts the rest.
TEST_F(SettingsStoreTest, IgnoredRowsAreLoggedQuotedCutAndCounted) {
    {
        RawFile raw(file);
        raw.Run(kStoreTable);
        // char(10) puts a newline into the first bad key, followed by text that looks like the
        // start of another log line. The printf call repeats "k" to make a key of a million
        // characters.
        raw.Run(
            "INSERT INTO prefs VALUES ('good', 'int', 1), "
            "('a' || char(10) || '[error] forged', 'int', 'x'), "
            "(printf('%.*c', 1000000, 'k'), 'int', 'x')");
        // The recursive query counts from 1 to 5000 and inserts bad1 to bad5000, which makes 5002
        // bad rows with the two above.
        raw.Run(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
            "INSERT INTO prefs SELECT 'bad' || i, 'int', 'x' FROM n");
    }
    LogCapture log;
    auto store = OpenStore();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetInt("good"), 1);
    const auto lines = log.Lines();
    // Of the 5002 bad rows, 4992 are only counted, so 10 are named. With the line that counts the
    // rest that makes 11 lines, one below the bound.
    EXPECT_LE(lines.size(), 12u);
    for (const auto& line : lines) {
        EXPECT_EQ(line.text.find('\n'), std::string::npos) << line.text.substr(0, 200);
        // The bound is far below the million characters of the long key, so a key logged whole
        // fails here. The failure message itself is cut to 200 characters.
        EXPECT_LT(line.text.size(), 1000u) << line.text.substr(0, 200);
    }
    // The doubled backslash in the source stands for a backslash and the letter n in the log: the
    // newline appears escaped, not as a line break.
    EXPECT_TRUE(log.Contains("ignoring key \"a\\n[error] forged\"", LogLevel::Error));
    EXPECT_TRUE(log.Contains("ignoring 4992 more keys whose values do not fit their kinds", LogLevel::Error));
}

// The two ways a process can end normally with unsaved values: the store is destroyed first, or
// the process exits while the store is still alive.
enum class ExitPath { ScopeEnds, ExitWhileOpen };

class SettingsStoreExitTest : public SettingsStoreTest, public ::testing::WithParamInterface<ExitPath> {};

// The writing happens in a forked child, because the process has to end for real. Test failures
// recorded in the child would not reach the parent, so the child reports through its exit status:
// 2 when opening or setting failed, 0 when it got through.
TEST_P(SettingsStoreExitTest, ValuesSetButNotSavedAreSavedAtNormalExit) {
    pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        auto store = SettingsStore::Open(file);
        if (!store || !store->SetInt("int", 11) || !store->SetFloat("float", 1.25f) ||
            !store->SetString("text", "unsaved"))
            _exit(2);
        // std::exit runs exit handlers and the destructors of statics but does not unwind the
        // stack, so the destructor of the local store pointer does not run. The values can reach
        // the file only through something that runs at exit.
        if (GetParam() == ExitPath::ExitWhileOpen) std::exit(0);
        store.reset();
        // _exit skips the exit handlers, so in this case destroying the store is the only thing
        // that can have saved the values. It also keeps the child from running the test program's
        // own clean-up.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    auto store = OpenStore();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetInt("int"), 11);
    EXPECT_EQ(store->GetFloat("float"), 1.25f);
    EXPECT_EQ(store->GetString("text"), "unsaved");
}

INSTANTIATE_TEST_SUITE_P(ExitPaths, SettingsStoreExitTest,
                         ::testing::Values(ExitPath::ScopeEnds, ExitPath::ExitWhileOpen),
                         [](const auto& info) {
                             // The name becomes part of the test's name and so of its scratch
                             // folder; it has to be unique within the suite, and gtest accepts
                             // only letters, digits and underscores.
                             return info.param == ExitPath::ScopeEnds ? "ScopeEnds" : "ExitWhileOpen";
                         });

TEST_F(SettingsStoreTest, WritesOverTheLimitsAreRefusedAndChangeNothing) {
    const std::string tooLongKey(SettingsStore::maxKeyBytes + 1, 'k');
    const std::string tooLongText(SettingsStore::maxTextBytes + 1, 't');
    struct Refused {
        const char* what;
        // Takes the store as an argument because the cases are built before a store is open.
        std::function<bool(SettingsStore&)> write;
        const char* key;
    };
    // Two cases aim at the key "prior", which already holds a saved value, so a refused write that
    // damaged the old value would be noticed. The third uses NaN, which SQLite stores as NULL and
    // the value column does not allow.
    const std::vector<Refused> cases = {
        {"key one byte too long", [&](SettingsStore& s) { return s.SetInt(tooLongKey, 1); }, nullptr},
        {"text one byte too long", [&](SettingsStore& s) { return s.SetString("prior", tooLongText); },
         "prior"},
        {"float that is not a number",
         [](SettingsStore& s) { return s.SetFloat("prior", std::numeric_limits<float>::quiet_NaN()); },
         "prior"},
    };
    {
        auto store = OpenStore();
        ASSERT_TRUE(store);
        EXPECT_TRUE(store->SetString("prior", "before"));
        EXPECT_TRUE(store->Save());
        for (const auto& refused : cases) {
            SCOPED_TRACE(refused.what);
            LogCapture log;
            EXPECT_FALSE(refused.write(*store));
            EXPECT_TRUE(log.Contains("refused", LogLevel::Error));
            // "prior" was saved before the loop, so nothing is pending at this point unless the
            // refused write left something behind.
            EXPECT_FALSE(store->HasUnsavedChanges());
            EXPECT_FALSE(store->HasKey(tooLongKey));
            EXPECT_EQ(store->GetString("prior"), "before");
        }
    }
    // The first store has closed by now, and closing saves pending values. Reopening shows that no
    // refused value slipped into the file that way.
    auto store = OpenStore();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetString("prior"), "before");
    EXPECT_FALSE(store->HasKey(tooLongKey));
}

using testsupport::ScopedFileModesBind;

// Files bigger than the limit cannot be written past it, as on a full disk; SIGXFSZ is ignored so the
// write fails with an error instead of ending the process. Restored when this goes out of scope.
class ScopedFileSizeLimit {
public:
    // The limit applies to the whole process, so until it is lifted other files cannot be written
    // past it either. Keep the scope around the failing save and little else.
    explicit ScopedFileSizeLimit(rlim_t bytes) {
        previousHandler = signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous);
        rlimit limit = previous;
        // Only the soft limit is lowered. The hard limit stays as it was, which lets the
        // destructor raise the soft one again without special rights.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~ScopedFileSizeLimit() {
        // The limit goes back before the signal handler does. The other way round, a write between
        // the two calls could raise SIGXFSZ with its default action and end the process.
        setrlimit(RLIMIT_FSIZE, &previous);
        signal(SIGXFSZ, previousHandler);
    }

private:
    rlimit previous{};
    sighandler_t previousHandler = SIG_DFL;
};

enum class WriteFailure { ReadOnlyFile, FullDisk };

class SettingsStoreSaveFailureTest : public SettingsStoreTest,
                                     public ::testing::WithParamInterface<WriteFailure> {};

// Makes one save fail, then checks three things in turn: the store still holds the new values as
// unsaved, the file still holds the old ones, and the same store object can save once the obstacle
// is gone.
TEST_P(SettingsStoreSaveFailureTest, FailedSaveIsReportedKeepsTheValuesAndRetries) {
    {
        auto store = OpenStore();
        ASSERT_TRUE(store);
        EXPECT_TRUE(store->SetInt("counter", 1));
        EXPECT_TRUE(store->Save());
    }
    // 204800 bytes do not fit into the space a store with one small value has, so saving them must
    // make the file grow. The counter alone might be written within the existing pages.
    const std::string bigText(200 * 1024, 'x');
    // Declared outside the block because the store with its unsaved values has to live on to the
    // retry, after the obstacle and the log capture have ended.
    std::unique_ptr<SettingsStore> store;
    {
        LogCapture log;
        if (GetParam() == WriteFailure::ReadOnlyFile) {
            fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
            // SQLite creates its journal beside the database, so the folder loses write permission
            // as well as the file. The execute bits stay, as without them the file could not be
            // reached at all.
            fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read |
                                        fs::perms::others_exec);
            // A privileged user such as root can write regardless of mode bits, and the save would
            // then succeed. The object lasts until the end of this branch.
            ScopedFileModesBind modesBind;
            ASSERT_TRUE(modesBind.Works()) << "cannot give up overriding file modes";
            store = OpenStore();
            ASSERT_TRUE(store);
            EXPECT_EQ(store->GetInt("counter"), 1);
            EXPECT_TRUE(store->SetInt("counter", 2));
            EXPECT_TRUE(store->SetString("big", bigText));
            EXPECT_FALSE(store->Save());
        } else {
            store = OpenStore();
            ASSERT_TRUE(store);
            EXPECT_TRUE(store->SetInt("counter", 2));
            EXPECT_TRUE(store->SetString("big", bigText));
            // The limit is the size the file has now: its existing bytes can be rewritten but
            // nothing can be added. It is set after opening, so that the failure falls on the
            // save, and is lifted at the end of the branch.
            ScopedFileSizeLimit full(fs::file_size(file));
            EXPECT_FALSE(store->Save());
        }
        EXPECT_TRUE(log.Contains(file.string(), LogLevel::Error));
        EXPECT_TRUE(store->HasUnsavedChanges());
        EXPECT_EQ(store->GetInt("counter"), 2);
    }
    // Runs after both cases. ReadOnlyFile needs it, since the retry has to write the file and
    // create a journal in the folder; after FullDisk it merely sets ordinary modes.
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);

    // Nothing of the failed save reached the file.
    {
        RawFile raw(file);
        EXPECT_EQ(raw.Rows("SELECT key, value FROM prefs"),
                  (std::vector<std::vector<std::string>>{{"counter", "1"}}));
        EXPECT_EQ(raw.Rows("SELECT integrity_check FROM pragma_integrity_check"),
                  (std::vector<std::vector<std::string>>{{"ok"}}));
    }

    // In the ReadOnlyFile case this store was opened while the file could not be written, so the
    // save has to gain write access now instead of relying on what opening found.
    EXPECT_TRUE(store->Save());
    EXPECT_FALSE(store->HasUnsavedChanges());
    store = OpenStore();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetInt("counter"), 2);
    EXPECT_EQ(store->GetString("big"), bigText);
}

INSTANTIATE_TEST_SUITE_P(Failures, SettingsStoreSaveFailureTest,
                         ::testing::Values(WriteFailure::ReadOnlyFile, WriteFailure::FullDisk),
                         [](const auto& info) {
                             return info.param == WriteFailure::ReadOnlyFile ? "ReadOnlyFile" : "FullDisk";
                         });

// A way to put something at the settings path that the store must not use as its own. The function
// must leave a file with bytes in it, because the test compares them after the move.
struct NotAStore {
    const char* name;
    std::function<void(const fs::path&)> make;
};

// gtest finds this by argument-dependent lookup and prints the case by name; without it a failure
// would show the raw bytes of the struct.
void PrintTo(const NotAStore& c, std::ostream* out) {
    *out << c.name;
}

class SettingsStoreNotAStoreTest : public SettingsStoreTest,
                                   public ::testing::WithParamInterface<NotAStore> {};

TEST_P(SettingsStoreNotAStoreTest, FileIsMovedAsideWithItsBytesAndTheStoreStartsEmpty) {
    GetParam().make(file);
    // Read before the store opens, because afterwards the path belongs to a new file.
    const std::string original = ReadBytes(file);
    ASSERT_FALSE(original.empty());

    LogCapture log;
    auto store = OpenStore();
    ASSERT_TRUE(store);
    // "counter" and "a" are keys that fixtures below insert. Finding one would mean that rows of
    // the rejected file had been taken over.
    EXPECT_FALSE(store->HasKey("counter"));
    EXPECT_FALSE(store->HasKey("a"));

    auto moved = MovedAsideFiles(folder);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(ReadBytes(moved[0]), original);
    EXPECT_TRUE(log.Contains(file.string(), LogLevel::Error));
    EXPECT_TRUE(log.Contains(moved[0].string(), LogLevel::Error));

    // The new file is a working store.
    EXPECT_TRUE(store->SetInt("counter", 5));
    EXPECT_TRUE(store->Save());
    store = OpenStore();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetInt("counter"), 5);
    // Still one: the new store was reopened and recognised, not moved aside in its turn.
    EXPECT_EQ(MovedAsideFiles(folder).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SettingsStoreNotAStoreTest,
    ::testing::Values(
        NotAStore{"GarbageBytes",
                  [](const fs::path& file) {
                      std::string bytes;
                      // A fixed pattern of values from 0 to 250 that starts 0, 138, 25. It is the
                      // same on each run and does not begin with the "SQLite format 3" header.
                      for (int i = 0; i < 3000; ++i) bytes += static_cast<char>((i * 7919) % 251);
                      WriteBytes(file, bytes);
                  }},
        NotAStore{"TextFile", [](const fs::path& file) { WriteBytes(file, "drumset=JAZZ\nLagOpt=1\n"); }},
        NotAStore{"WrongTableShape",
                  [](const fs::path& file) {
                      RawFile raw(file);
                      raw.Run("CREATE TABLE prefs(key TEXT PRIMARY KEY, value TEXT)");
                      raw.Run("INSERT INTO prefs VALUES ('a', 'b')");
                  }},
        NotAStore{"ColumnMayBeNull",
                  [](const fs::path& file) {
                      RawFile raw(file);
                      // Differs from the store's own table only in the value column, which lacks
                      // NOT NULL.
                      raw.Run("CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value)");
                      raw.Run("INSERT INTO prefs VALUES ('a', 'int', 1)");
                  }},
        NotAStore{"TriggerOnTheTable",
                  [](const fs::path& file) {
                      RawFile raw(file);
                      raw.Run(kStoreTable);
                      raw.Run("INSERT INTO prefs VALUES ('counter', 'int', 1)");
                      // The table itself is exactly right, so a check of its columns alone would
                      // accept the file. The trigger would then empty the table after each insert,
                      // and saved values would vanish.
                      raw.Run("CREATE TRIGGER wipe AFTER INSERT ON prefs BEGIN DELETE FROM prefs; END");
                  }},
        NotAStore{"IndexBesideTheTable",
                  [](const fs::path& file) {
                      RawFile raw(file);
                      raw.Run(kStoreTable);
                      raw.Run("INSERT INTO prefs VALUES ('counter', 'int', 1)");
                      // With this index there could be only one integer, one float and one text in
                      // the store; a second value of a kind would fail to save.
                      raw.Run("CREATE UNIQUE INDEX oneOfEachKind ON prefs(kind)");
                  }},
        NotAStore{"ViewBesideTheTable",
                  [](const fs::path& file) {
                      RawFile raw(file);
                      raw.Run(kStoreTable);
                      raw.Run("INSERT INTO prefs VALUES ('counter', 'int', 1)");
                      // The view does not alter the table or its rows. The file is set aside
                      // nonetheless, because it holds something the store does not make.
                      raw.Run("CREATE VIEW ints AS SELECT key FROM prefs WHERE kind = 'int'");
                  }},
        NotAStore{
            "TableWithAConstraint",
            [](const fs::path& file) {
                RawFile raw(file);
                raw.Run(
                    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value NOT NULL "
                    "CHECK (value < 10))");
                raw.Run("INSERT INTO prefs VALUES ('counter', 'int', 1)");
            }},
        NotAStore{"OtherTablesOnly",
                  [](const fs::path& file) {
                      RawFile raw(file);
                      // A sound SQLite database without the store's table. It must be moved aside
                      // rather than have a table added to it.
                      raw.Run("CREATE TABLE notes(text TEXT)");
                  }},
        NotAStore{"TruncatedStore",
                  [](const fs::path& file) {
                      {
                          auto store = SettingsStore::Open(file);
                          // 50 texts of 500 bytes make at least 25000 bytes, so the file spans
                          // several pages and cutting it in half removes whole pages.
                          for (int i = 0; i < 50; ++i)
                              ASSERT_TRUE(store->SetString("key" + std::to_string(i), std::string(500, 'v')));
                          ASSERT_TRUE(store->Save());
                      }
                      // The cut comes after the store has closed, so nothing is written
                      // afterwards. The front half keeps the SQLite header, which means the damage
                      // cannot be told from the first bytes.
                      fs::resize_file(file, fs::file_size(file) / 2);
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

// A write-ahead log beside the store was left by another database (the store never keeps one): read,
// SQLite would play its pages into the store. The store is moved aside with it, unread.
TEST_F(SettingsStoreTest, AWriteAheadLogBesideTheFileIsNotTheStoresAndGoesAsideWithIt) {
    {
        auto store = OpenStore();
        ASSERT_TRUE(store->SetInt("drumset", 2));
        ASSERT_TRUE(store->Save());
    }
    const std::string original = ReadBytes(file);
    const fs::path other = folder / "other.db";
    const fs::path otherLog = folder / "other.db-wal";
    fs::path log = file;
    // SQLite looks for the log under the database's full name with "-wal" added. Here += appends
    // to the file name, whereas / would have made a path inside it.
    log += "-wal";
    {
        RawFile raw(other);
        raw.Run("PRAGMA journal_mode=WAL");
        // Without automatic checkpoints the pages stay in the log and are not copied into
        // other.db, so the copied log really carries the rows below.
        raw.Run("PRAGMA wal_autocheckpoint=0");
        raw.Run(kStoreTable);
        // "drumset" is 0 here and 2 in the store, and "stranger" exists only here, so pages played
        // into the store would be visible by either key.
        raw.Run("INSERT INTO prefs VALUES ('drumset', 'int', 0), ('stranger', 'text', 'x')");
        // Copied while the other database is open, before its log is folded back and removed.
        ASSERT_TRUE(fs::exists(otherLog));
        fs::copy_file(otherLog, log);
    }
    const std::string logBytes = ReadBytes(log);

    LogCapture captured;
    auto store = OpenStore();
    ASSERT_TRUE(store);
    // Even the store's own value is gone: the whole file went aside, and the new store starts
    // empty.
    EXPECT_FALSE(store->HasKey("drumset"));
    EXPECT_FALSE(store->HasKey("stranger"));
    EXPECT_TRUE(captured.Contains("write-ahead log", LogLevel::Error));
    // A log left in place would lie beside the new store and bring the same question up at the
    // next open.
    EXPECT_FALSE(fs::exists(log));
    auto moved = MovedAsideFiles(folder);
    ASSERT_EQ(moved.size(), 2u);
    // Equal bytes show that nothing from the log was played into the old store before the move.
    EXPECT_EQ(ReadBytes(moved[0]), original);
    // The log's new name is again the database's new name plus "-wal", so the pair still belongs
    // together for anyone who opens it later.
    EXPECT_EQ(moved[1].string(), moved[0].string() + "-wal");
    EXPECT_EQ(ReadBytes(moved[1]), logBytes);

    EXPECT_TRUE(store->SetInt("counter", 5));
    EXPECT_TRUE(store->Save());
    store = OpenStore();
    EXPECT_EQ(store->GetInt("counter"), 5);
    EXPECT_FALSE(store->HasKey("stranger"));
}

// Two damaged files are moved aside in quick succession. If both got the same name, the second
// would replace the first and one file's content would be lost.
TEST_F(SettingsStoreTest, EachFileMovedAsideKeepsItsOwnName) {
    const std::vector<std::string> contents = {"first garbage file ........", "second garbage file ......."};
    for (const auto& bytes : contents) {
        // In the second round this overwrites the store that opening created in the first; that
        // store has already been destroyed at the end of its loop pass.
        WriteBytes(file, bytes);
        auto store = OpenStore();
        ASSERT_TRUE(store);
    }
    auto moved = MovedAsideFiles(folder);
    ASSERT_EQ(moved.size(), 2u);
    std::vector<std::string> kept = {ReadBytes(moved[0]), ReadBytes(moved[1])};
    // The order of the moved files' names need not be the order of the moves, so the contents are
    // sorted. The expected list is already sorted, "first" before "second".
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, contents);
}

// What is at a path: its kind, and the bytes of a regular file.
std::string Snapshot(const fs::path& path) {
    std::error_code error;
    // symlink_status looks at the link and not at its target, so the link to a device is reported
    // as a link. With an error code given, a path that does not exist gives "nothing" and no
    // exception.
    auto status = fs::symlink_status(path, error);
    if (!fs::exists(status)) return "nothing";
    if (fs::is_symlink(status)) return "link to " + fs::read_symlink(path).string();
    if (fs::is_directory(status)) return "folder";
    // Has to be answered before the read below: opening a pipe for reading blocks until someone
    // opens it for writing.
    if (fs::is_fifo(status)) return "pipe";
    return "file " + ReadBytes(path);
}

// Runs `lift` when it goes out of scope, or earlier through Lift.
class Lifted {
public:
    explicit Lifted(std::function<void()> lift) : lift(std::move(lift)) {}
    ~Lifted() { Lift(); }
    void Lift() {
        // The member is emptied before the function runs, so a call to Lift followed by the
        // destructor runs it once. What the function captured is released at the end of this
        // statement, which for some cases is part of the lifting. An empty function does nothing.
        if (lift) std::exchange(lift, nullptr)();
    }

private:
    std::function<void()> lift;
};

struct UnusableFile {
    const char* name;
    // Makes the file unusable and returns what makes it usable again (nothing can for some).
    std::function<std::unique_ptr<Lifted>(const fs::path& file, const fs::path& folder)> impose;
    // False ends the test after its first half, before any retry.
    bool usableOnceLifted;
};

void PrintTo(const UnusableFile& c, std::ostream* out) {
    *out << c.name;
}

class SettingsStoreUnusableFileTest : public SettingsStoreTest,
                                      public ::testing::WithParamInterface<UnusableFile> {};

// The store runs in memory on defaults with one error naming the file, leaves whatever is there as it is,
// and writes the file at the first save after it became usable, keeping what the file held.
TEST_P(SettingsStoreUnusableFileTest, RunsOnDefaultsLogsOnceLeavesTheFileAndRetriesAtSave) {
    // Kept until the test ends. It is declared outside the block below, so when the test returns
    // early the store is destroyed first and the lifting function runs after it.
    auto lift = GetParam().impose(file, folder);
    const std::string before = Snapshot(file);
    {
        LogCapture log;
        auto store = SettingsStore::Open(file);
        ASSERT_TRUE(store);
        EXPECT_TRUE(store->InMemoryOnly());
        EXPECT_EQ(store->GetInt("counter", 7), 7);
        EXPECT_FALSE(store->HasKey("kept"));
        EXPECT_TRUE(store->SetInt("counter", 2));
        EXPECT_EQ(store->GetInt("counter"), 2);
        EXPECT_TRUE(store->SetInt("counter", 3));
        EXPECT_FALSE(store->Save());
        EXPECT_TRUE(store->HasUnsavedChanges());
        // Opening failed, three writes and reads followed and a save failed as well, yet together
        // they may log one error that names the file.
        std::size_t errors = 0;
        for (const auto& line : log.Lines())
            if (line.level == LogLevel::Error && line.text.find(file.string()) != std::string::npos) ++errors;
        EXPECT_EQ(errors, 1u) << "the failure is logged once, naming the file";
        EXPECT_EQ(Snapshot(file), before);
        EXPECT_TRUE(MovedAsideFiles(folder).empty());

        if (!GetParam().usableOnceLifted) return;
        lift->Lift();
        EXPECT_TRUE(store->Save());
        EXPECT_FALSE(store->InMemoryOnly());
        EXPECT_EQ(store->GetInt("counter"), 3);
    }
    auto store = OpenStore();
    ASSERT_TRUE(store);
    EXPECT_FALSE(store->InMemoryOnly());
    EXPECT_EQ(store->GetInt("counter"), 3);
    // Snapshot puts "file " before the bytes, and SQLite databases begin with "SQLite format 3",
    // so this picks the case where a real store was there from the start. The late save must add
    // the counter to it and not replace its contents.
    if (before.starts_with("file SQLite format 3")) {
        EXPECT_EQ(store->GetInt("kept"), 1) << "the store's other values stay";
    }
}

// A valid store with one value besides the counter the tests write.
void MakeStore(const fs::path& file) {
    auto store = SettingsStore::Open(file);
    ASSERT_TRUE(store->SetInt("kept", 1));
    ASSERT_TRUE(store->Save());
}

INSTANTIATE_TEST_SUITE_P(
    Files, SettingsStoreUnusableFileTest,
    ::testing::Values(UnusableFile{"Folder",
                                   [](const fs::path& file, const fs::path&) {
                                       // The folder is not empty, so it cannot be removed by a
                                       // plain rmdir or unlink.
                                       fs::create_directories(file / "inside");
                                       return std::make_unique<Lifted>(nullptr);
                                   },
                                   false},
                      UnusableFile{"LinkToADevice",
                                   [](const fs::path& file, const fs::path&) {
                                       fs::create_symlink("/dev/null", file);
                                       // Nothing is made usable here. The function holds checks
                                       // that run after the store is gone: the device is still a
                                       // device, and no journal was made beside the link's target.
                                       return std::make_unique<Lifted>([] {
                                           EXPECT_TRUE(fs::is_character_file("/dev/null"));
                                           EXPECT_FALSE(fs::exists("/dev/null-journal"));
                                       });
                                   },
                                   false},
                      UnusableFile{"Pipe",
                                   [](const fs::path& file, const fs::path&) {
                                       // Nobody opens the other end, so a store that simply opened
                                       // the path for reading would hang the test.
                                       EXPECT_EQ(mkfifo(file.c_str(), 0600), 0);
                                       return std::make_unique<Lifted>(nullptr);
                                   },
                                   false},
                      UnusableFile{"LockedByAnotherProcess",
                                   [](const fs::path& file, const fs::path&) {
                                       MakeStore(file);
                                       // The holder is a second connection in the same process.
                                       // SQLite keeps connections apart even there, so its lock
                                       // shuts the store out as one from another process would.
                                       auto holder = std::make_shared<RawFile>(file);
                                       holder->Run("BEGIN EXCLUSIVE");
                                       // The function holds the last reference to the connection,
                                       // so after the rollback the connection is closed as well.
                                       // It is a shared pointer because std::function needs
                                       // something it can copy.
                                       return std::make_unique<Lifted>([holder] { holder->Run("ROLLBACK"); });
                                   },
                                   true},
                      UnusableFile{"ReadOnlyFolder",
                                   [](const fs::path&, const fs::path& folder) {
                                       // The file does not exist in this case, so the snapshot is
                                       // "nothing", and without write permission on the folder it
                                       // cannot be created.
                                       fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
                                       auto modesBind = std::make_shared<ScopedFileModesBind>();
                                       EXPECT_TRUE(modesBind->Works());
                                       return std::make_unique<Lifted>([folder, modesBind]() mutable {
                                           // By the time this runs impose has returned, so this is
                                           // the last reference and the reset ends the scope
                                           // object. The lambda is mutable because it changes its
                                           // captured pointer.
                                           modesBind.reset();
                                           fs::permissions(folder, fs::perms::owner_all);
                                       });
                                   },
                                   true},
                      UnusableFile{"FullDisk",
                                   [](const fs::path& file, const fs::path&) {
                                       // A first start: the file is there but still empty, and nothing more
                                       // fits.
                                       WriteBytes(file, "");
                                       // With a limit of 0 no regular file can receive a single
                                       // byte, neither the settings file nor a journal.
                                       auto full = std::make_shared<ScopedFileSizeLimit>(0);
                                       return std::make_unique<Lifted>([full]() mutable { full.reset(); });
                                   },
                                   true}),
    [](const auto& info) { return std::string(info.param.name); });

// Instances of the app started at the same moment on a settings path that does not exist yet: each one
// creates or finds the store, none of them takes another's new store for a damaged file, and none fails.
TEST_F(SettingsStoreTest, SimultaneousFirstStartsShareOneStoreAndMoveNothingAside) {
    constexpr int instances = 12;
    constexpr int rounds = 20;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Removes the folder along with the file, so the starting instances also have to cope with
        // each other creating the folder.
        fs::remove_all(folder);
        int start[2];
        ASSERT_EQ(pipe(start), 0);
        std::vector<pid_t> children;
        for (int instance = 0; instance < instances; ++instance) {
            pid_t child = fork();
            ASSERT_NE(child, -1);
            if (child == 0) {
                // The child must drop its own copy of the write end. While it held one, the read
                // below would not see the end of the pipe and would wait for ever.
                close(start[1]);
                char go;
                // Nothing is sent through the pipe. A result of 0 means that the last write end
                // has been closed, and that is the signal to start.
                if (read(start[0], &go, 1) != 0) _exit(2);
                LogCapture log;
                auto store = SettingsStore::Open(file);
                if (!store) _exit(3);
                // Any line counts, whatever its level. It is taken before the write below, so it
                // covers opening alone, and it leads to exit status 4, apart from 3 for a store
                // that did not open.
                const bool reportedAFault = !log.Lines().empty();
                (void)store->SetInt("instance" + std::to_string(instance), instance);
                // Destroying the store saves the value, so the instances compete in writing too
                // and not just in creating the file.
                store.reset();
                _exit(reportedAFault ? 4 : 0);
            }
            children.push_back(child);
        }
        close(start[0]);
        close(start[1]);  // Every child's read returns at once: they all start together.
        for (pid_t child : children) {
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
        }
        EXPECT_TRUE(MovedAsideFiles(folder).empty());
        RawFile raw(file);
        EXPECT_EQ(raw.Rows("SELECT integrity_check FROM pragma_integrity_check"),
                  (std::vector<std::vector<std::string>>{{"ok"}}));
        // Stops at the first bad round, because the next one would delete the folder that shows
        // what went wrong.
        if (::testing::Test::HasFailure()) break;
    }
}

// A child saves an increasing counter as fast as it can and reports each value once Save has returned;
// it is killed at a random moment. The file must be consistent and hold the last reported value, or the
// one after it when the kill came after the commit but before the report.
TEST_F(SettingsStoreTest, KilledWhileSavingKeepsTheLastCommittedValue) {
    const unsigned seed = TestSeed();
    std::mt19937 random(seed);
    SCOPED_TRACE("seed " + std::to_string(seed) + " (PULVANO_TEST_SEED=" + std::to_string(seed) +
                 " repeats it)");

    // The folder is not cleared between rounds: each child takes up the counter where the last one
    // was killed, so later rounds also test opening a file after a kill.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int report[2];
        ASSERT_EQ(pipe(report), 0);
        pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            close(report[0]);
            auto store = SettingsStore::Open(file);
            if (!store) _exit(2);
            int32_t value = store->GetInt("counter");
            for (;;) {
                ++value;
                // The padding's length follows from the counter, for example 3 bytes at 5003. The
                // two are saved together, so a save that was applied only in part would leave a
                // length that does not match.
                if (!store->SetInt("counter", value) ||
                    !store->SetString("padding", std::string(value % 5000, 'p')))
                    _exit(3);
                if (!store->Save()) _exit(4);
                // Comes after Save, so a reported value has been committed. Writes this small go
                // into a pipe whole, so the parent does not read half a number.
                if (write(report[1], &value, sizeof value) != sizeof value) _exit(5);
            }
        }
        // The parent gives up its write end, so that once the child is dead its reads end instead
        // of waiting.
        close(report[1]);
        // Between 5 and 24 reports. Waiting for them makes sure that the child is in the middle of
        // saving when it is killed.
        const int reportsBeforeKill = 5 + static_cast<int>(random() % 20);
        int32_t lastReported = -1;
        for (int i = 0; i < reportsBeforeKill; ++i)
            ASSERT_EQ(read(report[0], &lastReported, sizeof lastReported),
                      static_cast<ssize_t>(sizeof lastReported));
        usleep(static_cast<useconds_t>(random() % 3000));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;
        int32_t value;
        // Takes in what the child reported between the last read above and the kill. Without it
        // lastReported would be too low, and the upper bound below would fail for a correct file.
        while (read(report[0], &value, sizeof value) == static_cast<ssize_t>(sizeof value))
            lastReported = value;
        close(report[0]);

        {
            // The first connection after the kill. If a transaction was cut off halfway, SQLite
            // rolls it back when this connection first reads.
            RawFile raw(file);
            EXPECT_EQ(raw.Rows("SELECT integrity_check FROM pragma_integrity_check"),
                      (std::vector<std::vector<std::string>>{{"ok"}}));
            auto rows = raw.Rows("SELECT kind, value FROM prefs WHERE key = 'counter'");
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_EQ(rows[0][0], "int");
            const int32_t stored = std::stoi(rows[0][1]);
            // With 41 reported last, 41 and 42 are both right: 42 when the kill fell between the
            // commit and the report. 40 would be a lost commit, and 43 cannot be reached without
            // 42 being reported first.
            EXPECT_GE(stored, lastReported);
            EXPECT_LE(stored, lastReported + 1);
        }
        auto store = OpenStore();
        ASSERT_TRUE(store);
        EXPECT_GE(store->GetInt("counter"), lastReported);
        // Checks that counter and padding come from the same save.
        EXPECT_EQ(store->GetString("padding").size(),
                  static_cast<std::size_t>(store->GetInt("counter") % 5000));
        EXPECT_TRUE(MovedAsideFiles(folder).empty());
    }
}

}  // namespace
}  // namespace engine
