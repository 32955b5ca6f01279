/*
 * Maps world names to folders under one root, and describes, names and deletes those folders.
 * Paths are built by appending to Root, which ends in a slash. Delete runs NameProblem before it
 * touches the disk, while FolderOf and LastPlayed check nothing and leave that to their callers.
 * No state is kept here, but NewWorldName depends on Engine::WorldName.
 */
#include "menus/WorldFolders.h"

#include <ctime>
#include <filesystem>

#include "core/Engine.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/Random.h"

namespace kv {
namespace {

constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

// localtime_r fills a caller's own struct, so the two results LastPlayedText holds at once do not
// share storage.
std::tm LocalTime(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm out{};
    localtime_r(&t, &out);
    return out;
}

std::string TwoDigits(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

// Whole days between two local dates (b − a), counted on the calendar, not in 24-hour steps.
long DaysBetween(const std::tm& a, const std::tm& b) {
    // Only the dates are copied, both set to noon and read as UTC by timegm, so each day is
    // exactly 86400 seconds and daylight saving cannot shift the count. From 23:50 on 3 May to
    // 00:10 on 4 May is 1 day, though only 20 minutes passed.
    std::tm da{}, db{};
    da.tm_year = a.tm_year, da.tm_mon = a.tm_mon, da.tm_mday = a.tm_mday, da.tm_hour = 12;
    db.tm_year = b.tm_year, db.tm_mon = b.tm_mon, db.tm_mday = b.tm_mday, db.tm_hour = 12;
    const double seconds = std::difftime(timegm(&db), timegm(&da));
    return static_cast<long>(seconds / 86400);
}

}  // namespace

std::string WorldFolders::Root() { return RootBeside(Files::DataFolder()); }

std::string WorldFolders::RootBeside(const std::string& dataFolder) {
    if (Files::IsFolder(dataFolder)) return dataFolder + "/../Worlds/";
    const std::string parent = std::filesystem::path(dataFolder).lexically_normal().parent_path().string();
    // A parent of "/" is dropped so that "/Data" gives "/Worlds/" and not "//Worlds/".
    return (parent == "/" ? "" : parent) + "/Worlds/";
}

std::string WorldFolders::NameProblem(const std::string& name) {
    switch (Files::CheckFolderName(name)) {
        case FolderNameFault::None: return {};
        case FolderNameFault::Blank: return "World Name Not Be Null!";
        case FolderNameFault::DotName: return "A world cannot be called . or ..";
        case FolderNameFault::Separator: return "A world name cannot contain / or \\";
        case FolderNameFault::ControlCharacter: return "A world name cannot contain control characters";
        case FolderNameFault::NotUtf8: return "A world name must be UTF-8 text";
        case FolderNameFault::TooLong: return "That world name is too long (255 bytes at most)";
    }
    return "That cannot be a world name";
}

std::string WorldFolders::Trimmed(const std::string& typed) {
    const char* space = " \t\r\n\f\v";
    const std::size_t b = typed.find_first_not_of(space);
    // Blank input must leave here, because substr throws when it starts at npos. For "  Oak " b is
    // 2 and the last character is at 4, so 3 characters are kept.
    if (b == std::string::npos) return {};
    return typed.substr(b, typed.find_last_not_of(space) - b + 1);
}

std::string WorldFolders::NewWorldName() {
    // Once a world has been named the prefix is "World"; adding the number to the last name
    // instead would make every new world's name longer than the one before.
    const std::string prefix = Engine::WorldName.empty() ? "" : "World";
    std::string name;
    for (int i = 0; i < kNewNameTries; ++i) {
        name = prefix + std::to_string(Random::Range(0, kNewWorldNumbers));
        if (!Files::Exists(FolderOf(name))) return name;
    }
    Log::Warning("Every new world name drawn is taken; opening \"" + name + "\"");
    // After kNewNameTries collisions the last draw is returned although its folder exists, so
    // callers cannot assume the name is unused.
    return name;
}

std::optional<std::int64_t> WorldFolders::LastPlayed(const std::string& name) {
    const std::string folder = FolderOf(name);
    FileResult<std::int64_t> newest = Files::ModifiedTime(folder);
    if (!newest) return std::nullopt;
    // When the files cannot be listed, the folder's own time still stands as the answer.
    if (FileResult<std::vector<std::string>> files = Files::ListFiles(folder))
        for (const std::string& f : *files.value)
            if (FileResult<std::int64_t> t = Files::ModifiedTime(folder + f); t && *t.value > *newest.value)
                newest.value = t.value;
    return newest.value;
}

std::string WorldFolders::LastPlayedText(std::optional<std::int64_t> played, std::int64_t now) {
    if (!played) return "Not played yet";
    const std::tm when = LocalTime(*played), today = LocalTime(now);
    const std::string clock = TwoDigits(when.tm_hour) + ":" + TwoDigits(when.tm_min);
    const long days = DaysBetween(when, today);
    // A clock set back makes a world look played in the future; it was played today as far as
    // the player can tell.
    if (days <= 0) return "Last played today at " + clock;
    if (days == 1) return "Last played yesterday at " + clock;
    // tm_mon runs from 0 to 11 and indexes kMonths directly; tm_year counts from 1900, so 124
    // prints as 2024.
    return "Last played on " + std::to_string(when.tm_mday) + " " + kMonths[when.tm_mon] + " " +
           std::to_string(when.tm_year + 1900);
}

FileStatus WorldFolders::Delete(const std::string& name) {
    // The name is appended to Root below, so an empty one would mean the whole worlds folder and
    // ".." the folder above it.
    if (std::string problem = NameProblem(name); !problem.empty())
        return {"the world \"" + name + "\" is not deleted: " + problem};
    // Files::DeleteFolder removes a link itself and never what it points to, at the top and below.
    if (FileStatus st = Files::DeleteFolder(Root() + name); !st) return st;
    // The keys go last, so a folder that could not be deleted keeps them. A failure here is
    // reported even though the folder is already gone.
    for (const char* suffix : kPerWorldKeys)
        if (!Prefs::DeleteKey(name + suffix)) return {"the key " + name + suffix + " could not be deleted"};
    return {};
}

}  // namespace kv
