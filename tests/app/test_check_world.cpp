// kavelt --check-world NAME in new processes: a world a headless run saved passes, the same world
// damaged fails with a line per damage naming the region file, entry and chunk, progress shows
// for large worlds, and nothing on disk changes, not even the log.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/CommandLine.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
// These three bytes stand between two entries of a region file, not after the last one: n entries
// need n - 1 of them, so a whole region of 1000 entries has 999.
const std::string kSeparator = "\xEF\xBF\xBF";

// exitCode is -1 when the command did not end by an exit. The program runs under timeout, so one
// that hangs for 120 seconds gives 124 instead.
struct Outcome {
    int exitCode;
    std::string out, err;
};

// Binary mode keeps the bytes as they are, which the offsets computed below rely on. A file that
// cannot be opened gives an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream is closed at the end of the statement, so the bytes are in the file before
// the next process starts.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Every entry below folder (recursively): its bytes (files), its target (links) and its
// modification time in nanoseconds.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        // lstat describes the link itself; stat would give the time of the file it points to.
        struct stat st {};
        ::lstat(e.path().c_str(), &st);
        std::string what = std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + " ";
        // Links must be tested first: is_regular_file follows them, and the other order would read
        // the target's bytes instead of recording where the link points. A folder adds just its
        // time, which still changes when an entry in it is made or removed.
        if (e.is_symlink()) what += "-> " + fs::read_symlink(e.path()).string();
        else if (e.is_regular_file()) what += ReadFile(e.path());
        entries[e.path().string()] = what;
    }
    return entries;
}

// The process id and the test name keep tests that run at the same time apart. Worlds lie in
// dir/Worlds, beside the data folder, so one snapshot of dir covers both.
struct CheckWorldTest : testing::Test {
    std::string dir;
    void SetUp() override {
        dir = testing::TempDir() + "kavelt_check_" + std::to_string(getpid()) + "_" +
              testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    Outcome Kavelt(const std::string& args, const std::string& data = "data") {
        const std::string cmd = "timeout 120 '" + std::string(KAVELT_BIN_DIR) + "/kavelt' --data '" + dir + "/" + data +
                                "' " + args + " >'" + dir + "/out.txt' 2>'" + dir + "/err.txt'";
        const int status = std::system(cmd.c_str());
        Outcome r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(dir + "/out.txt"), ReadFile(dir + "/err.txt")};
        // Both output files lie directly in dir and must go before a test takes its next snapshot,
        // or they would show up as new entries. A snapshot leaves out the time of dir itself, so
        // making and removing them does not disturb the comparison.
        fs::remove(dir + "/out.txt");
        fs::remove(dir + "/err.txt");
        return r;
    }
    std::string World(const std::string& name) const { return dir + "/Worlds/" + name + "/"; }
};

// The region file a headless run filled most, and its entries.
std::vector<std::string> Entries(const std::string& bytes) {
    std::vector<std::string> entries;
    // The last piece is pushed before the return, so k separators give k + 1 entries. Two
    // separators in a row give an empty entry: a, separator, separator, b yields "a", "" and "b".
    for (std::size_t from = 0;;) {
        const std::size_t at = bytes.find(kSeparator, from);
        entries.push_back(bytes.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) return entries;
        from = at + kSeparator.size();
    }
}

TEST_F(CheckWorldTest, ASavedWorldPassesItsDamagedCopyFailsAndNothingChanges) {
    Outcome made = Kavelt("--headless --world W --at 0,40,0 --frames 60 --save-at-exit");
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const std::string world = World("W");
    ASSERT_TRUE(fs::exists(world + "0,0,0,.region"));

    auto before = Snapshot(dir);
    Outcome sound = Kavelt("--check-world W");
    EXPECT_EQ(sound.exitCode, 0) << sound.out << sound.err;
    EXPECT_NE(sound.out.find("World \"W\": "), std::string::npos) << sound.out;
    EXPECT_NE(sound.out.find(": no damage found\n"), std::string::npos) << sound.out;
    EXPECT_EQ(sound.out.find("damaged:"), std::string::npos) << sound.out;
    EXPECT_EQ(Snapshot(dir), before) << "the check changed a file (the log or the preferences too count)";

    // Cut region 0,0,0 short in its third non-empty entry; give region -1,0,0 an unknown block
    // id in the voxel after entry 0's first run.
    const std::string cutPath = world + "0,0,0,.region";
    std::vector<std::string> entries = Entries(ReadFile(cutPath));
    ASSERT_EQ(entries.size(), 1000u);
    // cutAt becomes the byte offset of the cut: the sizes of the entries passed plus 3 bytes of
    // separator for each. With sizes 10, 0, 8 and 6 the third non-empty entry is number 3, and
    // cutAt is 13 + 3 + 11 + 5 = 32, one byte before that entry ends.
    std::size_t cutAt = 0, seen = 0, cutEntry = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i].empty() && ++seen == 3) {
            cutEntry = i;
            cutAt += entries[i].size() - 1;  // loses its last id
            break;
        }
        cutAt += entries[i].size() + kSeparator.size();
    }
    // With fewer than three filled entries the loop would run through and cutAt would lie past the
    // end, so substr would cut nothing.
    ASSERT_EQ(seen, 3u);
    WriteFile(cutPath, ReadFile(cutPath).substr(0, cutAt));
    const std::string idPath = world + "-1,0,0,.region";
    entries = Entries(ReadFile(idPath));
    ASSERT_EQ(entries.size(), 1000u);
    ASSERT_FALSE(entries[0].empty());
    // Entry 0 is chunk (-1, 0, 0); its text becomes one run of 4096 voxels of id 300.
    entries[0] = "\xE1\x80\x80\xC4\xAC";
    std::string bytes;
    // The separator goes before each entry but the first, so the file still splits into 1000 and
    // the count of entries gives no second damage line.
    for (std::size_t i = 0; i < entries.size(); ++i) bytes += (i ? kSeparator : "") + entries[i];
    WriteFile(idPath, bytes);
    fs::create_symlink("/etc/passwd", world + "5,0,0,.region");

    before = Snapshot(dir);
    Outcome damaged = Kavelt("--check-world W");
    EXPECT_EQ(damaged.exitCode, 1) << damaged.out << damaged.err;
    // The line break put before the searched text makes it match at the start of a line. Entries
    // count from 0 and the cut one still counts as held: with cutEntry 7 the file holds 8 entries,
    // and the game keeps the 7 before entry 7.
    for (const std::string& line :
         {std::string("damaged: -1,0,0,.region: entry 0 (chunk -1,0,0): block id 300 at voxel 0 is not in the block table"),
          "damaged: 0,0,0,.region: holds " + std::to_string(cutEntry + 1) +
              " entries instead of 1000; it was cut short: the game keeps the " + std::to_string(cutEntry) +
              " entries before entry " + std::to_string(cutEntry),
          std::string("damaged: 5,0,0,.region: cannot be read: it is a link, and links are not followed")})
        EXPECT_NE(damaged.out.find("\n" + line), std::string::npos) << line << "\n" << damaged.out;
    EXPECT_NE(damaged.out.find(": 3 damaged (in 3 files)\n"), std::string::npos) << damaged.out;
    EXPECT_EQ(Snapshot(dir), before) << "the check changed a file";
    for (const auto& [path, what] : before) EXPECT_EQ(path.find(".damaged-"), std::string::npos) << path;
}

