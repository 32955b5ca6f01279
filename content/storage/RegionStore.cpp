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

RegionRead RegionFileStore::LoadRegion(const Index& region) {
    const std::string path = RegionPath(region);
    if (!Files::Exists(path)) return {};
    FileResult<std::string> bytes = Files::ReadText(path);
    if (!bytes) {
        Log::Error("Kavelt: Cannot read the region file: " + bytes.error);
        return {RegionRead::Status::unreadable, {}};
    }
    return {RegionRead::Status::loaded, DecodeRegionFile(*bytes.value, path)};
}

void RegionFileStore::StoreRegion(const Index& region, std::span<const std::u16string> entries) {
    queued_.emplace_back(region, EncodeRegionFile(entries, RegionPath(region)));
}

std::vector<Index> RegionFileStore::Flush() {
    std::vector<Index> failed;
    if (queued_.empty()) return failed;
    std::vector<std::pair<Index, std::string>> queued = std::move(queued_);
    queued_.clear();
    if (FileStatus st = Files::CreateFolders(Folder()); !st) {
        Log::Error("Kavelt: Cannot create the world folder: " + st.error);
        for (auto& [region, bytes] : queued) failed.push_back(region);
        return failed;
    }
    for (auto& [region, bytes] : queued) {
        if (FileStatus st = Files::WriteText(RegionPath(region), bytes); !st) {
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
