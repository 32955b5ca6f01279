#pragma once
// The persistent key-value preferences store: typed ints, floats and strings in an SQLite file
// ("prefs.sqlite") in the data folder. Every set is its own committed, synced transaction, so a value
// survives a crash right after the call returns. A missing key, or one stored under another
// type, reads the fallback (0, 0.0f or ""). Failures are logged with the file and the reason, and
// the store then acts as if the key were missing. Main thread only.
#include <string>

namespace kv {

class Prefs {
public:
    static constexpr const char* kFileName = "prefs.sqlite";

    // Opens (or creates) the store in folder, closing any open one; false when it cannot be used.
    static bool Open(const std::string& folder);
    static void Close();
    static bool IsOpen();
    static const std::string& FilePath();  // empty while closed

    static int GetInt(const std::string& key, int fallback = 0);
    static float GetFloat(const std::string& key, float fallback = 0.0f);
    static std::string GetString(const std::string& key, const std::string& fallback = "");

    // True once the value is committed.
    static bool SetInt(const std::string& key, int value);
    static bool SetFloat(const std::string& key, float value);
    static bool SetString(const std::string& key, const std::string& value);

    static bool HasKey(const std::string& key);
    // True when the key is gone afterwards (also when it never existed).
    static bool DeleteKey(const std::string& key);
    static bool DeleteAll();
};

}  // namespace kv
