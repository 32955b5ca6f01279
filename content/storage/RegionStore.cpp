/*
 * Loads and saves regions of chunk texts, once as files in a folder and once in a map in memory.
 * In both stores StoreRegion only queues; Flush puts the data where LoadRegion finds it and hands
 * back the regions it could not write. The file store remembers paths between calls: a failed read
 * marks a path unreadable so that later loads skip it, and an unclean decode marks it damaged so
 * that Flush first copies the original aside. OpenWorld drops both marks, BeginSave only the
 * first.
 */
#include "content/storage/RegionStore.h"

#include <map>

#include "content/storage/RegionAddress.h"
#include "content/storage/RegionFileText.h"
#include "core/Engine.h"
#include "platform/Files.h"
#include "platform/Log.h"

namespace kv {

// ---- region files ---------------------------------------------------------------------------

std::string RegionFileStore::Folder() const { return folder_.empty() ? Engine::WorldPath : folder_; }

std::string RegionFileStore::RegionPath(const Index& region) const {
    return Folder() + RegionFileName(region.x, region.y, region.z);
}

namespace {

// Returns 0 for a side outside 1 … 40, which tells DecodeRegion that no voxel count is known: a
// file with the wrong number of entries then comes back all empty. A side of 16 gives 4096. The
// cast comes first so that the products are formed in std::size_t.
std::size_t VoxelsPerChunk() {
    const int side = Engine::ChunkSideLength;
    return side >= 1 && side <= 40 ? static_cast<std::size_t>(side) * side * side : 0;
}

}  // namespace

RegionRead RegionFileStore::LoadRegion(const Index& region) {
    const std::string path = RegionPath(region);
    if (unreadable_.contains(path)) return {RegionRead::Status::unreadable, {}};
    // A link is never followed: what it points to is not the world's to read, copy or replace.
    FileResult<Files::EntryType> type = Files::TypeOf(path);
    // Only a definite Missing counts as never saved. When the type query itself fails, the read
    // below decides, so an error is not mistaken for an empty region.
    if (type && *type.value == Files::EntryType::Missing) return {};
    // Nothing the format can hold is larger; reading more would only cost memory.
    FileResult<Files::Content> bytes = Files::ReadRegularFile(path, MaxRegionFileBytes(Engine::ChunkSideLength));
    if (!bytes) {
        unreadable_.insert(path);
        // The key joins path and reason, so the same file is logged again only when the reason
        // changes. OpenWorld and BeginSave leave this set alone.
        if (logged_.insert(path + '\n' + bytes.error).second)
            Log::Error("Kavelt: Cannot read the region file: " + bytes.error + ". It is left as it is.");
        return {RegionRead::Status::unreadable, {}};
    }
    DecodedRegion decoded = DecodeRegion(bytes.value->bytes, path, VoxelsPerChunk());
    if (!decoded.clean) damaged_.insert(path);
    return {RegionRead::Status::loaded, std::move(decoded.entries), !decoded.clean};
}

void RegionFileStore::OpenWorld() {
    unreadable_.clear();
    damaged_.clear();
    const std::string folder = Folder();
    FileResult<int> removed = Files::RemoveTemporaries(folder);
    if (!removed)
        Log::Warning("Kavelt: Cannot remove the temporary files of interrupted saves: " + removed.error);
    else if (*removed.value > 0)
        Log::Info("Kavelt: Removed " + std::to_string(*removed.value) +
                  " temporary files that interrupted saves left in " + folder);
}

// The damaged marks must outlast this call, because the Flush of the same save still needs them to
// copy those originals aside.
void RegionFileStore::BeginSave() { unreadable_.clear(); }

void RegionFileStore::ReportDamaged(const Index& region) { damaged_.insert(RegionPath(region)); }

// True means that path may be replaced: either nothing is there any more or the copy has been
// written. On false the mark stays in damaged_, so a later Flush of the region tries the copy
// again.
bool RegionFileStore::KeepDamagedCopy(const std::string& path) {
    FileResult<Files::EntryType> type = Files::TypeOf(path);
    if (type && *type.value == Files::EntryType::Missing) {
        damaged_.erase(path);
        return true;
    }
    FileResult<Files::Content> original = Files::ReadRegularFile(path, MaxRegionFileBytes(Engine::ChunkSideLength));
    if (!original) {
        Log::Error("Kavelt: The damaged region file " + path + " cannot be copied aside, so it is not replaced: " + original.error);
        return false;
    }
    // The lowest N that names nothing at all, not even a link.
    std::string copy;
    for (int n = 1;; ++n) {
        copy = path + ".damaged-" + std::to_string(n);
        FileResult<Files::EntryType> taken = Files::TypeOf(copy);
        // A name whose type cannot be told may be in use, so the search stops rather than write
        // over it.
        if (!taken) {
            Log::Error("Kavelt: The damaged region file " + path + " cannot be copied aside, so it is not replaced: " + taken.error);
            return false;
        }
        if (*taken.value == Files::EntryType::Missing) break;
    }
    // As private as the original: a copy must not show others what they could not read.
    if (FileStatus st = Files::WriteText(copy, original.value->bytes, original.value->mode & 0777); !st) {
        Log::Error("Kavelt: The damaged region file " + path + " cannot be copied aside, so it is not replaced: " + st.error);
        return false;
    }
    Log::Warning("Kavelt: The region file " + path + " did not decode cleanly; the original is kept as " + copy);
    damaged_.erase(path);
    return true;
}

// Encoding happens here, so entries need not outlive the call. The path only names the region in
// log messages; Flush builds it anew, and with an empty folder_ the bytes go to the world folder
// current at that time.
void RegionFileStore::StoreRegion(const Index& region, std::span<const std::u16string> entries) {
    queued_.emplace_back(region, EncodeRegionFile(entries, RegionPath(region)));
}

// Failed regions are returned but not queued again, so the caller has to store them once more to
// retry. Without a durable seed or a world folder all queued regions fail; inside the loop one
// failure does not stop the others.
std::vector<Index> RegionFileStore::Flush() {
    std::vector<Index> failed;
    if (queued_.empty()) return failed;
    std::vector<std::pair<Index, std::string>> queued = std::move(queued_);
    queued_.clear();
    const auto failAll = [&] {
        for (auto& [region, bytes] : queued) failed.push_back(region);
        return failed;
    };
    // Region data without the seed that made it would meet terrain of another seed.
    if (folder_.empty() && !Engine::MakeSeedDurable()) return failAll();
    if (FileStatus st = Files::CreateFolders(Folder()); !st) {
        Log::Error("Kavelt: Cannot create the world folder: " + st.error);
        for (auto& [region, bytes] : queued) failed.push_back(region);
        return failed;
    }
    for (auto& [region, bytes] : queued) {
        const std::string path = RegionPath(region);
        // A link (or a pipe, a device) where a region file belongs is left as it is: a save neither
        // writes through it nor replaces it.
        if (FileResult<Files::EntryType> type = Files::TypeOf(path);
            type && (*type.value == Files::EntryType::Link || *type.value == Files::EntryType::Other)) {
            Log::Error("Kavelt: The region file " + path + " is " +
                       (*type.value == Files::EntryType::Link ? "a link" : "not a regular file") +
                       "; it is left as it is and this region is not saved.");
            failed.push_back(region);
            continue;
        }
        if (damaged_.contains(path) && !KeepDamagedCopy(path)) {
            failed.push_back(region);
            continue;
        }
        if (FileStatus st = Files::WriteText(path, bytes); !st) {
            Log::Error("Kavelt: Cannot write the region file: " + st.error);
            failed.push_back(region);
        }
    }
    return failed;
}

std::vector<Index> RegionFileStore::ListRegions() {
    std::vector<Index> regions;
    FileResult<std::vector<std::string>> names = Files::ListFiles(Folder());
    if (!names) return regions;
    const std::string suffix = ",.region";
    for (const std::string& name : *names.value) {
        // The size test comes first so that the subtraction cannot wrap, and it rejects a bare
        // suffix. From "1,-2,3,.region" the text "1,-2,3" goes to Index::FromString; names that
        // give no index are passed over.
        if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        if (std::optional<Index> region = Index::FromString(name.substr(0, name.size() - suffix.size())))
            regions.push_back(*region);
    }
    return regions;
}

// ---- memory ---------------------------------------------------------------------------------

struct MemoryRegionStore::Shelf {
    std::map<std::string, std::pair<Index, std::vector<std::u16string>>> regions;
};

MemoryRegionStore::MemoryRegionStore() : shelf_(std::make_shared<Shelf>()) {}

std::unique_ptr<MemoryRegionStore> MemoryRegionStore::Reopen() const {
    return std::unique_ptr<MemoryRegionStore>(new MemoryRegionStore(shelf_));
}

RegionRead MemoryRegionStore::LoadRegion(const Index& region) {
    auto it = shelf_->regions.find(region.ToString());
    if (it == shelf_->regions.end()) return {};
    return {RegionRead::Status::loaded, it->second.second};
}

void MemoryRegionStore::StoreRegion(const Index& region, std::span<const std::u16string> entries) {
    // The same shape a region file gives back: exactly 1000 entries.
    std::vector<std::u16string> copy(entries.begin(), entries.begin() + std::min<std::size_t>(entries.size(), kRegionEntries));
    copy.resize(kRegionEntries);
    queued_.emplace_back(region, std::move(copy));
}

std::vector<Index> MemoryRegionStore::Flush() {
    // A region queued twice ends with the later entries, since the second assignment replaces the
    // first. Handles made with Reopen see the data from here on through the common shelf_.
    for (auto& [region, entries] : queued_) shelf_->regions[region.ToString()] = {region, std::move(entries)};
    queued_.clear();
    return {};
}

std::vector<Index> MemoryRegionStore::ListRegions() {
    std::vector<Index> regions;
    for (const auto& [key, value] : shelf_->regions) regions.push_back(value.first);
    return regions;
}

}  // namespace kv