TEST_F(CheckWorldTest, ALargeWorldShowsProgressOnStderr) {
    const std::string world = World("big");
    fs::create_directories(world);
    fs::create_directories(dir + "/data");
    WriteFile(world + "seed", "77");
    // 999 separators and nothing else make a whole region of 1000 empty entries, hence the 0 saved
    // chunks and no damage expected below.
    std::string empty;
    for (int i = 1; i < 1000; ++i) empty += kSeparator;
    for (int x = 0; x < 250; ++x) WriteFile(world + std::to_string(x) + ",0,0,.region", empty);
    Outcome r = Kavelt("--check-world big");
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    // stderr is compared whole: a line per hundred files and one at the end, which 250 files reach
    // between two hundreds.
    EXPECT_EQ(r.err,
              "kavelt: --check-world: 100 of 250 region files checked\n"
              "kavelt: --check-world: 200 of 250 region files checked\n"
              "kavelt: --check-world: 250 of 250 region files checked\n");
    EXPECT_NE(r.out.find("World \"big\": 250 region files, 0 saved chunks, seed 77: no damage found"), std::string::npos)
        << r.out;
}

// A server that was handed a world has no data folder yet: the world beside it is checked and the
// data folder is not made.
TEST_F(CheckWorldTest, AWorldBesideADataFolderNotMadeYetIsFound) {
    fs::create_directories(World("handed"));
    WriteFile(World("handed") + "seed", "12");
    Outcome r = Kavelt("--check-world handed", "fresh-data");
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_FALSE(fs::exists(dir + "/fresh-data"));
}

TEST_F(CheckWorldTest, UnknownWorldsAndBadUsageExitTwo) {
    fs::create_directories(dir + "/data");
    // No world W is made in this test, so the last two cases also show that wrong usage is refused
    // before the world is looked for.
    const struct {
        const char* args;
        const char* err;
    } cases[] = {
        {"--check-world nowhere", "kavelt: --check-world: there is no world \"nowhere\" in "},
        {"--check-world", "kavelt: --check-world needs a world name\n"},
        {"--check-world ../data", "kavelt: --check-world: \"../data\" cannot be a world name"},
        {"--check-world W --headless", "kavelt: --check-world only reads a world; it takes no other option but --data\n"},
        {"--check-world W --world W", "kavelt: --check-world only reads a world; it takes no other option but --data\n"},
    };
    for (const auto& c : cases) {
        Outcome r = Kavelt(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args;
        // rfind at position 0 tests for a prefix; the first message goes on with a folder that
        // differs between runs.
        EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << c.args << "\n" << r.err;
        EXPECT_EQ(r.out, "") << c.args;
    }
}

TEST(CheckWorldCommandLine, TakesAWorldNameAndOnlyData) {
    ParseResult r = ParseCommandLine({"--data", "/d", "--check-world", "mine"});
    ASSERT_TRUE(r.options) << r.error;
    EXPECT_EQ(r.options->checkWorld, "mine");
    EXPECT_EQ(r.options->dataFolder, "/d");
    // The option that does not fit stands at index 2 of each list, which is what a failure prints.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--check-world", "W", "--server", "--password-file", "p"},
             {"--check-world", "W", "--frames", "3"},
             {"--check-world", "W", "--workers", "2"},
             {"--check-world", "W", "--report", "r.json"}})
        EXPECT_FALSE(ParseCommandLine(args).options) << args[2];
    const std::string help = UsageText();
    EXPECT_NE(help.find("\n  --check-world NAME "), std::string::npos) << help;
}

}  // namespace
}  // namespace kv
