/*
 * Exercises the file layer on real temporary folders: replacing whole files, listing, making and
 * deleting folders, and choosing the data folder. Operations report failure through a status or
 * result whose error text names the path, so most tests check both the outcome and that text. The
 * injected write failure, the data folder and the environment variables belong to the whole
 * process, so the fixture clears the failure and a guard object restores the variables. Listings
 * are compared after sorting or with a single entry, since a directory has no fixed order.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"
#include "platform/Files.h"

namespace kv {
namespace {

// Takes its argument by value, so the caller's list stays as it was.
std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

bool Mentions(const std::string& error, const std::string& path) { return error.find(path) != std::string::npos; }

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(dir_.Path().empty()); }
    // Also runs after a failed assertion, so an injected failure cannot reach the writes of the
    // next test.
    void TearDown() override { Files::SetFailureInjection(WriteFailure::None); }

    // value() throws when the listing failed, so a broken listing fails the test instead of
    // passing for an empty folder.
    std::vector<std::string> FileNames() const { return Sorted(Files::ListFiles(dir_.Path()).value.value()); }

    test::TempFolder dir_;
};

TEST_F(FilesTest, WriteCreatesAndThenReplacesTheWholeFile) {
    const std::string path = dir_ / "seed";
    ASSERT_TRUE(Files::WriteText(path, "a much longer first content"));
    EXPECT_EQ(Files::ReadText(path).value, "a much longer first content");
    // Each write is shorter than the one before, down to nothing. Writing over the old bytes
    // without truncating would leave a tail that shows here.
    ASSERT_TRUE(Files::WriteText(path, "4711"));
    EXPECT_EQ(Files::ReadText(path).value, "4711");
    ASSERT_TRUE(Files::WriteText(path, ""));
    EXPECT_EQ(Files::ReadText(path).value, "");
    // Also proves that no temporary is left next to the file.
    EXPECT_EQ(FileNames(), std::vector<std::string>{"seed"});
}

TEST_F(FilesTest, BytesAreKeptExactly) {
    std::string data;
    // 7919 is odd, so i * 7919 % 256 passes through all 256 byte values, zero and line ends
    // included. The largest product is about 1.58 billion, which still fits in an int.
    for (int i = 0; i < 200000; ++i) data.push_back(static_cast<char>(i * 7919 % 256));
    data += "\xef\xbf\xbf";  // the region separator U+FFFF in UTF-8
    ASSERT_TRUE(Files::WriteText(dir_ / "0,0,0,.region", data));
    EXPECT_EQ(Files::ReadText(dir_ / "0,0,0,.region").value, data);
}

TEST_F(FilesTest, AFailureBeforeTheRenameLeavesTheOldFileWholeAndNoTemporary) {
    const std::string path = dir_ / "1,0,-1,.region";
    const std::string old(50000, 'o');
    ASSERT_TRUE(Files::WriteText(path, old));
    // Both stages come before the new file takes the name, so readers must still find the old
    // 50000 bytes and the folder must hold nothing else. Old and new differ in length and letter,
    // so a mixture could not pass for either.
    for (WriteFailure stage : {WriteFailure::WritingTemporary, WriteFailure::BeforeRename}) {
        Files::SetFailureInjection(stage);
        const FileStatus status = Files::WriteText(path, std::string(80000, 'n'));
        EXPECT_FALSE(status.ok());
        EXPECT_TRUE(Mentions(status.error, path)) << status.error;
        EXPECT_EQ(Files::ReadText(path).value, old);
        EXPECT_EQ(FileNames(), std::vector<std::string>{"1,0,-1,.region"});
    }
    // With the failure cleared, the same path can be written again: the failed attempts left
    // nothing in the way.
    Files::SetFailureInjection(WriteFailure::None);
    EXPECT_TRUE(Files::WriteText(path, "new"));
    EXPECT_EQ(Files::ReadText(path).value, "new");
}

TEST_F(FilesTest, AFolderSyncFailureIsReportedThoughTheNewFileIsInPlace) {
    const std::string path = dir_ / "seed";
    ASSERT_TRUE(Files::WriteText(path, "1"));
    // The folder is synced after the rename, so this failure comes too late to keep the old
    // content. A caller must not read a failed status as "nothing changed": the new bytes are
    // visible, only their survival of a power cut is not assured.
    Files::SetFailureInjection(WriteFailure::SyncingFolder);
    const FileStatus status = Files::WriteText(path, "2");
    EXPECT_FALSE(status.ok());
    EXPECT_TRUE(Mentions(status.error, path)) << status.error;
    EXPECT_EQ(Files::ReadText(path).value, "2");
    EXPECT_EQ(FileNames(), std::vector<std::string>{"seed"});
}

TEST_F(FilesTest, FailuresNameThePath) {
    struct Case {
        std::string what;
        std::string path;
        std::string error;
    };
    ASSERT_TRUE(Files::CreateFolders(dir_ / "folder"));
    // The calls run while this table is built. The checks after the loop therefore see what all of
    // them left behind: no "missing" folder was made and no file or temporary remains.
    const std::vector<Case> cases = {
        {"write into a missing folder", dir_ / "missing/seed", Files::WriteText(dir_ / "missing/seed", "1").error},
        {"write over a folder", dir_ / "folder", Files::WriteText(dir_ / "folder", "1").error},
        {"read a missing file", dir_ / "nothing", Files::ReadText(dir_ / "nothing").error},
        {"read a folder", dir_ / "folder", Files::ReadText(dir_ / "folder").error},
        {"list a missing folder", dir_ / "Worlds/", Files::ListFolders(dir_ / "Worlds/").error},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Mentions(c.error, c.path)) << c.what << ": " << c.error;
    }
    EXPECT_FALSE(Files::Exists(dir_ / "missing"));
    EXPECT_EQ(FileNames(), std::vector<std::string>{});
    EXPECT_FALSE(Files::ReadText(dir_ / "nothing").ok());
}

// Only direct children are listed, so neither "deep" nor the seed inside World1 appears. Names
// come back without their path, spaces, commas and non-ASCII letters intact, and a trailing slash
// on the folder makes no difference.
TEST_F(FilesTest, ListingGivesNamesOfFoldersAndOfFilesSeparately) {
    ASSERT_TRUE(Files::CreateFolders(dir_ / "Worlds/World1/deep"));
    ASSERT_TRUE(Files::CreateFolders(dir_ / "Worlds/ü ç, name"));
    ASSERT_TRUE(Files::WriteText(dir_ / "Worlds/readme", "x"));
    ASSERT_TRUE(Files::WriteText(dir_ / "Worlds/World1/seed", "5"));

    const auto folders = Files::ListFolders(dir_ / "Worlds");
    ASSERT_TRUE(folders.ok()) << folders.error;
    EXPECT_EQ(Sorted(*folders.value), (std::vector<std::string>{"World1", "ü ç, name"}));
    const auto files = Files::ListFiles(dir_ / "Worlds/");
    ASSERT_TRUE(files.ok()) << files.error;
    EXPECT_EQ(*files.value, std::vector<std::string>{"readme"});
    EXPECT_TRUE(Files::IsFolder(dir_ / "Worlds/World1"));
    EXPECT_FALSE(Files::IsFolder(dir_ / "Worlds/readme"));
    EXPECT_TRUE(Files::Exists(dir_ / "Worlds/readme"));
}

TEST_F(FilesTest, CreateFoldersMakesParentsAndFailsOnAFileInTheWay) {
    EXPECT_TRUE(Files::CreateFolders(dir_ / "a/b/c"));
    EXPECT_TRUE(Files::IsFolder(dir_ / "a/b/c"));
    EXPECT_TRUE(Files::CreateFolders(dir_ / "a/b/c"));  // already there is fine
    ASSERT_TRUE(Files::WriteText(dir_ / "a/file", "x"));
    // "a/file" is a regular file, so nothing can be created below it, and the error must name the
    // full path that was asked for.
    const FileStatus status = Files::CreateFolders(dir_ / "a/file/sub");
    EXPECT_FALSE(status.ok());
    EXPECT_TRUE(Mentions(status.error, dir_ / "a/file/sub")) << status.error;
}

TEST_F(FilesTest, DeleteFolderRemovesEverythingInsideOnlyOnce) {
    ASSERT_TRUE(Files::CreateFolders(dir_ / "Worlds/abc/x/y"));
    ASSERT_TRUE(Files::WriteText(dir_ / "Worlds/abc/seed", "1"));
    ASSERT_TRUE(Files::WriteText(dir_ / "Worlds/abc/x/y/0,0,0,.region", "r"));
    ASSERT_TRUE(Files::CreateFolders(dir_ / "Worlds/other"));

    EXPECT_TRUE(Files::DeleteFolder(dir_ / "Worlds/abc"));
    EXPECT_FALSE(Files::Exists(dir_ / "Worlds/abc"));
    // The neighbouring folder is untouched.
    EXPECT_EQ(Files::ListFolders(dir_ / "Worlds").value, std::vector<std::string>{"other"});

    // Deleting a folder that is not there is an error, not a silent success.
    const FileStatus again = Files::DeleteFolder(dir_ / "Worlds/abc");
    EXPECT_FALSE(again.ok());
    EXPECT_TRUE(Mentions(again.error, dir_ / "Worlds/abc")) << again.error;
}

TEST_F(FilesTest, DeleteFolderRefusesFilesAndTheRootAndKeepsLinkedFolders) {
    ASSERT_TRUE(Files::WriteText(dir_ / "file", "keep"));
    // A plain file is refused and keeps its content.
    EXPECT_FALSE(Files::DeleteFolder(dir_ / "file").ok());
    EXPECT_EQ(Files::ReadText(dir_ / "file").value, "keep");
    // An empty path and the root must be turned down before anything is removed.
    EXPECT_FALSE(Files::DeleteFolder("").ok());
    EXPECT_FALSE(Files::DeleteFolder("/").ok());

    // A link inside the deleted folder is removed, not followed.
    ASSERT_TRUE(Files::CreateFolders(dir_ / "outside"));
    ASSERT_TRUE(Files::WriteText(dir_ / "outside/precious", "p"));
    ASSERT_TRUE(Files::CreateFolders(dir_ / "victim"));
    // The link points out of the folder about to be deleted. Following it would take "precious"
    // along.
    ASSERT_EQ(::symlink((dir_ / "outside").c_str(), (dir_ / "victim/link").c_str()), 0);
    EXPECT_TRUE(Files::DeleteFolder(dir_ / "victim"));
    EXPECT_FALSE(Files::Exists(dir_ / "victim"));
    EXPECT_EQ(Files::ReadText(dir_ / "outside/precious").value, "p");
}

// Sets or clears the variables that choose the data folder, and puts them back afterwards.
class DataFolderEnv {
public:
    // An unset variable is saved as nullopt and an empty one as "", because the two have to be
    // restored differently.
    DataFolderEnv() {
        for (const char* name : kNames) {
            const char* v = std::getenv(name);
            saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
        }
    }
    ~DataFolderEnv() {
        // saved_ was filled in the order of kNames, so the same index pairs a value with its name.
        for (std::size_t i = 0; i < std::size(kNames); ++i) Set(kNames[i], saved_[i]);
    }
    // A copy would restore the variables a second time, at whatever moment it was destroyed.
    DataFolderEnv(const DataFolderEnv&) = delete;
    DataFolderEnv& operator=(const DataFolderEnv&) = delete;

    // nullopt removes the variable, while an empty string leaves it set but empty. The cases below
    // need both.
    static void Set(const char* name, const std::optional<std::string>& value) {
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }

    static constexpr const char* kNames[] = {"KAVELT_DATA", "XDG_DATA_HOME", "HOME"};

private:
    std::vector<std::optional<std::string>> saved_;
};

TEST(DataFolder, ResolutionOrderIsFlagThenKaveltDataThenXdgThenHome) {
    using S = std::optional<std::string>;
    struct Case {
        S flag, kavelt, xdg, home;
        std::string expected;
    };
    const std::string cwd = std::filesystem::current_path().string();
    // An empty flag or variable falls through to the next source, as in the fourth case, where ""
    // gives way to "/k". The flag and KAVELT_DATA name the folder itself, while the XDG and home
    // paths get a suffix. A relative XDG path is passed over in favour of HOME, but a relative
    // flag is joined to the current folder.
    const std::vector<Case> cases = {
        {"/f", "/k", "/x", "/h", "/f"},
        {"/f/", std::nullopt, std::nullopt, std::nullopt, "/f"},
        {std::nullopt, "/k", "/x", "/h", "/k"},
        {"", "/k", "/x", "/h", "/k"},
        {std::nullopt, "", "/x", "/h", "/x/kavelt/data"},
        {std::nullopt, std::nullopt, "/x/", "/h", "/x/kavelt/data"},
        {std::nullopt, std::nullopt, std::nullopt, "/h", "/h/.local/share/kavelt/data"},
        {std::nullopt, std::nullopt, "relative", "/h", "/h/.local/share/kavelt/data"},
        {"rel/dir", std::nullopt, std::nullopt, "/h", cwd + "/rel/dir"},
    };
    // Lives until the end of the test, so the real environment returns even if a check fails on
    // the way.
    DataFolderEnv env;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        DataFolderEnv::Set("KAVELT_DATA", c.kavelt);
        DataFolderEnv::Set("XDG_DATA_HOME", c.xdg);
        DataFolderEnv::Set("HOME", c.home);
        EXPECT_EQ(Files::ResolveDataFolder(c.flag), c.expected) << "case " << i;
    }
}

TEST(DataFolder, SetDataFolderCreatesItAndDropsTheTrailingSlash) {
    test::TempFolder dir;
    // None of these parents exist yet, so setting the folder has to make the whole chain.
    const std::string data = dir / "share/kavelt/data";
    EXPECT_TRUE(Files::SetDataFolder(data + "/"));
    EXPECT_EQ(Files::DataFolder(), data);
    EXPECT_TRUE(Files::IsFolder(data));
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

TEST(FilesExists, APathThatCannotBeLookedAtCountsAsExisting) {
    test::TempFolder dir;
    std::string locked = dir / "locked";
    ASSERT_TRUE(Files::CreateFolders(locked + "/inner").ok());
    EXPECT_TRUE(Files::Exists(locked + "/inner"));
    EXPECT_FALSE(Files::Exists(locked + "/missing"));
    EXPECT_FALSE(Files::Exists(dir / "missing/deeper"));
    // Permission bits do not stop root, so the rest would prove nothing. The checks above have
    // already run.
    if (geteuid() == 0) GTEST_SKIP() << "root looks into any folder";
    // Mode 0 takes away the right to search the folder, so looking up a child fails with a
    // permission error rather than "no such file".
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    EXPECT_TRUE(Files::Exists(locked + "/anything")) << "unknown is not missing";
    // Gives the rights back so that the folder can be looked into and removed again.
    chmod(locked.c_str(), 0755);
}

}  // namespace
}  // namespace kv
