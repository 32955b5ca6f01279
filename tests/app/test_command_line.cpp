/*
 * Checks what the command line accepts and the exact text it answers with when it refuses. Many
 * tests call ParseCommandLine directly and look at the filled options or at the error. Others
 * start the built program through the shell and check its exit code and stderr, where a refusal is
 * exit code 2 and the error line followed by a line break. Tests that need pipes, folders or large
 * files make them in a directory of their own under the temporary folder.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/CommandLine.h"
#include "app/InputScript.h"
#include "fuzz/OneLineError.h"
#include "tests/support/TempFolder.h"

namespace kv {
namespace {

// exitCode is -1 when the command did not end by an exit.
struct ProcessRun {
    int exitCode;
    std::string stderrText;
};

// Runs the built game binary with the given arguments.
ProcessRun RunKavelt(const std::string& args) {
    // ctest runs tests in parallel: each run gets its own file.
    static int runs = 0;
    // The process id keeps parallel processes apart and the counter keeps the calls within one
    // process apart; either alone could give two runs the same file.
    std::string errFile = testing::TempDir() + "kavelt_stderr_" + std::to_string(getpid()) + "_" +
                          std::to_string(++runs) + ".txt";
    // args reach the shell as they are, so a caller must put quotes around a value that holds a
    // blank. stdout is thrown away.
    std::string cmd = std::string(KAVELT_BIN_DIR) + "/kavelt " + args + " 2>" + errFile + " >/dev/null";
    int status = std::system(cmd.c_str());
    ProcessRun r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, {}};
    if (std::FILE* f = std::fopen(errFile.c_str(), "r")) {
        char buf[4096];
        // Keeps at most the first 4096 bytes. If the file cannot be opened, the text stays empty
        // and a comparison with an expected message fails.
        std::size_t n = std::fread(buf, 1, sizeof buf, f);
        r.stderrText.assign(buf, n);
        std::fclose(f);
    }
    std::remove(errFile.c_str());
    return r;
}

TEST(CommandLine, ParsesFlags) {
    ParseResult r = ParseCommandLine({"--headless", "--frames", "120", "--data", "/tmp/k", "--world", "demo",
                                      "--at", "0,40.5,-3", "--save-at-exit"});
    // options is empty after an error, so the assertion has to stop the test before the lines
    // below read through it. On failure it prints the parser's reason.
    ASSERT_TRUE(r.options) << r.error;
    EXPECT_TRUE(r.options->headless);
    EXPECT_EQ(r.options->frames, 120);
    EXPECT_EQ(r.options->dataFolder, "/tmp/k");
    EXPECT_EQ(r.options->world, "demo");
    // 0, 40.5 and -3 are exact as floats, so they can be compared with ==.
    EXPECT_EQ(r.options->at, (std::array<float, 3>{0, 40.5f, -3}));
    EXPECT_TRUE(r.options->saveAtExit);
    EXPECT_FALSE(r.options->workers);  // the pool keeps its size from the hardware
}

TEST(CommandLine, WorkersTakesAThreadCountFromNoneUp) {
    // Both ends of the range are accepted. 0 is a real count, not the same as leaving the flag
    // out, where workers stays empty.
    for (int n : {0, 1, 14, kMostWorkers}) {
        ParseResult r = ParseCommandLine({"--workers", std::to_string(n)});
        ASSERT_TRUE(r.options) << r.error;
        EXPECT_EQ(r.options->workers, n);
    }
}

TEST(CommandLine, BadFlagsAndValuesNameTheFlag) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // "12x" shows that a number must use up its whole argument, and "-3" that the word after a
    // flag is taken as its value even with a dash in front. The two --at lists have one coordinate
    // too few and one too many. "--at 1,2,3" and --save-at-exit are well formed and fail because
    // the mode they need is not given.
    for (const Case& c : std::vector<Case>{
             {{"--bogus"}, "kavelt: unknown option \"--bogus\" (see kavelt --help)"},
             {{"--frames"}, "kavelt: --frames needs a number of frames"},
             {{"--frames", "-3"}, "kavelt: --frames: \"-3\" is not a whole number of 0 or more"},
             {{"--frames", "12x"}, "kavelt: --frames: \"12x\" is not a whole number of 0 or more"},
             {{"--data"}, "kavelt: --data needs a folder"},
             {{"--headless", "--at", "1,2"}, "kavelt: --at: \"1,2\" is not a position X,Y,Z"},
             {{"--headless", "--at", "1,2,3,4"}, "kavelt: --at: \"1,2,3,4\" is not a position X,Y,Z"},
             {{"--at", "1,2,3"}, "kavelt: --at needs --headless or --view"},
             {{"--save-at-exit"}, "kavelt: --save-at-exit needs --headless"},
             {{"--world", "../escape"}, "kavelt: --world: \"../escape\" cannot be a world name: it contains / or \\"},
             {{"--world", ".."}, "kavelt: --world: \"..\" cannot be a world name: it is . or .."},
             {{"--workers"}, "kavelt: --workers needs a number of threads"},
             {{"--workers", "-1"}, "kavelt: --workers: \"-1\" is not a whole number from 0 to 256"},
             {{"--workers", "257"}, "kavelt: --workers: \"257\" is not a whole number from 0 to 256"},
             {{"--workers", "two"}, "kavelt: --workers: \"two\" is not a whole number from 0 to 256"},
         }) {
        ParseResult r = ParseCommandLine(c.args);
        EXPECT_FALSE(r.options);
        // The parser's error has no line break at its end; the program adds it, as the expected
        // stderr texts further down show.
        EXPECT_EQ(r.error, c.error);
    }
}

TEST(CommandLine, ParsesTheScriptReportLookAndClockFlags) {
    ParseResult r = ParseCommandLine({"--headless", "--input-script", "walk.txt", "--report", "out.json", "--look",
                                      "-30.5,15", "--real-time"});
    ASSERT_TRUE(r.options) << r.error;
    EXPECT_EQ(r.options->inputScript, "walk.txt");
    EXPECT_EQ(r.options->report, "out.json");
    EXPECT_EQ(r.options->look, (std::array<float, 2>{-30.5f, 15}));
    EXPECT_TRUE(r.options->realTime);
    // The game in a window takes a world, a script, a screenshot and a view too.
    r = ParseCommandLine({"--world", "mine", "--look", "90,-20", "--screenshot", "a.png", "--frames", "5",
                          "--input-script", "s.txt"});
    ASSERT_TRUE(r.options) << r.error;
    // With neither --headless nor --view both stay false, and that combination stands for the game
    // in a window.
    EXPECT_FALSE(r.options->headless);
    EXPECT_FALSE(r.options->view);
    // Values at the edge of the world are still in it.
    r = ParseCommandLine({"--headless", "--at", "1000000,-1000000,1e6", "--look", "360,-90"});
    ASSERT_TRUE(r.options) << r.error;
    // The limits themselves are accepted, for the position as for yaw 360 and pitch -90. A
    // coordinate may be written with an exponent: 1e6 and 1000000 give the same float.
    EXPECT_EQ(r.options->at, (std::array<float, 3>{1e6f, -1e6f, 1e6f}));
}

TEST(CommandLine, RefusesPositionsViewsAndNamesThatBreakTheWorld) {
    // These endings follow the quoted value and tell which rule refused it: "45" does not have the
    // form of a view, while "45,91" does and is then found out of range.
    const std::string outside = " lies outside the world (X, Y and Z finite, within +-1000000)";
    const std::string world = " cannot be a world name: it is empty or only white space";
    const std::string look = " needs a yaw from -360 to 360 and a pitch from -90 to 90";
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // nan and inf get the range message, not the one about the form, so they are read as numbers
    // first. nan compares false with both limits, so a plain test for "too small or too large"
    // would let it through. 1000001 is exact as a float, so one unit past the limit can still be
    // told from the limit.
    for (const Case& c : std::vector<Case>{
             {{"--headless", "--at", "nan,40,0"}, "kavelt: --at: \"nan,40,0\"" + outside},
             {{"--headless", "--at", "inf,40,0"}, "kavelt: --at: \"inf,40,0\"" + outside},
             {{"--view", "--at", "0,-inf,0"}, "kavelt: --at: \"0,-inf,0\"" + outside},
             {{"--headless", "--at", "2e7,40,2e7"}, "kavelt: --at: \"2e7,40,2e7\"" + outside},
             {{"--headless", "--at", "0,1000001,0"}, "kavelt: --at: \"0,1000001,0\"" + outside},
             {{"--world", ""}, "kavelt: --world: \"\"" + world},
             {{"--world", " "}, "kavelt: --world: \" \"" + world},
             {{"--world", " \t "}, "kavelt: --world: \" \\x09 \"" + world},
             {{"--look"}, "kavelt: --look needs a view YAW,PITCH"},
             {{"--look", "45"}, "kavelt: --look: \"45\" is not a view YAW,PITCH"},
             {{"--look", "45,10,3"}, "kavelt: --look: \"45,10,3\" is not a view YAW,PITCH"},
             {{"--look", "45,91"}, "kavelt: --look: \"45,91\"" + look},
             {{"--look", "nan,0"}, "kavelt: --look: \"nan,0\"" + look},
             {{"--look", "400,0"}, "kavelt: --look: \"400,0\"" + look},
             {{"--input-script"}, "kavelt: --input-script needs a file name"},
             {{"--input-script", ""}, "kavelt: --input-script needs a file name"},
             {{"--report", ""}, "kavelt: --report needs a file name"},
             {{"--real-time"}, "kavelt: --real-time needs --headless (a window always runs on the wall clock)"},
             {{"--headless", "--screenshot", "a.png", "--frames", "3"},
              "kavelt: --screenshot needs a window; it cannot be combined with --headless"},
         }) {
        ParseResult r = ParseCommandLine(c.args);
        EXPECT_FALSE(r.options) << c.error;
        EXPECT_EQ(r.error, c.error);
    }
}

// The reason given is the name's own, and what cannot be shown comes out as \xNN: an error line
// never carries a line break or a terminal's escape sequence that was typed.
TEST(CommandLine, AWorldNameThatIsRefusedSaysWhyAndShowsUnprintableBytesEscaped) {
    struct Case {
        std::string name, error;
    };
    // Begins with the quote that closes the echoed name.
    const std::string refused = "\" cannot be a world name: ";
    // The doubled backslashes in the expected texts stand for a visible backslash, x and two hex
    // digits in place of the raw byte. The csi literal is split in two because the 2 would
    // otherwise be read as one more hex digit of \x9b. Its bytes c2 9b are well-formed UTF-8, so
    // it is refused as a control character, while ff fe already fails as UTF-8.
    for (const Case& c : std::vector<Case>{
             {std::string(256, 'w'), "kavelt: --world: \"" + std::string(256, 'w') + refused + "it is longer than 255 bytes"},
             {"tab\there", "kavelt: --world: \"tab\\x09here" + refused + "it contains control characters"},
             {"red\x1b[31m\nline", "kavelt: --world: \"red\\x1b[31m\\x0aline" + refused + "it contains control characters"},
             {"csi\xc2\x9b" "2J", "kavelt: --world: \"csi\\xc2\\x9b2J" + refused + "it contains control characters"},
             {"\xff\xfe", "kavelt: --world: \"\\xff\\xfe" + refused + "it is not valid UTF-8"},
             {"a/b", "kavelt: --world: \"a/b" + refused + "it contains / or \\"},
         }) {
        const ParseResult r = ParseCommandLine({"--world", c.name});
        EXPECT_FALSE(r.options);
        EXPECT_EQ(r.error, c.error);
    }
    // Any typed value is echoed the same way.
    EXPECT_EQ(ParseCommandLine({"--frames", "1\n2"}).error, "kavelt: --frames: \"1\\x0a2\" is not a whole number of 0 or more");
    EXPECT_EQ(ParseCommandLine({"--bogus\x1b]0;x\x07"}).error,
              "kavelt: unknown option \"--bogus\\x1b]0;x\\x07\" (see kavelt --help)");
    // 255 bytes is the longest name taken, one less than the first case above.
    EXPECT_EQ(ParseCommandLine({"--world", std::string(255, 'w')}).options->world, std::string(255, 'w'));
    // Bytes outside ASCII are no reason to refuse a name: valid UTF-8 is kept as typed.
    EXPECT_EQ(ParseCommandLine({"--world", "d\xc3\xbcnya"}).options->world, "d\xc3\xbcnya");
}

// The report replaces what is at its path; only a regular file or a new path may be replaced.
TEST(CommandLine, AReportGoesOnlyToARegularFileOrANewPath) {
    const std::string dir = testing::TempDir() + "kavelt_report_paths_" + std::to_string(getpid());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir + "/folder");
    // An empty file is enough, since the rule is about the kind of node at the path and not its
    // content.
    std::FILE* f = std::fopen((dir + "/old.json").c_str(), "w");
    ASSERT_TRUE(f);
    std::fclose(f);
    // Opening a pipe for writing normally waits for a reader, so a check that simply opened the
    // path could hang here; the type has to be looked up instead.
    ASSERT_EQ(::mkfifo((dir + "/pipe").c_str(), 0600), 0);
    // Neither call gives --headless, so --report does not depend on it, and the refusals below
    // come from the path alone.
    EXPECT_TRUE(ParseCommandLine({"--report", dir + "/new.json"}).options);
    EXPECT_TRUE(ParseCommandLine({"--report", dir + "/old.json"}).options);
    const std::string tail = "; a report is written only to a regular file or a new path";
    struct Case {
        std::string path, error;
    };
    for (const Case& c : std::vector<Case>{
             {"/dev/null", "kavelt: --report: /dev/null: it is a character device, not a regular file" + tail},
             {dir + "/pipe", "kavelt: --report: " + dir + "/pipe: it is a pipe, not a regular file" + tail},
             {dir + "/folder", "kavelt: --report: " + dir + "/folder: it is a folder" + tail},
         }) {
        const ParseResult r = ParseCommandLine({"--headless", "--report", c.path});
        EXPECT_FALSE(r.options) << c.path;
        EXPECT_EQ(r.error, c.error);
    }
    // The program says so before it runs, and leaves the node as it is.
    const ProcessRun run = RunKavelt("--headless --frames 1 --report /dev/null");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.stderrText, "kavelt: --report: /dev/null: it is a character device, not a regular file" + tail + "\n");
    // Reads the type from disk after the run: a report moved over this path would have left a
    // regular file.
    EXPECT_EQ(std::filesystem::status("/dev/null").type(), std::filesystem::file_type::character);
    std::filesystem::remove_all(dir);
}

// The command-line fuzz target's property: an error is one line apart from the typed text it
// quotes. Marked where the typed arguments occur, not erased one after the other.
TEST(CommandLine, TheFuzzTargetsLineCheckCountsOnlyLineBreaksOutsideTypedText) {
    // typed lists the arguments as they were given. oneLine is the expected answer: true when the
    // error has no line break outside the places where one of them occurs.
    struct Case {
        std::string error;
        std::vector<std::string> typed;
        bool oneLine;
    };
    // The second and third cases quote the same typed text with a break in it; the third has
    // another break in the program's own words and must fail. In the fifth neither the empty text
    // nor "two" covers the break, so a typed text that occurs elsewhere does not excuse it.
    for (const Case& c : std::vector<Case>{
             // The erased longer argument `--data" (see` cut through the quoted "-\n--data".
             {"kavelt: unknown option \"-\n--data\" (see kavelt --help)", {"-\n--data", "--data\" (see"}, true},
             {"kavelt: --frames: \"a\nb\" is not a whole number", {"--frames", "a\nb"}, true},
             {"kavelt: --frames: \"a\nb\" is not\na whole number", {"--frames", "a\nb"}, false},
             {"kavelt: two\nlines", {}, false},
             {"kavelt: two\nlines", {"", "two"}, false},
             {"kavelt: one line", {"one"}, true},
         })
        EXPECT_EQ(fuzz::OneLineApartFromTyped(c.error, c.typed), c.oneLine) << c.error;
}

TEST(CommandLine, HelpListsEveryFlagOnce) {
    const std::string help = UsageText();
    for (const char* flag : {"--help", "--data DIR", "--headless", "--real-time", "--view", "--screenshot FILE",
                             "--frames N", "--world NAME", "--at X,Y,Z", "--look YAW,PITCH", "--input-script FILE",
                             "--report FILE", "--save-at-exit", "--workers N"}) {
        // An entry starts on a new line after two blanks, and a blank ends it, so a flag mentioned
        // inside another entry's text is not counted.
        const std::string line = std::string("\n  ") + flag + " ";
        const std::size_t at = help.find(line);
        EXPECT_NE(at, std::string::npos) << flag;
        // Searching from at + 1 skips the hit just found. If there was none, npos + 1 wraps to 0,
        // this search finds nothing either, and the check above alone reports the flag.
        EXPECT_EQ(help.find(line, at + 1), std::string::npos) << flag;
    }
    // Every flag the help lists is one the parser takes.
    for (const char* flag : {"--help", "--headless", "--real-time", "--view", "--save-at-exit"}) {
        std::vector<std::string> args{flag};
        // These two are refused without --headless, so it is added to test the flag itself.
        if (std::string(flag) == "--real-time" || std::string(flag) == "--save-at-exit") args.push_back("--headless");
        EXPECT_TRUE(ParseCommandLine(args).options) << flag;
    }
}

TEST(CommandLine, BinaryExitsWithTwoAndOneLineOnBadInput) {
    ProcessRun r = RunKavelt("--frames nope");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.stderrText, "kavelt: --frames: \"nope\" is not a whole number of 0 or more\n");
    // Asking for help is a success, unlike the refusals around it.
    EXPECT_EQ(RunKavelt("--help").exitCode, 0);
    r = RunKavelt("--headless --at nan,40,0");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.stderrText, "kavelt: --at: \"nan,40,0\" lies outside the world (X, Y and Z finite, within +-1000000)\n");
    // The single quotes carry the blank through the shell as one argument; without them --world
    // would have no value and fail for another reason.
    EXPECT_EQ(RunKavelt("--world ' '").exitCode, 2);
}

// A script is read whole before the run: only a regular file of a script's size. /dev/zero used to
// grow the process by 1.2 GB a second, and a pipe without a writer to hold it for ever.
TEST(CommandLine, AnInputScriptIsReadOnlyFromARegularFileOfAScriptsSize) {
    const std::string dir = testing::TempDir() + "kavelt_script_paths_" + std::to_string(getpid());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ASSERT_EQ(::mkfifo((dir + "/pipe").c_str(), 0600), 0);
    const std::string big = dir + "/big.txt";
    // The file is made first because resize_file needs one that exists. One byte over the limit is
    // the smallest size that must be refused, and growing an empty file this way need not write
    // its bytes.
    std::FILE* f = std::fopen(big.c_str(), "w");
    ASSERT_TRUE(f);
    std::fclose(f);
    std::filesystem::resize_file(big, kLargestInputScript + 1);  // sparse
    const std::string head = "kavelt: --input-script: Cannot read ";
    struct Case {
        std::string path, error;
    };
    // The texts end with a line break because they are compared with the whole stderr of a
    // process, so a refusal must print this line and nothing more.
    for (const Case& c : std::vector<Case>{
             {"/dev/zero", head + "/dev/zero: it is a character device, not a regular file\n"},
             {dir + "/pipe", head + dir + "/pipe: it is a pipe, not a regular file\n"},
             {big, head + big + ": it holds " + std::to_string(kLargestInputScript + 1) + " bytes, more than the " +
                       std::to_string(kLargestInputScript) + " it may hold\n"},
         }) {
        // --data points into the test's folder, so a run that got further than the refusal would
        // leave its files there and be cleaned up below.
        const ProcessRun r = RunKavelt("--headless --frames 1 --input-script '" + c.path + "' --data '" + dir + "/data'");
        EXPECT_EQ(r.exitCode, 2) << c.path;
        EXPECT_EQ(r.stderrText, c.error);
    }
    std::filesystem::remove_all(dir);
}

TEST(CommandLine, HeadlessRunQuitsCleanlyAndLeavesALogFile) {
    // A folder of its own: the worlds go beside the data folder, and other runs share /tmp.
    const test::TempFolder dir;
    const std::string data = dir / "data";
    // The frame count makes the run end by itself; RunKavelt waits until it does. The path is
    // passed without quotes, so it must hold no blank.
    ProcessRun r = RunKavelt("--headless --frames 120 --data " + data);
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_TRUE(std::filesystem::exists(data + "/kavelt.log"));
}

TEST(CommandLine, WindowSizeAndFullScreen) {
    ParseResult r = ParseCommandLine({"--window", "1024x600", "--fullscreen", "--world", "w"});
    ASSERT_TRUE(r.options) << r.error;
    // windowSize is itself optional, so it is tested before it is read.
    ASSERT_TRUE(r.options->windowSize);
    EXPECT_EQ(*r.options->windowSize, (std::array<int, 2>{1024, 600}));
    EXPECT_TRUE(r.options->fullscreen);
    r = ParseCommandLine({"--view"});
    ASSERT_TRUE(r.options);
    // Without --window the size stays empty instead of taking a default, which lets a caller tell
    // "not given" from a chosen size.
    EXPECT_FALSE(r.options->windowSize);
    EXPECT_FALSE(r.options->fullscreen);
    const std::string windowless =
        "kavelt: --window and --fullscreen need a window; they cannot be combined with --headless, --server or --bots";
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // "0x720" is a width of 0 and a height of 720, not a hex number, and is refused because each
    // side starts at 1. In the last two cases --headless comes after the window flag, so the
    // conflict can be known only once the later arguments are read.
    for (const Case& c : std::vector<Case>{
             {{"--window"}, "kavelt: --window needs a size WIDTHxHEIGHT"},
             {{"--window", "big"}, "kavelt: --window: \"big\" is not a size WIDTHxHEIGHT (each from 1 to 16384)"},
             {{"--window", "0x720"}, "kavelt: --window: \"0x720\" is not a size WIDTHxHEIGHT (each from 1 to 16384)"},
             {{"--window", "1280x720", "--headless"}, windowless},
             {{"--fullscreen", "--headless"}, windowless},
         }) {
        r = ParseCommandLine(c.args);
        EXPECT_FALSE(r.options) << c.args[0];
        EXPECT_EQ(r.error, c.error);
    }
    const std::string help = UsageText();
    // The help calls the value WxH where the error messages write WIDTHxHEIGHT; a change to either
    // has to keep its own text.
    EXPECT_NE(help.find("\n  --window WxH "), std::string::npos);
    EXPECT_NE(help.find("\n  --fullscreen "), std::string::npos);
}

}  // namespace
}  // namespace kv
