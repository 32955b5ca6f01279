#pragma once
// What a power cut can leave of a folder tree, for crash-point tests: the tree as it was, then the
// changes a Files recording made, each durable only once synced (file data by its file sync,
// names by a sync of their folder). Rebuild writes one such outcome into an empty folder.
#include <map>
#include <string>
#include <vector>

#include "platform/Files.h"

namespace kv {

class PowerCutModel {
public:
    struct Outcome {
        bool namesKept = false;  // unsynced creations, renames and removals happened (else undone)
        bool dataTorn = false;   // unsynced file data reached the disk half-way (else not at all)
    };
    static constexpr Outcome kOutcomes[] = {{false, false}, {false, true}, {true, false}, {true, true}};

    // The tree below root as it is now, all of it durable.
    static FileResult<PowerCutModel> Snapshot(const std::string& root);

    // Applies one recorded change; paths must lie below root. False (and why) when the change
    // does not fit the model, such as a write to a file that does not exist.
    FileStatus Apply(const FileOperation& op);

    // Writes the tree a power cut now could leave into the empty folder `into`.
    FileStatus Rebuild(const std::string& into, Outcome outcome) const;

    // Relative path of a path below root, or empty when it is not below root.
    std::string Relative(const std::string& path) const;

private:
    struct Node {
        bool folder = false;
        std::string data, durableData;                      // files
        std::map<std::string, int> names, durableNames;     // folders: name → node
    };
    int Resolve(const std::string& relative, bool parent, std::string* leaf) const;
    FileStatus RebuildFolder(int node, const std::string& into, Outcome outcome) const;

    std::string root_;
    std::vector<Node> nodes_;  // node 0 is root
};

}  // namespace kv
