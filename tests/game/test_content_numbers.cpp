// Whole numbers in the content files must fit the int they are read into: larger ones used to
// wrap round (2^32 + 16 read as 16, 2^32 as block id 0).
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/EngineSettings.h"
#include "game/ContentFiles.h"

namespace kv {
namespace {

// Feeds the loaders numbers that do not fit an int or even a double, through small files made by
// WriteTemp. A refused number must come back as an error that names the field or the file, and a
// refused setting must leave the old value in place. The two ends of the int range are also tried,
// and those must load.
std::string WriteTemp(const std::string& name, const std::string& text) {
    std::string path = testing::TempDir() + name;
    std::ofstream(path) << text;
    return path;
}

TEST(ContentNumbers, SettingsOutsideTheIntRangeAreRefusedNotWrapped) {
    // Cut to 32 bits, the first two would both read as 16 and the last as -1. The third is one
    // more than the largest int.
    for (const char* value : {"4294967312", "-4294967280", "2147483648", "18446744073709551615"}) {
        EngineSettings s;
        // None of the values below wraps to 5, so finding 5 afterwards shows that nothing was
        // written.
        s.lChunkSideLength = 5;
        const auto err = LoadEngineSettings(WriteTemp("engine-wrap.json", std::string("{\"chunkSideLength\": ") + value + "}"), s);
        ASSERT_TRUE(err) << value;
        EXPECT_NE(err->text.find("chunkSideLength"), std::string::npos) << err->text;
        EXPECT_EQ(s.lChunkSideLength, 5) << value;
    }
    EngineSettings s;
    // Both limits are themselves valid, so a range check that is off by one at either end fails
    // here.
    EXPECT_FALSE(LoadEngineSettings(WriteTemp("engine-edge.json", "{\"chunkSideLength\": 2147483647, \"heightRange\": -2147483648}"), s));
    EXPECT_EQ(s.lChunkSideLength, 2147483647);
    EXPECT_EQ(s.lHeightRange, -2147483648);
}

// The JSON reader throws a range error of its own for these; it used to end the game.
TEST(ContentNumbers, NumbersBeyondADoubleAreAFaultNamingTheFileNotACrash) {
    EngineSettings s;
    // The largest double is about 1.8e308, so 1e400 cannot be held at all. Only the path is looked
    // for in the message, not the field.
    const std::string settings = WriteTemp("engine-huge.json", "{\"textureUnit\": 1e400}");
    const auto err = LoadEngineSettings(settings, s);
    ASSERT_TRUE(err);
    EXPECT_NE(err->text.find(settings), std::string::npos) << err->text;
    BlockContent content;
    const std::string blocks = WriteTemp("blocks-huge.json", "{\"atlas\": {\"columns\": -1E999}}");
    const auto blockErr = LoadBlockContent(blocks, content);
    ASSERT_TRUE(blockErr);
    EXPECT_NE(blockErr->text.find(blocks), std::string::npos) << blockErr->text;
}

TEST(ContentNumbers, BlockTableNumbersOutsideTheIntRangeAreRefused) {
    // The text stops after a comma with the outer brace still open; the cases that use it add the
    // blocks and close it.
    const std::string atlas = "{\"atlas\": {\"columns\": 1, \"rows\": 1, \"tiles\": [{\"name\": \"a\", \"at\": [0, 0]}]}, ";
    const struct {
        // The text the error must contain, here the name of the faulty field. The numbers are 2^32
        // or 2^32 + 1, which would wrap to 0 or 1 and pass for ordinary values.
        const char* what;
        std::string text;
    } cases[] = {
        {"id", atlas + "\"blocks\": [{\"id\": 4294967296}]}"},
        {"material", atlas + "\"blocks\": [{\"id\": 0, \"material\": 4294967296}]}"},
        {"at", "{\"atlas\": {\"columns\": 1, \"rows\": 1, \"tiles\": [{\"name\": \"a\", \"at\": [4294967296, 0]}]}, "
               "\"blocks\": [{\"id\": 0}]}"},
        {"columns", "{\"atlas\": {\"columns\": 4294967297, \"rows\": 1, \"tiles\": []}, \"blocks\": [{\"id\": 0}]}"},
    };
    for (const auto& c : cases) {
        BlockContent content;
        const auto err = LoadBlockContent(WriteTemp("blocks-wrap.json", c.text), content);
        ASSERT_TRUE(err) << c.what;
        EXPECT_NE(err->text.find(c.what), std::string::npos) << err->text;
    }
}

}  // namespace
}  // namespace kv
