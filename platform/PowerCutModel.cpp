/*
 * Models a folder tree twice over: each node carries its current state and the state that would
 * survive a power cut. Snapshot loads a real tree with both equal, Apply changes the current side
 * and copies it to the durable side on a sync, and Rebuild writes a chosen mix of the two to disk.
 * Nodes refer to each other by index into one vector and are not erased from it, so a durable name
 * can still reach a file that was since removed or replaced.
 */
#include "platform/PowerCutModel.h"

#include <filesystem>
#include <system_error>

namespace kv {
namespace fs = std::filesystem;

FileResult<PowerCutModel> PowerCutModel::Snapshot(const std::string& root) {
    FileResult<PowerCutModel> result;
    PowerCutModel model;
    model.root_ = fs::path(root).lexically_normal().string();
    while (model.root_.size() > 1 && model.root_.back() == '/') model.root_.pop_back();
    model.nodes_.push_back(Node{true});
    // Walks the tree depth first, keeping each folder's node.
    std::vector<std::pair<std::string, int>> pending{{model.root_, 0}};
    while (!pending.empty()) {
        auto [folder, node] = pending.back();
        pending.pop_back();
        std::error_code ec;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
            const std::string name = entry.path().filename().string();
            // Taken before the push below, so it is the index the new node will get.
            const int child = static_cast<int>(model.nodes_.size());
            if (entry.is_directory(ec)) {
                model.nodes_.push_back(Node{true});
                pending.emplace_back(entry.path().string(), child);
            } else {
                FileResult<std::string> bytes = Files::ReadText(entry.path().string());
                if (!bytes) {
                    result.error = bytes.error;
                    return result;
                }
                Node file;
                // File content starts out synced; names become durable in one pass after the walk.
                file.data = file.durableData = *bytes.value;
                model.nodes_.push_back(std::move(file));
            }
            // The parent is looked up by index again because the pushes above can reallocate the
            // vector and would leave a held reference dangling.
            model.nodes_[static_cast<std::size_t>(node)].names[name] = child;
        }
        if (ec) {
            result.error = "Cannot list " + folder + ": " + ec.message();
            return result;
        }
    }
    for (Node& n : model.nodes_) n.durableNames = n.names;
    result.value = std::move(model);
    return result;
}

std::string PowerCutModel::Relative(const std::string& path) const {
    const std::string normal = fs::path(path).lexically_normal().string();
    if (normal == root_) return ".";
    // A matching prefix is not enough: with root /a/b, the path /a/bcd shares it but has no slash
    // after it and is refused, while /a/b/c/ gives c.
    if (normal.size() <= root_.size() + 1 || normal.compare(0, root_.size(), root_) != 0 ||
        normal[root_.size()] != '/')
        return {};
    std::string rel = normal.substr(root_.size() + 1);
    while (!rel.empty() && rel.back() == '/') rel.pop_back();
    return rel;
}

// The node at a relative path (or its parent folder, with the last name in leaf); -1 if missing.
int PowerCutModel::Resolve(const std::string& relative, bool parent, std::string* leaf) const {
    // The root has no parent in the model, so operations that need one (create, rename, remove)
    // fail on it.
    if (relative == ".") return parent ? -1 : 0;
    std::vector<std::string> parts;
    for (const fs::path& p : fs::path(relative)) parts.push_back(p.string());
    int node = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // For a/b.txt with parent set, only a is looked up and b.txt goes to leaf. The leaf need
        // not exist, which is what lets creation use this too.
        if (parent && i + 1 == parts.size()) {
            if (leaf) *leaf = parts[i];
            return node;
        }
        const Node& n = nodes_[static_cast<std::size_t>(node)];
        auto it = n.names.find(parts[i]);
        if (!n.folder || it == n.names.end()) return -1;
        node = it->second;
    }
    return node;
}

