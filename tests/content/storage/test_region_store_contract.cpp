// One contract for every region store: the region files of a folder and the in-memory store
// behave alike, and what was flushed is still there after the store is opened again.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "content/storage/ChunkDataCodec.h"
#include "content/storage/RegionAddress.h"
#include "content/storage/RegionStore.h"
#include "platform/Log.h"
#include "tests/support/TempFolder.h"

namespace kv {
namespace {

// Opens stores of one kind on the same backing place.
class StoreMaker {
public:
    // The tests own a maker through a base pointer, so the destructor has to be virtual for
    // FileStores to run its TempFolder cleanup.
    virtual ~StoreMaker() = default;
    virtual std::unique_ptr<RegionStore> Open() = 0;
};

class FileStores final : public StoreMaker {
public:
    // Each store gets the same path, so a later Open finds what an earlier store flushed. Nothing
    // here creates world/, so the first flush meets a folder this class has not made.
    std::unique_ptr<RegionStore> Open() override { return std::make_unique<RegionFileStore>(folder_.Path() + "/world/"); }

private:
    test::TempFolder folder_;
};

class MemoryStores final : public StoreMaker {
public:
    // first_ is never handed out. Each store comes from Reopen, and the tests hold only if data
    // flushed by one such store is visible to the next.
    std::unique_ptr<RegionStore> Open() override { return first_.Reopen(); }

private:
    MemoryRegionStore first_;
};

// A region's entries with a few real chunk texts of side 16 at the given entries.
std::vector<std::u16string> Entries(std::initializer_list<std::pair<int, std::uint16_t>> chunks) {
    std::vector<std::u16string> entries(kRegionEntries);
    for (auto [entry, block] : chunks) {
        std::vector<std::uint16_t> voxels(16 * 16 * 16, 0);
        // The step depends on the entry, so chunks at different entries differ in their runs as
        // well as their block: entry 0 steps by 1 and fills the chunk, 123 steps by 5, 999 by 6.
        for (std::size_t i = 0; i < voxels.size(); i += static_cast<std::size_t>(entry % 7 + 1)) voxels[i] = block;
        entries[static_cast<std::size_t>(entry)] = *CompressData(voxels, "test");
    }
    return entries;
}

// Sorts the keys as text so that a test does not depend on the order of ListRegions. "-1,2,-3"
// comes before "0,0,0" because '-' sorts below the digits.
std::vector<std::string> Keys(std::vector<Index> regions) {
    std::vector<std::string> keys;
    for (const Index& r : regions) keys.push_back(r.ToString());
    std::sort(keys.begin(), keys.end());
    return keys;
}

// The parameter picks the backing: true for region files, false for memory. The log is captured
// too, since quiet behaviour is part of the contract.
class RegionStoreContract : public ::testing::TestWithParam<bool> {
protected:
    RegionStoreContract() {
        if (GetParam())
            maker = std::make_unique<FileStores>();
        else
            maker = std::make_unique<MemoryStores>();
    }
    std::unique_ptr<StoreMaker> maker;
    LogCapture log;
};

TEST_P(RegionStoreContract, AnEmptyStoreHoldsNoRegion) {
    auto store = maker->Open();
    // A region that was never stored is an ordinary answer with its own status. The empty log
    // below makes sure it is not reported as a problem.
    EXPECT_EQ(store->LoadRegion(Index(0, 0, 0)).status, RegionRead::Status::missing);
    EXPECT_TRUE(store->ListRegions().empty());
    EXPECT_TRUE(store->Flush().empty());
    EXPECT_TRUE(log.Entries().empty());
}

TEST_P(RegionStoreContract, WhatWasFlushedIsThereAfterReopening) {
    const auto a = Entries({{0, 1}, {999, 2}, {123, 7}});
    const auto b = Entries({{5, 3}});
    {
        // The inner scope destroys the first store before the second opens, so the data can only
        // come from the backing place. The negative index checks that signs survive in the stored
        // name.
        auto store = maker->Open();
        store->StoreRegion(Index(0, 0, 0), a);
        store->StoreRegion(Index(-1, 2, -3), b);
        EXPECT_TRUE(store->Flush().empty());
    }
    auto store = maker->Open();
    RegionRead readA = store->LoadRegion(Index(0, 0, 0));
    ASSERT_EQ(readA.status, RegionRead::Status::loaded);
    EXPECT_EQ(readA.entries, a);
    RegionRead readB = store->LoadRegion(Index(-1, 2, -3));
    ASSERT_EQ(readB.status, RegionRead::Status::loaded);
    EXPECT_EQ(readB.entries, b);
    EXPECT_EQ(Keys(store->ListRegions()), (std::vector<std::string>{"-1,2,-3", "0,0,0"}));
    EXPECT_TRUE(log.Entries().empty());
}

TEST_P(RegionStoreContract, NothingIsKeptBeforeTheFlush) {
    {
        // The store is destroyed with a region still pending. Its destructor must drop that
        // region, not write it.
        auto store = maker->Open();
        store->StoreRegion(Index(1, 1, 1), Entries({{1, 1}}));
    }
    auto store = maker->Open();
    EXPECT_EQ(store->LoadRegion(Index(1, 1, 1)).status, RegionRead::Status::missing);
    EXPECT_TRUE(store->ListRegions().empty());
}

TEST_P(RegionStoreContract, AStoredRegionReplacesTheOldOneAndLeavesTheOthers) {
    const auto first = Entries({{10, 1}});
    const auto other = Entries({{20, 4}});
    const auto second = Entries({{10, 2}, {11, 3}});
    {
        auto store = maker->Open();
        store->StoreRegion(Index(0, 0, 0), first);
        store->StoreRegion(Index(0, 1, 0), other);
        ASSERT_TRUE(store->Flush().empty());
    }
    {
        auto store = maker->Open();
        // This store is given only region 0,0,0. A flush that took its own regions for the whole
        // world would lose 0,1,0 here.
        store->StoreRegion(Index(0, 0, 0), second);
        ASSERT_TRUE(store->Flush().empty());
    }
    auto store = maker->Open();
    EXPECT_EQ(store->LoadRegion(Index(0, 0, 0)).entries, second);
    EXPECT_EQ(store->LoadRegion(Index(0, 1, 0)).entries, other);
    EXPECT_EQ(store->ListRegions().size(), 2u);
}

TEST_P(RegionStoreContract, ARegionAlwaysReadsAsAThousandEntries) {
    std::vector<std::u16string> few = Entries({{3, 9}});
    // Leaves entries 0 to 3, so the region is stored short and the reader has to fill up the other
    // 996 with empty texts.
    few.resize(4);
    {
        auto store = maker->Open();
        store->StoreRegion(Index(2, 0, 0), few);
        ASSERT_TRUE(store->Flush().empty());
    }
    RegionRead read = maker->Open()->LoadRegion(Index(2, 0, 0));
    ASSERT_EQ(read.status, RegionRead::Status::loaded);
    // Stops the test on a wrong size, because the next lines index entry 3 and start an iterator
    // at entry 4.
    ASSERT_EQ(read.entries.size(), static_cast<std::size_t>(kRegionEntries));
    EXPECT_EQ(read.entries[3], few[3]);
    EXPECT_TRUE(std::all_of(read.entries.begin() + 4, read.entries.end(), [](const auto& e) { return e.empty(); }));
}

INSTANTIATE_TEST_SUITE_P(Stores, RegionStoreContract, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "RegionFiles" : "Memory"; });

}  // namespace
}  // namespace kv
