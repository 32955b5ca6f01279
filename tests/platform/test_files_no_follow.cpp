// Reading without following links, what a path names, every entry of a folder, and writes with
// the permission bits asked for.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "tests/support/TempFolder.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// Reads the bits of the entry itself, not of a link's target. The failure value 0xFFFF has bits
// outside the mask 07777, so it can never equal a real mode.
unsigned ModeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode) & 07777 : 0xFFFF;
}

// Each test starts with one entry of every kind it asks about: a file, a folder, a pipe, and links
// to a file, to a folder and to nothing.
class FilesNoFollowTest : public ::testing::Test {
protected:
    FilesNoFollowTest() {
        // The unnamed stream closes at the end of the statement, so all 9 bytes are on disk before
        // a test reads them.
        std::ofstream(dir / "file") << "the bytes";
        ::chmod((dir / "file").c_str(), 0640);
        fs::create_directory(dir / "folder");
        fs::create_symlink(dir / "file", dir / "link");
        fs::create_symlink(dir / "nowhere", dir / "dangling");
        fs::create_symlink(dir / "folder", dir / "folder-link");
        ::mkfifo((dir / "pipe").c_str(), 0600);
    }
    test::TempFolder dir;
};

TEST_F(FilesNoFollowTest, OnlyARegularFileIsReadAndNoLinkIsFollowed) {
    const FileResult<Files::Content> file = Files::ReadRegularFile(dir / "file", 100);
    ASSERT_TRUE(file) << file.error;
    EXPECT_EQ(file.value->bytes, "the bytes");
    EXPECT_EQ(file.value->mode, 0640u);

    // The limits of 100 leave the kind of entry as the reason to refuse; the last row is a
    // readable file whose 9 bytes pass a limit of 8.
    const struct {
        const char* name;
        std::size_t limit;
        std::string reason;
    } refused[] = {
        {"link", 100, "it is a link, and links are not followed"},
        {"dangling", 100, "it is a link, and links are not followed"},
        {"folder-link", 100, "it is a link, and links are not followed"},
        {"folder", 100, "it is a folder"},
        {"pipe", 100, "it is a pipe, not a regular file"},  // opened without waiting for a writer
        {"missing", 100, "No such file or directory"},
        {"file", 8, "it holds 9 bytes, more than the 8 it may hold"},
    };
    for (const auto& r : refused) {
        const FileResult<Files::Content> read = Files::ReadRegularFile(dir / r.name, r.limit);
        EXPECT_FALSE(read) << r.name;
        EXPECT_EQ(read.error, "Cannot read " + (dir / r.name) + ": " + r.reason) << r.name;
    }
}

TEST_F(FilesNoFollowTest, TellsWhatAPathNamesWithoutFollowingALink) {
    using T = Files::EntryType;
    // Missing is an answer and not an error. A path that goes on below a regular file, such as
    // file/below, counts as missing too.
    const struct {
        const char* name;
        T type;
    } cases[] = {{"file", T::File}, {"folder", T::Folder}, {"link", T::Link}, {"dangling", T::Link},
                 {"folder-link", T::Link}, {"pipe", T::Other}, {"missing", T::Missing}, {"file/below", T::Missing}};
    for (const auto& c : cases) {
        const FileResult<T> type = Files::TypeOf(dir / c.name);
        ASSERT_TRUE(type) << c.name << ": " << type.error;
        EXPECT_EQ(*type.value, c.type) << c.name;
    }
    FileResult<std::vector<std::string>> names = Files::ListEntries(dir.Path());
    ASSERT_TRUE(names) << names.error;
    // A folder's entries come in no particular order, so they are sorted before comparing.
    std::sort(names.value->begin(), names.value->end());
    EXPECT_EQ(*names.value, (std::vector<std::string>{"dangling", "file", "folder", "folder-link", "link", "pipe"}));
    EXPECT_FALSE(Files::ListEntries(dir / "missing"));
}

TEST_F(FilesNoFollowTest, AWriteWithAModeGivesExactlyThatModeWhateverTheUmask) {
    // This mask takes away every group and other bit: 0644 would end up as 0600 if the write left
    // the mode to the umask.
    const mode_t old = ::umask(077);
    for (unsigned mode : {0600u, 0640u, 0644u, 0604u}) {
        // The name holds the mode in decimal, so 0640 is written to written-416. Each mode gets a
        // new file and none inherits bits from the last.
        const std::string path = dir / ("written-" + std::to_string(mode));
        ASSERT_TRUE(Files::WriteText(path, "copy", mode));
        EXPECT_EQ(ModeOf(path), mode);
        EXPECT_EQ(Files::ReadRegularFile(path, 10).value->bytes, "copy");
    }
    // Without a mode the umask still has its say.
    EXPECT_TRUE(Files::WriteText(dir / "plain", "x"));
    // Whatever group and other bits the default asks for, 077 strips them and leaves the owner's
    // read and write.
    EXPECT_EQ(ModeOf(dir / "plain"), 0600u);
    ::umask(old);
}

}  // namespace
}  // namespace kv
