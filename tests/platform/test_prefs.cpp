/*
 * Checks a key-value settings store kept in an SQLite file, through static calls that act on one
 * open store at a time. A fixture opens it in a temporary folder and closes it after each test,
 * and several tests reopen it or read the file directly so that the answer comes from disk. A key
 * holds one value of one type; reading it as another type gives the fallback, as for a missing
 * key. Bad values, a closed store and unusable files are reported through the log and a false
 * result, never by a crash.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/Prefs.h"
#include "tests/support/TempFolder.h"

namespace kv {
namespace {

// True when a single entry of the given level contains every part. Parts spread over two entries
// do not count, so a path and its reason must be logged together.
bool LogHas(const LogCapture& log, LogLevel level, const std::vector<std::string>& parts) {
    for (const LogEntry& e : log.Entries()) {
        if (e.level != level) continue;
        bool all = true;
        for (const std::string& p : parts) all = all && e.text.find(p) != std::string::npos;
        if (all) return true;
    }
    return false;
}

// Each test gets its own fixture object and so its own dir_. TearDown runs before the members are
// destroyed, so the store is closed before dir_ goes away.
class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir_.Path().empty());
        ASSERT_TRUE(Prefs::Open(dir_.Path()));
    }
    void TearDown() override { Prefs::Close(); }

    // Closing drops whatever the store holds in memory, so reads after this show what reached the
    // file.
    void Reopen() {
        Prefs::Close();
        ASSERT_TRUE(Prefs::Open(dir_.Path()));
    }

    test::TempFolder dir_;
};

TEST_F(PrefsTest, StoreFileLivesInTheGivenFolder) {
    EXPECT_EQ(Prefs::FilePath(), dir_ / "prefs.sqlite");
    EXPECT_TRUE(Prefs::SetInt("Giris", 1));
    // The file itself is a plain SQLite database in WAL mode, holding the key as given.
    sqlite3* db = nullptr;
    // A second, read-only connection opened while Prefs still has the file open. WAL mode allows a
    // reader beside the writer, so the value set above is visible without closing the store.
    ASSERT_EQ(sqlite3_open_v2((dir_ / "prefs.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    // WAL mode is recorded in the database file itself, so this connection reports what Prefs set
    // up, not a setting of its own.
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "wal");
    sqlite3_finalize(st);
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = 'Giris'", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 1);
    // Statements are finalized before the close because sqlite3_close refuses to close a
    // connection that still has open ones.
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// The fallback defaults to 0, 0.0f or an empty string. Reading never creates the key: HasKey is
// still false after GetInt.
TEST_F(PrefsTest, MissingKeyReadsZeroEmptyOrTheFallback) {
    EXPECT_EQ(Prefs::GetInt("Seviye"), 0);
    EXPECT_EQ(Prefs::GetFloat("PX"), 0.0f);
    EXPECT_EQ(Prefs::GetString("WorldName"), "");
    EXPECT_FALSE(Prefs::HasKey("Seviye"));
    EXPECT_EQ(Prefs::GetInt("Seviye", 7), 7);
    EXPECT_EQ(Prefs::GetFloat("PX", 2.5f), 2.5f);
    EXPECT_EQ(Prefs::GetString("WorldName", "World"), "World");
}

TEST_F(PrefsTest, ValuesRoundTripExactlyAcrossAReopen) {
    const std::vector<int> ints = {0, 1, -1, 42, INT_MAX, INT_MIN};
    // The edges of float: both zeros, the smallest normal and subnormal values, the largest of
    // both signs, and infinity. NaN is left out because the store refuses it.
    const std::vector<float> floats = {0.0f, -0.0f, 0.1f, -55.25f, FLT_MIN, FLT_MAX, -FLT_MAX,
                                       std::numeric_limits<float>::denorm_min(),
                                       std::numeric_limits<float>::infinity()};
    // The explicit length 3 keeps the NUL byte; built from the literal alone, the string would end
    // at "a". Together with the invalid UTF-8 this requires lengths and bytes to be kept as given.
    const std::vector<std::string> strings = {"", "World", "Tecrübe kacissüresi ç", std::string("a\0b", 3),
                                              std::string(100000, 'x'), "\xff\xfe not utf-8"};
    // Every type gets its own key prefix. With shared keys, a later set would replace both the
    // value and the type of an earlier one.
    for (std::size_t i = 0; i < ints.size(); ++i) ASSERT_TRUE(Prefs::SetInt("i" + std::to_string(i), ints[i]));
    for (std::size_t i = 0; i < floats.size(); ++i)
        ASSERT_TRUE(Prefs::SetFloat("f" + std::to_string(i), floats[i]));
    for (std::size_t i = 0; i < strings.size(); ++i)
        ASSERT_TRUE(Prefs::SetString("s" + std::to_string(i), strings[i]));
    Reopen();
    for (std::size_t i = 0; i < ints.size(); ++i) EXPECT_EQ(Prefs::GetInt("i" + std::to_string(i)), ints[i]) << i;
    for (std::size_t i = 0; i < floats.size(); ++i) {
        // 123 is not among the stored values, so a lost key cannot pass for a stored 0.
        const float got = Prefs::GetFloat("f" + std::to_string(i), 123.0f);
        EXPECT_EQ(got, floats[i]) << i;
        // -0.0f == 0.0f is true, so the comparison above cannot notice a lost sign.
        EXPECT_EQ(std::signbit(got), std::signbit(floats[i])) << i;
    }
    for (std::size_t i = 0; i < strings.size(); ++i)
        EXPECT_EQ(Prefs::GetString("s" + std::to_string(i)), strings[i]) << i;
}

// The last set decides the type. Nothing is converted on reading: the string "7" is not parsed as
// the int 7, and 2.5f is not cut to 2. HasKey ignores the type.
TEST_F(PrefsTest, AKeyStoredUnderAnotherTypeReadsAsMissing) {
    Prefs::SetInt("k", 5);
    EXPECT_EQ(Prefs::GetFloat("k"), 0.0f);
    EXPECT_EQ(Prefs::GetString("k"), "");
    EXPECT_EQ(Prefs::GetInt("k"), 5);

    Prefs::SetString("k", "7");
    EXPECT_EQ(Prefs::GetInt("k"), 0);
    EXPECT_EQ(Prefs::GetFloat("k", -1.0f), -1.0f);
    EXPECT_EQ(Prefs::GetString("k"), "7");

    Prefs::SetFloat("k", 2.5f);
    EXPECT_EQ(Prefs::GetInt("k", 9), 9);
    EXPECT_EQ(Prefs::GetString("k"), "");
    EXPECT_EQ(Prefs::GetFloat("k"), 2.5f);
    EXPECT_TRUE(Prefs::HasKey("k"));
}

TEST_F(PrefsTest, SetOverwritesAndDeleteRemovesOneOrAll) {
    Prefs::SetInt("EtSayisi", 3);
    Prefs::SetInt("EtSayisi", 4);
    EXPECT_EQ(Prefs::GetInt("EtSayisi"), 4);
    Prefs::SetFloat("PY", 1.5f);
    Prefs::SetString("WorldName", "World12");

    EXPECT_TRUE(Prefs::DeleteKey("EtSayisi"));
    EXPECT_FALSE(Prefs::HasKey("EtSayisi"));
    EXPECT_EQ(Prefs::GetInt("EtSayisi"), 0);
    EXPECT_TRUE(Prefs::HasKey("PY"));
    // Deleting a key that is not there counts as success; false is left for real failures such as
    // a closed store.
    EXPECT_TRUE(Prefs::DeleteKey("never stored"));

    EXPECT_TRUE(Prefs::DeleteAll());
    // Shows that the deletion reached the file. The set after it shows that emptying the store
    // leaves it usable.
    Reopen();
    EXPECT_FALSE(Prefs::HasKey("PY"));
    EXPECT_FALSE(Prefs::HasKey("WorldName"));
    EXPECT_TRUE(Prefs::SetInt("after", 1));
    EXPECT_EQ(Prefs::GetInt("after"), 1);
}

TEST_F(PrefsTest, SqlLookingKeysAndValuesAreStoredVerbatim) {
    const std::vector<std::string> texts = {
        "x'); DROP TABLE prefs;--", "' OR '1'='1", "\" OR 1=1 --", "?1", ":key", "%s%n", "a;b", "%",
    };
    // An ordinary entry that must outlive everything below. If a key were ever run as SQL, a
    // dropped table or an over-wide delete would take it along.
    Prefs::SetInt("guard", 11);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // Each text is used both as a key and, under a plain key, as a value, so both positions
        // are covered.
        ASSERT_TRUE(Prefs::SetString(texts[i], texts[i]));
        ASSERT_TRUE(Prefs::SetString("v" + std::to_string(i), texts[i]));
    }
    Reopen();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_TRUE(Prefs::HasKey(texts[i])) << texts[i];
        EXPECT_EQ(Prefs::GetString(texts[i]), texts[i]);
        EXPECT_EQ(Prefs::GetString("v" + std::to_string(i)), texts[i]);
    }
    // A key that would match everything as SQL deletes only itself.
    EXPECT_TRUE(Prefs::DeleteKey("' OR '1'='1"));
    EXPECT_FALSE(Prefs::HasKey("' OR '1'='1"));
    EXPECT_EQ(Prefs::GetInt("guard"), 11);
    EXPECT_TRUE(Prefs::HasKey("x'); DROP TABLE prefs;--"));
}

TEST_F(PrefsTest, ASetSurvivesAProcessKilledRightAfterIt) {
    Prefs::SetInt("Seviye", 1);
    // The store is closed before fork because an SQLite connection must not be carried into a
    // child process. The child opens its own.
    Prefs::Close();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // No Close, no exit handlers: the process dies as a crash would end it.
        if (!Prefs::Open(dir_.Path()) || !Prefs::SetInt("Seviye", 12) || !Prefs::SetString("WorldName", "Killed"))
            _exit(3);
        ::kill(::getpid(), SIGKILL);
        // Reached only if the kill did not end the process. _exit is used so that the child does
        // not go on to run the test program's own shutdown.
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A normal exit means the child never got as far as the kill's effect: code 3 says opening or
    // setting failed, code 4 that the signal did not end it.
    ASSERT_TRUE(WIFSIGNALED(status)) << "child exit code " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGKILL);

    // The new connection has to recover the writes from what the dead process left behind. Both
    // values must be there, so a set is durable once it has returned true.
    ASSERT_TRUE(Prefs::Open(dir_.Path()));
    EXPECT_EQ(Prefs::GetInt("Seviye"), 12);
    EXPECT_EQ(Prefs::GetString("WorldName"), "Killed");
}

// SQLite stores a NaN as NULL, so it could not be read back as a float. Refusing it keeps the
// earlier 0.75 in place.
TEST_F(PrefsTest, NanIsRefusedAndTheLastValueKept) {
    Prefs::SetFloat("X", 0.75f);
    LogCapture log;
    EXPECT_FALSE(Prefs::SetFloat("X", std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(Prefs::GetFloat("X"), 0.75f);
    EXPECT_TRUE(LogHas(log, LogLevel::Warning, {"NaN", "'X'"}));
}

TEST(PrefsClosed, CallsBeforeOpenLogOnceAndActLikeAMissingStore) {
    // Whether a store is open is static state, so this test closes it first instead of relying on
    // the order of tests. It uses plain TEST because the fixture would open one.
    Prefs::Close();
    LogCapture log;
    EXPECT_EQ(Prefs::GetInt("Seviye", 3), 3);
    EXPECT_FALSE(Prefs::SetInt("Seviye", 1));
    EXPECT_FALSE(Prefs::HasKey("Seviye"));
    EXPECT_EQ(Prefs::GetString("WorldName"), "");
    EXPECT_FALSE(Prefs::DeleteKey("Seviye"));
    EXPECT_FALSE(Prefs::DeleteAll());
    // Six calls were made on the closed store, but only the first may log, so code polling
    // settings every frame does not flood the log.
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST(PrefsOpenFailure, UnusableFilesAreLoggedWithPathAndReason) {
    test::TempFolder dir;
    struct Case {
        std::string folder;
        std::string reason;
    };
    // The temporary stream is closed at the end of this statement, so all 4096 bytes are on disk
    // before Open reads them. They lack the SQLite header, which makes the file invalid.
    std::ofstream(dir / "prefs.sqlite") << std::string(4096, 'g');
    // Two ways to fail: the folder does not exist, and Open does not create it; or the folder is
    // fine but the file in it is not a database.
    const std::vector<Case> cases = {
        {dir / "no/such/folder", "unable to open"},
        {dir.Path(), "not a database"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_FALSE(Prefs::Open(c.folder)) << c.folder;
        EXPECT_FALSE(Prefs::IsOpen());
        EXPECT_TRUE(LogHas(log, LogLevel::Error, {c.folder + "/prefs.sqlite", c.reason})) << c.folder;
        EXPECT_EQ(Prefs::GetInt("Seviye"), 0);
        EXPECT_FALSE(Prefs::SetInt("Seviye", 1));
    }
    // The unreadable file is left alone for the user to recover.
    std::ifstream in(dir / "prefs.sqlite");
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, std::string(4096, 'g'));
}

}  // namespace
}  // namespace kv
