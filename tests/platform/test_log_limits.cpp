// The log under floods: alike lines are written once per interval and then summed up in one
// line with their count, and the log file is rotated by size, keeping a few older files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Log.h"
#include "platform/LogRepeats.h"
#include "tests/support/TempFolder.h"

using namespace kv;

namespace {

std::vector<std::string> Texts(const LogCapture& log) {
    std::vector<std::string> out;
    for (const LogEntry& e : log.Entries()) out.push_back(e.text);
    return out;
}

}  // namespace

TEST(LogRepeats, TheFirstLineOfAnIntervalIsWrittenAndTheRestAreCountedInOneLine) {
    LogCapture log;
    LogRepeats repeats(10);
    for (int i = 0; i < 500; ++i) repeats.Write(LogLevel::Info, "from A", "line " + std::to_string(i), 100 + i * 0.01);
    EXPECT_EQ(Texts(log), std::vector<std::string>{"line 0"});
    repeats.Flush(109.9);  // the interval is not over yet
    EXPECT_EQ(log.Entries().size(), 1u);
    repeats.Flush(110);
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[1].text, "from A: 499 more in the last 10 s; the last: line 499");
    // A flood that goes on gives one count an interval, and no line of its own.
    for (int i = 0; i < 50; ++i) repeats.Write(LogLevel::Info, "from A", "again " + std::to_string(i), 111 + i * 0.1);
    repeats.Flush(120);
    ASSERT_EQ(log.Entries().size(), 3u);
    EXPECT_EQ(log.Entries()[2].text, "from A: 50 more in the last 10 s; the last: again 49");
    // Once the key has been quiet for an interval it is forgotten, and its next line is written.
    repeats.Flush(130);
    EXPECT_EQ(repeats.Keys(), 0u);
    repeats.Write(LogLevel::Info, "from A", "back", 131);
    EXPECT_EQ(log.Entries().back().text, "back");
}

TEST(LogRepeats, KeysAreCountedApartAndTheCountKeepsTheWorstLevel) {
    LogCapture log;
    LogRepeats repeats(10);
    repeats.Write(LogLevel::Info, "A", "a1", 0);
    repeats.Write(LogLevel::Info, "B", "b1", 0);
    repeats.Write(LogLevel::Warning, "A", "a2", 1);
    repeats.Write(LogLevel::Info, "A", "a3", 2);
    EXPECT_EQ(Texts(log), (std::vector<std::string>{"a1", "b1"}));
    repeats.Flush(10);
    ASSERT_EQ(log.Entries().size(), 3u);  // B counted nothing: no line for it
    EXPECT_EQ(log.Entries()[2].text, "A: 2 more in the last 10 s; the last: a3");
    EXPECT_EQ(log.Entries()[2].level, LogLevel::Warning);
}

TEST(LogRepeats, LineAfterTheIntervalWritesTheCountThenItself) {
    LogCapture log;
    LogRepeats repeats(10);
    repeats.Write(LogLevel::Info, "A", "a1", 0);
    repeats.Write(LogLevel::Info, "A", "a2", 5);
    repeats.Write(LogLevel::Info, "A", "a3", 12);  // no Flush in between
    EXPECT_EQ(Texts(log), (std::vector<std::string>{"a1", "A: 1 more in the last 10 s; the last: a2", "a3"}));
}

TEST(LogRepeats, ManySourcesShareOneCountPastTheKeyLimit) {
    LogCapture log;
    LogRepeats repeats(10, 4);
    for (int i = 0; i < 100; ++i) repeats.Write(LogLevel::Info, "source " + std::to_string(i), "line " + std::to_string(i), 0);
    EXPECT_EQ(log.Entries().size(), 4u);
    EXPECT_EQ(repeats.Keys(), 5u);
    repeats.FlushAll();
    ASSERT_EQ(log.Entries().size(), 5u);
    EXPECT_EQ(log.Entries()[4].text, std::string(kLogRepeatsOverflowKey) + ": 96 more in the last 10 s; the last: line 99");
    EXPECT_EQ(repeats.Keys(), 0u);
}

namespace {

struct LogFileTest : testing::Test {
    test::TempFolder dir;
    void TearDown() override {
        Log::CloseFile();
        Log::SetFileRotation(Log::kDefaultFileBytes, Log::kDefaultKeptFiles);
        Log::SetEchoToStderr(true);
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

}  // namespace

TEST_F(LogFileTest, TheFileIsRotatedBySizeAndOnlyAFewOldFilesAreKept) {
    Log::SetEchoToStderr(false);
    Log::SetFileRotation(1000, 2);
    const std::string path = dir / "kavelt.log";
    ASSERT_TRUE(Log::OpenFile(path));
    for (int i = 0; i < 200; ++i) Log::Info("line " + std::to_string(1000 + i));  // about 40 bytes each
    Log::CloseFile();
    namespace fs = std::filesystem;
    ASSERT_TRUE(fs::exists(path));
    ASSERT_TRUE(fs::exists(path + ".1"));
    ASSERT_TRUE(fs::exists(path + ".2"));
    EXPECT_FALSE(fs::exists(path + ".3"));
    for (const std::string& p : {path, path + ".1", path + ".2"}) EXPECT_LT(fs::file_size(p), 1000u + 64) << p;
    // Newest in the file itself, older ones further down the numbers, nothing lost in between.
    const std::string now = Read(path), one = Read(path + ".1"), two = Read(path + ".2");
    EXPECT_NE(now.find("line 1199"), std::string::npos);
    const auto first = [](const std::string& text) { return std::stoi(text.substr(text.find("line ") + 5, 4)); };
    const auto last = [](const std::string& text) { return std::stoi(text.substr(text.rfind("line ") + 5, 4)); };
    EXPECT_EQ(last(two) + 1, first(one));
    EXPECT_EQ(last(one) + 1, first(now));
}

TEST_F(LogFileTest, AFullFileFromAnEarlierRunIsRotatedWhenOpened) {
    Log::SetEchoToStderr(false);
    Log::SetFileRotation(1000, 3);
    const std::string path = dir / "kavelt.log";
    std::ofstream(path) << std::string(1500, 'x') << "\n";
    ASSERT_TRUE(Log::OpenFile(path));
    Log::Info("fresh");
    Log::CloseFile();
    EXPECT_EQ(std::filesystem::file_size(path + ".1"), 1501u);
    EXPECT_NE(Read(path).find("[info] fresh"), std::string::npos);
    EXPECT_EQ(Read(path).find('x'), std::string::npos);
}
