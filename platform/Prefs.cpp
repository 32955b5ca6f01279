/*
 * Stores preferences as rows of key, kind and value through one process-wide SQLite connection.
 * Open creates the table and prepares five statements that later calls reuse until Close. Reads go
 * through Find, which hands over a value only when its stored kind matches; writes go through Put
 * and deletions through Run. Each of these first asks Ready for the open store, and a Use object
 * resets the statement on the way out.
 */
#include "platform/Prefs.h"

#include <sqlite3.h>

#include <cmath>

#include "platform/Log.h"

namespace kv {
namespace {

// Stored beside each value so a read can tell an int from a float or a string.
enum class Kind : int { Int = 1, Float = 2, String = 3 };

// The statements belong to db: they are prepared after it opens and must be finalized before it
// closes.
struct Store {
    sqlite3* db = nullptr;
    std::string path;
    sqlite3_stmt* select = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* exists = nullptr;
    sqlite3_stmt* remove = nullptr;
    sqlite3_stmt* removeAll = nullptr;
    bool warnedClosed = false;
};

Store& TheStore() {
    static Store s;
    return s;
}

// The value column has no declared type, so SQLite keeps the bound type. A numeric column would
// turn 2.0 into an integer, and GetFloat would then reject it.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value)";
constexpr const char* kSelect = "SELECT kind, value FROM prefs WHERE key = ?1";
// A conflict replaces the kind too, so a key holds one value of one type: SetString after SetInt
// makes GetInt return its fallback.
constexpr const char* kUpsert =
    "INSERT INTO prefs (key, kind, value) VALUES (?1, ?2, ?3) "
    "ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, value = excluded.value";
constexpr const char* kExists = "SELECT 1 FROM prefs WHERE key = ?1";
constexpr const char* kDelete = "DELETE FROM prefs WHERE key = ?1";
constexpr const char* kDeleteAll = "DELETE FROM prefs";

// Leaves a reused statement ready for its next use, whatever path the caller returns by.
class Use {
public:
    explicit Use(sqlite3_stmt* s) : s_(s) {}
    // Resetting ends the read that a select stopped on its row would keep open, and a statement
    // must be reset before it can be bound again. Reset keeps the bindings, so they are cleared
    // separately to drop pointers into the caller's strings.
    ~Use() {
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

private:
    sqlite3_stmt* s_;
};

// The open store, or null after logging (once per closed spell) that there is none.
Store* Ready() {
    Store& s = TheStore();
    if (s.db) return &s;
    if (!s.warnedClosed) {
        s.warnedClosed = true;
        Log::Warning("Prefs: the preferences store is not open; reads give the fallback and writes are lost");
    }
    return nullptr;
}

// Keys are bound with their length; the statement is reset before the string can go away.
void BindKey(sqlite3_stmt* stmt, const std::string& key) {
    // SQLITE_STATIC means SQLite keeps the pointer without copying, so key must outlive the
    // caller's Use.
    sqlite3_bind_text64(stmt, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
}

// Call this before another SQLite call on the connection, because sqlite3_errmsg describes the
// most recent one.
void LogFailure(const Store& s, const std::string& what) {
    Log::Error("Prefs: " + what + " in " + s.path + " failed: " + sqlite3_errmsg(s.db));
}

// Steps the select for key; calls read(stmt) when the key holds a value of kind.
template <class Read>
void Find(const std::string& key, Kind kind, Read read) {
    Store* s = Ready();
    if (!s) return;
    Use use(s->select);
    BindKey(s->select, key);
    const int rc = sqlite3_step(s->select);
    if (rc == SQLITE_ROW) {
        // A value of another kind is skipped without a log entry, just like a missing key. The
        // read callback must copy what it needs, since column pointers die at the reset.
        if (sqlite3_column_int(s->select, 0) == static_cast<int>(kind)) read(s->select);
    } else if (rc != SQLITE_DONE) {
        LogFailure(*s, "reading '" + key + "'");
    }
}

// Binds key and kind, and leaves the third parameter to bindValue. No transaction is opened here,
// so a single step runs the upsert and commits it; SQLITE_DONE is therefore the sign that the
// value is stored.
template <class Bind>
bool Put(const std::string& key, Kind kind, Bind bindValue) {
    Store* s = Ready();
    if (!s) return false;
    Use use(s->upsert);
    BindKey(s->upsert, key);
    sqlite3_bind_int(s->upsert, 2, static_cast<int>(kind));
    bindValue(s->upsert);
    if (sqlite3_step(s->upsert) != SQLITE_DONE) {
        LogFailure(*s, "storing '" + key + "'");
        return false;
    }
    return true;
}

// Runs a statement that returns no rows; key is null when the SQL takes no parameter. Deleting
// nothing also ends in SQLITE_DONE and counts as success.
bool Run(sqlite3_stmt* stmt, const std::string* key, const std::string& what) {
    Store* s = Ready();
    if (!s) return false;
    Use use(stmt);
    if (key) BindKey(stmt, *key);
    if (sqlite3_step(stmt) != SQLITE_DONE) {
        LogFailure(*s, what);
        return false;
    }
    return true;
}

void CloseStore(Store& s) {
    // Finalizing comes first because sqlite3_close_v2 keeps a connection alive while it has
    // statements. Null statements are accepted, so this also cleans up after an Open that failed
    // halfway.
    for (sqlite3_stmt* stmt : {s.select, s.upsert, s.exists, s.remove, s.removeAll}) sqlite3_finalize(stmt);
    s.select = s.upsert = s.exists = s.remove = s.removeAll = nullptr;
    if (s.db && sqlite3_close_v2(s.db) != SQLITE_OK)
        Log::Error("Prefs: closing " + s.path + " failed: " + sqlite3_errmsg(s.db));
    s.db = nullptr;
    s.path.clear();
}

bool Prepare(Store& s, const char* sql, sqlite3_stmt** out) {
    // The persistent flag tells SQLite that the statement will be kept for a long time and reused.
    return sqlite3_prepare_v3(s.db, sql, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr) == SQLITE_OK;
}

}  // namespace

bool Prefs::Open(const std::string& folder) {
    Close();
    Store& s = TheStore();
    std::string dir = folder;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    // "/data//" gives "/data/prefs.sqlite", and an empty folder means the current directory.
    s.path = (dir.empty() ? std::string(".") : dir) + "/" + kFileName;

    const int rc = sqlite3_open_v2(s.path.c_str(), &s.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle, which carries the message and must be
        // closed; without one, only the result code can be described.
        Log::Error("Prefs: cannot open " + s.path + ": " +
                   (s.db ? sqlite3_errmsg(s.db) : sqlite3_errstr(rc)));
        CloseStore(s);
        return false;
    }
    sqlite3_extended_result_codes(s.db, 1);
    // Another process (a second game instance) may briefly hold the write lock.
    sqlite3_busy_timeout(s.db, 500);
    // WAL with full sync makes each commit durable with one sync; the schema step is also what
    // finds a file that is not a database.
    const bool ready =
        sqlite3_exec(s.db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr) == SQLITE_OK &&
        sqlite3_exec(s.db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr) == SQLITE_OK &&
        sqlite3_exec(s.db, kSchema, nullptr, nullptr, nullptr) == SQLITE_OK && Prepare(s, kSelect, &s.select) &&
        Prepare(s, kUpsert, &s.upsert) && Prepare(s, kExists, &s.exists) && Prepare(s, kDelete, &s.remove) &&
        Prepare(s, kDeleteAll, &s.removeAll);
    // The chain stops at its first failure, so the error message belongs to that step. It is
    // logged before CloseStore clears both the handle and the path.
    if (!ready) {
        Log::Error("Prefs: cannot open " + s.path + ": " + sqlite3_errmsg(s.db));
        CloseStore(s);
        return false;
    }
    s.warnedClosed = false;
    return true;
}

void Prefs::Close() {
    Store& s = TheStore();
    CloseStore(s);
    // Lets the next use of the closed store warn again.
    s.warnedClosed = false;
}

bool Prefs::IsOpen() { return TheStore().db != nullptr; }

// The reference is to the live path, so a later Open or Close changes what it shows.
const std::string& Prefs::FilePath() { return TheStore().path; }

int Prefs::GetInt(const std::string& key, int fallback) {
    int out = fallback;
    Find(key, Kind::Int, [&](sqlite3_stmt* st) { out = static_cast<int>(sqlite3_column_int64(st, 1)); });
    return out;
}

float Prefs::GetFloat(const std::string& key, float fallback) {
    float out = fallback;
    Find(key, Kind::Float, [&](sqlite3_stmt* st) {
        // A NULL or other non-float value leaves the fallback in place instead of being converted
        // to a number.
        if (sqlite3_column_type(st, 1) == SQLITE_FLOAT) out = static_cast<float>(sqlite3_column_double(st, 1));
    });
    return out;
}

std::string Prefs::GetString(const std::string& key, const std::string& fallback) {
    std::string out = fallback;
    Find(key, Kind::String, [&](sqlite3_stmt* st) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        // The size is asked for after the text, so it counts the bytes of the UTF-8 form just
        // returned. Using it keeps any zero bytes inside the string.
        const int size = sqlite3_column_bytes(st, 1);
        out = text ? std::string(text, static_cast<std::size_t>(size)) : std::string();
    });
    return out;
}

bool Prefs::SetInt(const std::string& key, int value) {
    return Put(key, Kind::Int, [&](sqlite3_stmt* st) { sqlite3_bind_int64(st, 3, value); });
}

bool Prefs::SetFloat(const std::string& key, float value) {
    // SQLite turns NaN into NULL; refusing keeps the last good value instead of a silent 0.
    if (std::isnan(value)) {
        Log::Warning("Prefs: not storing NaN under '" + key + "'");
        return false;
    }
    return Put(key, Kind::Float, [&](sqlite3_stmt* st) { sqlite3_bind_double(st, 3, static_cast<double>(value)); });
}

bool Prefs::SetString(const std::string& key, const std::string& value) {
    return Put(key, Kind::String, [&](sqlite3_stmt* st) {
        sqlite3_bind_text64(st, 3, value.data(), value.size(), SQLITE_STATIC, SQLITE_UTF8);
    });
}

// Ignores the kind, so this can be true for a key whose typed getter still returns the fallback. A
// failed lookup is logged and reads as false.
bool Prefs::HasKey(const std::string& key) {
    Store* s = Ready();
    if (!s) return false;
    Use use(s->exists);
    BindKey(s->exists, key);
    const int rc = sqlite3_step(s->exists);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) LogFailure(*s, "looking up '" + key + "'");
    return rc == SQLITE_ROW;
}

bool Prefs::DeleteKey(const std::string& key) {
    // Checked here as well as in Run, because the statement is read from the store before Run is
    // called.
    Store* s = Ready();
    return s && Run(s->remove, &key, "deleting '" + key + "'");
}

bool Prefs::DeleteAll() {
    Store* s = Ready();
    return s && Run(s->removeAll, nullptr, "deleting all keys");
}

}  // namespace kv
