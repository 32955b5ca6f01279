// Paths that are not regular files: whole-file reads refuse devices, pipes, sockets and folders
// unread (and never wait on a pipe), writes never replace a device, pipe or socket, and the check
// for report paths says what is there.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/Files.h"
#include "tests/support/TempFolder.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

bool Has(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

class SpecialFilesTest : public ::testing::Test {
protected:
    // An empty path fails here, before the test body can make nodes under it.
    void SetUp() override { ASSERT_FALSE(dir_.Path().empty()); }

    // Reports trouble with EXPECT because the fatal ASSERT macros need a function that returns
    // void.
    std::string Fifo(const std::string& name) {
        const std::string path = dir_ / name;
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0) << std::strerror(errno);
        return path;
    }
    // A listening socket's node; closed again, the node stays.
    std::string Socket(const std::string& name) {
        const std::string path = dir_ / name;
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // One byte less than the array, which was zeroed above, so the path stays terminated even
        // if it is long enough to be cut.
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        // It is bind that makes the node in the file system; no one has to listen or connect for
        // it to exist.
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << std::strerror(errno);
        ::close(fd);
        return path;
    }

    test::TempFolder dir_;
};

TEST_F(SpecialFilesTest, ReadsRefuseWhatIsNotARegularFileAndSayWhatItIs) {
    ASSERT_TRUE(Files::CreateFolders(dir_ / "folder"));
    const std::string fifo = Fifo("pipe");
    const std::string sock = Socket("socket");
    // Unlike ReadRegularFile, ReadText follows links, so the refusal has to name the device behind
    // this one.
    ASSERT_EQ(::symlink("/dev/zero", (dir_ / "zero-link").c_str()), 0);
    struct Case {
        std::string path, says;
    };
    // /dev/zero never ends and /dev/null ends at once. Reading the first without a limit would not
    // finish, and the second would pass for an empty file, so both must be refused by kind.
    const Case cases[] = {
        {"/dev/zero", "it is a character device, not a regular file"},
        {"/dev/null", "it is a character device, not a regular file"},
        {dir_ / "zero-link", "it is a character device, not a regular file"},
        {sock, "it is a socket, not a regular file"},
        {dir_ / "folder", "it is a folder"},
    };
    for (const Case& c : cases)
        for (std::size_t limit : {std::size_t{1} << 20, SIZE_MAX}) {
            // SIZE_MAX marks the call without a limit argument; the other round passes a limit of
            // 1 MiB.
            const FileResult<std::string> r =
                limit == SIZE_MAX ? Files::ReadText(c.path) : Files::ReadText(c.path, limit);
            EXPECT_FALSE(r.ok()) << c.path;
            EXPECT_TRUE(Has(r.error, c.path) && Has(r.error, c.says)) << r.error;
        }

    // A pipe without a writer: an open for reading would wait for one. Should a read wait, a
    // writer comes after 5 s and it sees an empty file instead of the refusal.
    std::atomic<bool> done{false};
    // Waits up to 5 s for the read to finish by itself, then opens the pipe for writing again and
    // again until done is set, so that a blocked read cannot hang the test.
    std::thread rescuer([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        while (!done) {
            // Without O_NONBLOCK this open would itself wait for a reader. With it the open fails
            // at once when there is none, and the loop can look at done again.
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            // Closing without writing gives a waiting reader the end of the file.
            if (fd >= 0) ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const auto started = std::chrono::steady_clock::now();
    const FileResult<std::string> r = Files::ReadText(fifo, 1024);
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Must come before join: the thread's second loop ends on this flag alone.
    done = true;
    rescuer.join();
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(Has(r.error, fifo) && Has(r.error, "it is a pipe, not a regular file")) << r.error;
    // Below the rescuer's 5 s, so a read that had to be rescued fails here as well.
    EXPECT_LT(waited, 4.0);
}

TEST_F(SpecialFilesTest, ARegularFileIsReadWithinItsBoundAndALinkToOneIsFollowed) {
    std::ofstream(dir_ / "script") << "at 1 quit\n";
    ASSERT_EQ(::symlink((dir_ / "script").c_str(), (dir_ / "script-link").c_str()), 0);
    // The text is exactly 10 bytes, newline included: a limit equal to the size is enough, while 9
    // is refused rather than giving a shortened text.
    EXPECT_EQ(Files::ReadText(dir_ / "script", 10).value, "at 1 quit\n");
    EXPECT_EQ(Files::ReadText(dir_ / "script-link", 10).value, "at 1 quit\n");
    EXPECT_FALSE(Files::ReadText(dir_ / "script", 9).ok());
}

TEST_F(SpecialFilesTest, WritesNeverReplaceADevicePipeOrSocket) {
    // Each node is paired with the type it must still have after the refused write.
    std::vector<std::pair<std::string, fs::file_type>> nodes = {{Fifo("pipe"), fs::file_type::fifo},
                                                                {Socket("socket"), fs::file_type::socket}};
    // Root can make a device node of its own (the numbers of /dev/null) to try the real thing on.
    const std::string device = dir_ / "device";
    // Without the right to make devices mknod fails, and the test goes on with the pipe and the
    // socket.
    if (::mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0) nodes.emplace_back(device, fs::file_type::character);
    for (const auto& [path, type] : nodes) {
        const FileStatus st = Files::WriteText(path, "report");
        EXPECT_FALSE(st.ok()) << path;
        EXPECT_TRUE(Has(st.error, path) && Has(st.error, "not a regular file") && Has(st.error, "left as it is"))
            << st.error;
        // symlink_status looks at the entry itself, so a regular file or a link put in the node's
        // place would show.
        EXPECT_EQ(fs::symlink_status(path).type(), type) << path << " was replaced";
    }
    // Nothing was left behind either: no temporary files.
    for (const fs::directory_entry& e : fs::directory_iterator(dir_.Path()))
        EXPECT_FALSE(Files::IsTemporaryName(e.path().filename().string())) << e.path();
}

TEST_F(SpecialFilesTest, AReportPathMustBeARegularFileOrNew) {
    std::ofstream(dir_ / "old.json") << "{}";
    ASSERT_TRUE(Files::CreateFolders(dir_ / "folder"));
    ASSERT_EQ(::symlink((dir_ / "old.json").c_str(), (dir_ / "link.json").c_str()), 0);
    // Nothing is there yet, which is fine for a path about to be written.
    EXPECT_TRUE(Files::CheckRegularOrMissing(dir_ / "new.json"));
    EXPECT_TRUE(Files::CheckRegularOrMissing(dir_ / "old.json"));
    struct Case {
        std::string path, says;
    };
    // The link is refused although it leads to a regular file: this check judges the entry itself,
    // whereas ReadText follows links.
    const Case refused[] = {
        {"/dev/null", "/dev/null: it is a character device, not a regular file"},
        {Fifo("pipe"), "it is a pipe, not a regular file"},
        {dir_ / "folder", "it is a folder"},
        {dir_ / "link.json", "it is a link, not a regular file"},
    };
    for (const Case& c : refused) {
        const FileStatus st = Files::CheckRegularOrMissing(c.path);
        EXPECT_FALSE(st.ok()) << c.path;
        EXPECT_TRUE(Has(st.error, c.path) && Has(st.error, c.says)) << st.error;
    }
}

}  // namespace
}  // namespace kv
