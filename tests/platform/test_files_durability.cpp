// Files under interruption: temporary names that no other run can hold, clean-up of what killed
// writes leave, new folders synced into their parents, bounded reads, the operation recording
// and the power-cut model built on it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/PowerCutModel.h"
#include "tests/support/TempFolder.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using Kind = FileOperation::Kind;

// Uses std::filesystem directly rather than Files, so what is being tested does not also supply
// the answer. Hidden names and folders are included, and a missing folder throws.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Writes in place through a plain stream, without the temporary and rename of Files::WriteText.
void Touch(const std::string& path, const std::string& bytes = "x") { std::ofstream(path, std::ios::binary) << bytes; }

class FilesDurability : public ::testing::Test {
protected:
    // The suffix source and the recording are static state. The source set by a test captures that
    // test's local variables, so it must not outlive the test.
    ~FilesDurability() override {
        Files::SetTemporarySuffixSource(nullptr);
        Files::StopRecording();
    }
    test::TempFolder dir_;
};

// A killed run leaves ".NAME.tmp-PID-N"; in a container the next run is the same process id.
TEST_F(FilesDurability, TemporaryFilesOfAnEarlierRunWithTheSameProcessIdBlockNothing) {
    const std::string pid = std::to_string(::getpid());
    // Occupies 301 names, numbers 0 to 300, under this very process id. A scheme that counted up
    // from zero would collide on each of the 300 writes below.
    for (int n = 0; n <= 300; ++n) Touch(dir_ / (".seed.tmp-" + pid + "-" + std::to_string(n)));
    for (int write = 0; write < 300; ++write) {
        ASSERT_TRUE(Files::WriteText(dir_ / "seed", std::to_string(write))) << write;
    }
    EXPECT_EQ(Files::ReadText(dir_ / "seed").value, "299");
    // The 301 old files plus the seed.
    EXPECT_EQ(Names(dir_.Path()).size(), 302u) << "the old temporaries are not this write's to remove";
}

TEST_F(FilesDurability, ATakenTemporaryNameIsDrawnAgain) {
    std::vector<std::string> draws = {"same", "same", "same", "other"};
    std::size_t next = 0;
    // Returns the draws in order and then repeats the last one, while next counts the calls. Both
    // are captured by reference, so the test can change the sequence later.
    Files::SetTemporarySuffixSource([&] { return draws[std::min(next++, draws.size() - 1)]; });
    Touch(dir_ / ".seed.tmp-same", "someone else's");
    ASSERT_TRUE(Files::WriteText(dir_ / "seed", "42"));
    // Three draws hit the taken name and the fourth is free, so the count proves there was a retry
    // for each collision.
    EXPECT_EQ(next, 4u);
    EXPECT_EQ(Files::ReadText(dir_ / "seed").value, "42");
    EXPECT_EQ(Files::ReadText(dir_ / ".seed.tmp-same").value, "someone else's");

    // Names that stay taken end in an error naming the file, not in a loop.
    draws = {"same"};
    next = 0;
    const FileStatus status = Files::WriteText(dir_ / "seed", "43");
    EXPECT_FALSE(status.ok());
    EXPECT_NE(status.error.find(dir_ / "seed"), std::string::npos) << status.error;
    EXPECT_EQ(Files::ReadText(dir_ / "seed").value, "42");
}

TEST_F(FilesDurability, RemoveTemporariesTakesOnlyWhatInterruptedWritesLeave) {
    // A temporary is a dot, the target's name, ".tmp-" and a suffix, whatever form the suffix has.
    const std::vector<std::string> stale = {".seed.tmp-1-1", ".0,0,0,.region.tmp-0123456789abcdef",
                                            ".-1,2,3,.region.tmp-77-9"};
    // Near misses: ".hidden" has the dot but no ".tmp-", and "a.tmp-1" has ".tmp-" but no leading
    // dot.
    const std::vector<std::string> kept = {"seed", "0,0,0,.region", ".hidden", "a.tmp-1", "0,0,0,.region.damaged-1"};
    for (const auto& n : stale) Touch(dir_ / n);
    for (const auto& n : kept) Touch(dir_ / n);
    ASSERT_TRUE(Files::CreateFolders(dir_ / ".sub.tmp-1"));  // folders are not temporaries
    Touch(dir_ / ".sub.tmp-1/.inner.tmp-1");                 // nor is anything below the folder

    const FileResult<int> removed = Files::RemoveTemporaries(dir_.Path());
    ASSERT_TRUE(removed.ok()) << removed.error;
    // Three files went. The folder with a matching name is neither counted nor entered.
    EXPECT_EQ(*removed.value, 3);
    std::vector<std::string> expected = kept;
    expected.push_back(".sub.tmp-1");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(dir_.Path()), expected);
    // A folder that does not exist has nothing to clean, so the answer is zero and not an error.
    EXPECT_EQ(Files::RemoveTemporaries(dir_ / "missing").value, 0);
}

