#pragma once
// Where region texts live between runs. The chunk components only ever talk to this interface:
// the region files of the world folder are one implementation, an in-memory store another
// (tests, and later backends such as a server's).
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "core/Index.h"

namespace kv {

struct RegionRead {
    enum class Status { missing, loaded, unreadable };
    Status status = Status::missing;
    std::vector<std::u16string> entries;  // always 1000 when loaded
    bool damaged = false;                 // loaded, but not all of it decoded cleanly (logged)
};

class RegionStore {
public:
    virtual ~RegionStore() = default;
    // The 1000 chunk texts of a region, or why there are none.
    virtual RegionRead LoadRegion(const Index& region) = 0;
    // Queues the chunk texts of a region for the next Flush.
    virtual void StoreRegion(const Index& region, std::span<const std::u16string> entries) = 0;
    // Writes every queued region, in the order they were stored, and returns those that could
    // not be written (logged); they stay as they were in the store.
    virtual std::vector<Index> Flush() = 0;
    // Every region the store holds, in no particular order.
    virtual std::vector<Index> ListRegions() = 0;

    // A world starts: forget what is remembered about its regions and tidy what an
    // interrupted run left.
    virtual void OpenWorld() {}
    // A world save starts: regions that could not be read are tried once more.
    virtual void BeginSave() {}
    // A chunk text of this region did not decode cleanly: what the store holds of the region
    // is kept aside before it is replaced.
    virtual void ReportDamaged(const Index& /*region*/) {}
};

// The region files ("x,y,z,.region") of the current world folder, Engine::WorldPath at the time
// of each call; every write is crash-safe.
// - Following the world folder, no region is written before the world's seed is on disk.
// - A file larger than any region of the current chunk size can be is not read (logged).
// - A file that cannot be read is logged once per run and not read again until the next save;
//   it is never replaced.
// - Before a file that did not decode cleanly is first replaced, it is copied to
//   NAME.damaged-N (the lowest free N, with the original's permission bits), logged with that
//   path; without the copy it is not replaced. A file cut short keeps its whole entries.
// - A link, pipe or device where a region file belongs is never followed, read, written through
//   or replaced: it counts as unreadable, and a save that would write it fails for that region.
// - When a world opens, the temporary files of interrupted writes are removed (logged).
class RegionFileStore final : public RegionStore {
public:
    // Empty: follow Engine::WorldPath; else this folder (ending in '/').
    explicit RegionFileStore(std::string folder = {}) : folder_(std::move(folder)) {}

    RegionRead LoadRegion(const Index& region) override;
    void StoreRegion(const Index& region, std::span<const std::u16string> entries) override;
    std::vector<Index> Flush() override;
    std::vector<Index> ListRegions() override;
    void OpenWorld() override;
    void BeginSave() override;
    void ReportDamaged(const Index& region) override;

    std::string Folder() const;
    std::string RegionPath(const Index& region) const;

private:
    bool KeepDamagedCopy(const std::string& path);

    std::string folder_;
    std::vector<std::pair<Index, std::string>> queued_;  // region, file bytes
    std::set<std::string> unreadable_;                   // paths, until the next save
    std::set<std::string> logged_;                       // path and reason, for the whole run
    std::set<std::string> damaged_;                      // paths to copy before they are replaced
};

// Regions kept in memory. Copies made with Reopen share what was flushed, as a reopened file
// store would see the files.
class MemoryRegionStore final : public RegionStore {
public:
    MemoryRegionStore();

    RegionRead LoadRegion(const Index& region) override;
    void StoreRegion(const Index& region, std::span<const std::u16string> entries) override;
    std::vector<Index> Flush() override;
    std::vector<Index> ListRegions() override;

    // A new handle on the same flushed regions, with nothing queued.
    std::unique_ptr<MemoryRegionStore> Reopen() const;

private:
    struct Shelf;
    explicit MemoryRegionStore(std::shared_ptr<Shelf> shelf) : shelf_(std::move(shelf)) {}
    std::shared_ptr<Shelf> shelf_;
    std::vector<std::pair<Index, std::vector<std::u16string>>> queued_;
};

}  // namespace kv
