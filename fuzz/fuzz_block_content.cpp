// The block table loader: what it accepts keeps the table's rules (blocks listed by id from 0,
// textures naming atlas tiles, tiles inside the atlas with unique names), and written back as
// JSON it loads again to the very same content; what it refuses is named by file.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "fuzz/FuzzInput.h"
#include "game/ContentFiles.h"
#include "platform/Log.h"

namespace {

using kv::fuzz::Check;
using nlohmann::json;

// Written puts these words into the JSON that is loaded a second time, so they have to be the
// spellings the loader reads. A new enumerator without a case here would be written as "?".
const char* Name(kv::Transparency t) {
    switch (t) {
        case kv::Transparency::solid: return "solid";
        case kv::Transparency::semiTransparent: return "semiTransparent";
        case kv::Transparency::transparent: return "transparent";
    }
    return "?";
}
const char* Name(kv::ColliderType c) {
    switch (c) {
        case kv::ColliderType::cube: return "cube";
        case kv::ColliderType::mesh: return "mesh";
        case kv::ColliderType::none: return "none";
    }
    return "?";
}
const char* Name(kv::MeshRotation r) {
    switch (r) {
        case kv::MeshRotation::none: return "none";
        case kv::MeshRotation::back: return "back";
        case kv::MeshRotation::left: return "left";
        case kv::MeshRotation::right: return "right";
    }
    return "?";
}

// Has to write every field that Same compares; one left out would come back as the loader's
// default and fail the comparison for any block that had set it.
json Written(const kv::BlockContent& c) {
    json tiles = json::array();
    for (const kv::AtlasTile& t : c.tiles) tiles.push_back({{"name", t.name}, {"at", {t.at.x, t.at.y}}});
    json blocks = json::array();
    for (const kv::BlockEntry& b : c.blocks) {
        json e = {{"id", b.id}, {"name", b.name}, {"textures", b.textures}, {"customSides", b.customSides},
                  {"transparency", Name(b.transparency)}, {"collider", Name(b.collider)}, {"material", b.material},
                  {"mesh", b.mesh}, {"rotation", Name(b.rotation)}};
        // The key is left out when there are no events, so the second load also covers blocks
        // without it, and Same then expects an empty list back.
        if (!b.events.empty()) e["events"] = b.events;
        blocks.push_back(e);
    }
    return {{"atlas", {{"columns", c.atlasColumns}, {"rows", c.atlasRows}, {"tiles", tiles}}}, {"blocks", blocks}};
}

// The counts are compared first because the loops below index both tables by the size of the
// first.
bool Same(const kv::BlockContent& a, const kv::BlockContent& b) {
    if (a.atlasColumns != b.atlasColumns || a.atlasRows != b.atlasRows || a.tiles.size() != b.tiles.size() ||
        a.blocks.size() != b.blocks.size())
        return false;
    for (std::size_t i = 0; i < a.tiles.size(); ++i)
        if (a.tiles[i].name != b.tiles[i].name || a.tiles[i].at != b.tiles[i].at) return false;
    for (std::size_t i = 0; i < a.blocks.size(); ++i) {
        const kv::BlockEntry &x = a.blocks[i], &y = b.blocks[i];
        if (x.id != y.id || x.name != y.name || x.textures != y.textures || x.customSides != y.customSides ||
            x.transparency != y.transparency || x.collider != y.collider || x.material != y.material ||
            x.mesh != y.mesh || x.rotation != y.rotation || x.events != y.events)
            return false;
    }
    return true;
}

}  // namespace

// Both a refused file and an accepted one end in 0; a broken property does not return at all,
// since Check aborts the process.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The initializer of a static runs once, so the log is silenced on the first input and stays
    // so for the rest of the run.
    static const bool quiet = (kv::Log::SetEchoToStderr(false), true);
    (void)quiet;
    const std::string path = kv::fuzz::ScratchFile({reinterpret_cast<const char*>(data), size}, "blocks.json");
    kv::BlockContent content;
    const std::optional<kv::ContentError> error = kv::LoadBlockContent(path, content);
    if (error) {
        Check(error->text.find(path) != std::string::npos, "the error does not name the file");
        return 0;
    }
    Check(!content.blocks.empty(), "an empty block table was accepted");
    std::set<std::string> names;
    for (const kv::AtlasTile& t : content.tiles) {
        // The second member of insert's result is false when the name was already there. The set
        // also serves the texture check below, so this loop has to finish first.
        Check(names.insert(t.name).second, "two tiles share a name");
        Check(t.at.x >= 0 && t.at.y >= 0 && t.at.x < content.atlasColumns && t.at.y < content.atlasRows,
              "a tile outside the atlas");
    }
    for (std::size_t i = 0; i < content.blocks.size(); ++i) {
        // The position is the id: the third block in the table has to carry id 2.
        Check(content.blocks[i].id == static_cast<int>(i), "a block out of its place");
        for (const std::string& t : content.blocks[i].textures) Check(names.contains(t), "a texture that is no tile");
    }

    // A second file name keeps the input file as it was, so both are on disk when a later check
    // stops the run.
    const std::string again = kv::fuzz::ScratchFile(Written(content).dump(), "blocks-again.json");
    kv::BlockContent reloaded;
    const std::optional<kv::ContentError> second = kv::LoadBlockContent(again, reloaded);
    // The message is built before Check is entered, so the condition is needed to keep
    // second->text from being read when there is no error.
    Check(!second, second ? "written back, it is refused: " + second->text : "");
    Check(Same(content, reloaded), "written back, it loads as other content");
    return 0;
}