// The order is what makes the write durable. The file is synced before the rename, so the final
// name cannot come to stand for bytes still missing from the disk, and the folder is synced last
// because the rename itself is a change to the folder.
TEST_F(FilesDurability, AWriteIsRecordedAsCreateWriteSyncRenameAndFolderSync) {
    Files::StartRecording();
    ASSERT_TRUE(Files::WriteText(dir_ / "seed", "9"));
    const std::vector<FileOperation> ops = Files::StopRecording();
    ASSERT_EQ(ops.size(), 5u);
    const std::vector<Kind> kinds = {Kind::CreateFile, Kind::WriteFile, Kind::SyncFile, Kind::Rename, Kind::SyncFolder};
    for (std::size_t i = 0; i < ops.size(); ++i) EXPECT_EQ(ops[i].kind, kinds[i]) << i;
    EXPECT_EQ(ops[1].data, "9");
    // The rename starts from the file created in the first step and ends at the name the caller
    // asked for.
    EXPECT_EQ(ops[3].path, ops[0].path);
    EXPECT_EQ(ops[3].target, dir_ / "seed");
    EXPECT_EQ(ops[4].path, dir_.Path());
    EXPECT_TRUE(Files::StopRecording().empty()) << "the recording ended";
}

// Without the sync of Worlds/, a power cut can take the new world folder, its seed and regions.
TEST_F(FilesDurability, EveryNewFolderIsSyncedIntoItsParent) {
    ASSERT_TRUE(Files::CreateFolders(dir_ / "data"));
    Files::StartRecording();
    // The ".." and the trailing slash are resolved first, so the recorded paths are plain. Two
    // missing levels are made from the top down, each followed by a sync of its parent: four
    // operations in all.
    ASSERT_TRUE(Files::CreateFolders(dir_ / "data/../Worlds/New/"));
    ASSERT_TRUE(Files::CreateFolders(dir_ / "Worlds/New"));  // there already: nothing to do
    const std::vector<FileOperation> ops = Files::StopRecording();
    ASSERT_EQ(ops.size(), 4u);
    EXPECT_EQ(ops[0].kind, Kind::MakeFolder);
    EXPECT_EQ(ops[0].path, dir_ / "Worlds");
    EXPECT_EQ(ops[1].kind, Kind::SyncFolder);
    EXPECT_EQ(ops[1].path, dir_.Path());
    EXPECT_EQ(ops[2].kind, Kind::MakeFolder);
    EXPECT_EQ(ops[2].path, dir_ / "Worlds/New");
    EXPECT_EQ(ops[3].kind, Kind::SyncFolder);
    EXPECT_EQ(ops[3].path, dir_ / "Worlds");
    EXPECT_TRUE(Files::IsFolder(dir_ / "Worlds/New"));
}

// The limit is inclusive: 1001 bytes pass with a limit of 1001 and are refused at 1000. The error
// gives both the path and the actual size.
TEST_F(FilesDurability, ABoundedReadRefusesALargerFileUnread) {
    Touch(dir_ / "big", std::string(1001, 'b'));
    EXPECT_EQ(Files::ReadText(dir_ / "big", 1001).value, std::string(1001, 'b'));
    const FileResult<std::string> refused = Files::ReadText(dir_ / "big", 1000);
    EXPECT_FALSE(refused.ok());
    EXPECT_NE(refused.error.find(dir_ / "big"), std::string::npos) << refused.error;
    EXPECT_NE(refused.error.find("1001"), std::string::npos) << refused.error;
}

// ---- the power-cut model ----------------------------------------------------------------------

std::string Read(const std::string& path) { return Files::ReadText(path).value.value_or("<missing>"); }

