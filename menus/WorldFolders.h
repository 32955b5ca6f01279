#pragma once
// The worlds on disk: the folder they all live in, which names a world may have, a fresh name for
// a new world, when a world was last played, and deleting one.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/Files.h"

namespace kv {

class WorldFolders {
public:
    // The data folder followed by "/../Worlds/": where the engine puts every world's folder.
    static std::string Root();
    // The same folder for a given data folder. One that does not exist yet (the game makes it
    // before it opens a world) gives the path without "..", which the system could not follow.
    static std::string RootBeside(const std::string& dataFolder);
    static std::string FolderOf(const std::string& name) { return Root() + name + "/"; }

    // Empty when the name can be a world's folder name, else what the player is told about it.
    static std::string NameProblem(const std::string& name);
    // A typed name without the white space around it.
    static std::string Trimmed(const std::string& typed);

    // A name for a new world: a random number from 0 to 49999, alone while no world has been named
    // in this run, else after "World". A name whose folder exists is drawn again.
    static std::string NewWorldName();
    static constexpr int kNewWorldNumbers = 50000;
    static constexpr int kNewNameTries = 20;

    // The newest modification time of the world folder and the files in it.
    static std::optional<std::int64_t> LastPlayed(const std::string& name);
    // "Last played today at 14:05", "... yesterday at 09:30", "... on 3 May 2024", in local time.
    static std::string LastPlayedText(std::optional<std::int64_t> played, std::int64_t now);

    // Deletes the world's folder and everything in it (a link is removed, never followed), then
    // its per-world keys. Stops at the first failure and says what failed.
    static FileStatus Delete(const std::string& name);
    static constexpr const char* kPerWorldKeys[] = {"posX", "posZ", "posY", "rotX", "rotZ", "rotY"};
};

}  // namespace kv