// Creations, renames and removals touch only the current names, and writes only the current data,
// until the matching sync. A new file that is written and renamed but not synced can therefore
// come back under its new name with empty content.
FileStatus PowerCutModel::Apply(const FileOperation& op) {
    using Kind = FileOperation::Kind;
    const std::string rel = Relative(op.path);
    if (rel.empty()) return FileStatus{"outside the model: " + op.path};
    std::string leaf;
    switch (op.kind) {
        case Kind::MakeFolder:
        case Kind::CreateFile: {
            const int parent = Resolve(rel, true, &leaf);
            if (parent < 0) return FileStatus{"no folder for " + op.path};
            const int node = static_cast<int>(nodes_.size());
            // Creating over an existing name points it at a fresh empty node; the old node stays
            // reachable through the folder's durable names.
            nodes_.push_back(Node{op.kind == Kind::MakeFolder});
            nodes_[static_cast<std::size_t>(parent)].names[leaf] = node;
            return {};
        }
        case Kind::WriteFile:
        case Kind::SyncFile: {
            const int node = Resolve(rel, false, nullptr);
            if (node < 0 || nodes_[static_cast<std::size_t>(node)].folder) return FileStatus{"no file " + op.path};
            Node& n = nodes_[static_cast<std::size_t>(node)];
            if (op.kind == Kind::WriteFile) n.data = op.data;
            else n.durableData = n.data;
            return {};
        }
        case Kind::Rename: {
            std::string toLeaf;
            const int from = Resolve(rel, true, &leaf);
            const std::string toRel = Relative(op.target);
            const int to = toRel.empty() ? -1 : Resolve(toRel, true, &toLeaf);
            if (from < 0 || to < 0) return FileStatus{"cannot rename " + op.path};
            auto& names = nodes_[static_cast<std::size_t>(from)].names;
            auto it = names.find(leaf);
            if (it == names.end()) return FileStatus{"no file " + op.path};
            const int node = it->second;
            // Erasing before inserting keeps a rename onto the same name from losing the file. An
            // existing target name is simply repointed.
            names.erase(it);
            nodes_[static_cast<std::size_t>(to)].names[toLeaf] = node;
            return {};
        }
        case Kind::SyncFolder: {
            const int node = Resolve(rel, false, nullptr);
            if (node < 0 || !nodes_[static_cast<std::size_t>(node)].folder) return FileStatus{"no folder " + op.path};
            Node& n = nodes_[static_cast<std::size_t>(node)];
            // Covers this folder's own entries only. After moving a file from one folder to
            // another, syncing just the source leaves it durable in neither, and syncing just the
            // target leaves it durable in both.
            n.durableNames = n.names;
            return {};
        }
        case Kind::Remove: {
            const int parent = Resolve(rel, true, &leaf);
            // Only the name goes; the node must stay, since the durable names may still point to
            // it until the folder is synced.
            if (parent < 0 || nodes_[static_cast<std::size_t>(parent)].names.erase(leaf) == 0)
                return FileStatus{"no file " + op.path};
            return {};
        }
    }
    return FileStatus{"unknown operation"};
}

// Writes one folder and recurses with the same outcome, stopping at the first error with whatever
// was already written left in place. A folder missing from the chosen names takes its whole
// subtree with it.
FileStatus PowerCutModel::RebuildFolder(int node, const std::string& into, Outcome outcome) const {
    const Node& folder = nodes_[static_cast<std::size_t>(node)];
    for (const auto& [name, child] : outcome.namesKept ? folder.names : folder.durableNames) {
        const Node& n = nodes_[static_cast<std::size_t>(child)];
        const std::string path = into + "/" + name;
        if (n.folder) {
            std::error_code ec;
            fs::create_directory(path, ec);
            if (ec) return FileStatus{"cannot make " + path + ": " + ec.message()};
            if (FileStatus st = RebuildFolder(child, path, outcome); !st) return st;
            continue;
        }
        std::string bytes = n.durableData;
        // With durable data "xy" and current data "abcdef", a torn outcome writes "abc" and an
        // untorn one "xy". Synced files are written whole in either case.
        if (n.data != n.durableData && outcome.dataTorn) bytes = n.data.substr(0, n.data.size() / 2);
        if (FileStatus st = Files::WriteText(path, bytes); !st) return st;
    }
    return {};
}

FileStatus PowerCutModel::Rebuild(const std::string& into, Outcome outcome) const {
    return RebuildFolder(0, into, outcome);
}

}  // namespace kv