TEST_F(FilesDurability, PowerCutsUndoWhatWasNotSynced) {
    ASSERT_TRUE(Files::CreateFolders(dir_ / "root"));
    Touch(dir_ / "root/old", "old");
    // What is on disk at the snapshot counts as already synced. Later operations go to the model
    // alone and leave the real folder as it is.
    FileResult<PowerCutModel> model = PowerCutModel::Snapshot(dir_ / "root");
    ASSERT_TRUE(model.ok()) << model.error;
    const std::string r = dir_ / "root";
    // A careless replacement: written and renamed over "old" without any sync.
    for (const FileOperation& op : std::vector<FileOperation>{{Kind::CreateFile, r + "/t", {}, {}},
                                                              {Kind::WriteFile, r + "/t", {}, "new content"},
                                                              {Kind::Rename, r + "/t", r + "/old", {}}})
        ASSERT_TRUE(model.value->Apply(op));
    // The first flag is whether unsynced names survive, the second whether unsynced data is torn.
    // If the rename is lost, "old" keeps its content whatever the data did. If it survives, the
    // unsynced bytes are either gone, leaving an empty file, or torn, leaving the first 5 of the
    // 11 in "new content".
    const struct {
        PowerCutModel::Outcome outcome;
        std::string old;
    } cases[] = {
        {{false, false}, "old"}, {{false, true}, "old"}, {{true, false}, ""}, {{true, true}, "new c"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string into = dir_ / ("cut" + std::to_string(i));
        ASSERT_TRUE(Files::CreateFolders(into));
        ASSERT_TRUE(model.value->Rebuild(into, cases[i].outcome));
        EXPECT_EQ(Read(into + "/old"), cases[i].old) << i;
        // The temporary "t" appears in no outcome: its creation was not synced either, and where
        // names survive it has already been renamed.
        EXPECT_EQ(Names(into), std::vector<std::string>{"old"}) << i;
    }
    // Once the file and then the folder are synced, every outcome is the new file.
    ASSERT_TRUE(model.value->Apply({Kind::SyncFile, r + "/old", {}, {}}));
    ASSERT_TRUE(model.value->Apply({Kind::SyncFolder, r, {}, {}}));
    for (const PowerCutModel::Outcome& outcome : PowerCutModel::kOutcomes) {
        // The flags print as 0 or 1, which gives each outcome a folder of its own, such as
        // "synced10".
        const std::string into = dir_ / ("synced" + std::to_string(outcome.namesKept) + std::to_string(outcome.dataTorn));
        ASSERT_TRUE(Files::CreateFolders(into));
        ASSERT_TRUE(model.value->Rebuild(into, outcome));
        EXPECT_EQ(Read(into + "/old"), "new content");
    }
    // Operations the model cannot place are refused: one has no parent folder, the other lies
    // outside the snapshot's root.
    EXPECT_FALSE(model.value->Apply({Kind::WriteFile, r + "/missing/x", {}, "?"}).ok());
    EXPECT_FALSE(model.value->Apply({Kind::WriteFile, dir_ / "elsewhere", {}, "?"}).ok());
}

TEST_F(FilesDurability, AFolderWhoseEntryWasNotSyncedVanishesWithEverythingInIt) {
    ASSERT_TRUE(Files::CreateFolders(dir_ / "root"));
    FileResult<PowerCutModel> model = PowerCutModel::Snapshot(dir_ / "root");
    ASSERT_TRUE(model.ok());
    const std::string r = dir_ / "root";
    // The seed and the folder W are both synced, but the root, which holds the entry for W, is
    // not. That single gap is enough to lose everything below it.
    for (const FileOperation& op : std::vector<FileOperation>{
             {Kind::MakeFolder, r + "/W", {}, {}}, {Kind::CreateFile, r + "/W/seed", {}, {}},
             {Kind::WriteFile, r + "/W/seed", {}, "5"}, {Kind::SyncFile, r + "/W/seed", {}, {}},
             {Kind::SyncFolder, r + "/W", {}, {}}})
        ASSERT_TRUE(model.value->Apply(op));
    ASSERT_TRUE(Files::CreateFolders(dir_ / "lost"));
    ASSERT_TRUE(model.value->Rebuild(dir_ / "lost", {false, false}));
    EXPECT_TRUE(Names(dir_ / "lost").empty());
    // Syncing the root afterwards is all that was missing. The same harsh outcome now keeps W and
    // its seed.
    ASSERT_TRUE(model.value->Apply({Kind::SyncFolder, r, {}, {}}));
    ASSERT_TRUE(Files::CreateFolders(dir_ / "kept"));
    ASSERT_TRUE(model.value->Rebuild(dir_ / "kept", {false, false}));
    EXPECT_EQ(Read(dir_ / "kept/W/seed"), "5");
}

}  // namespace
}  // namespace kv
