/*
 * Finds the assets folder and turns two kinds of JSON file, engine settings and block content,
 * into program data, then builds one template object per block. Both loaders go through the same
 * parse step and report trouble as a returned error naming the file, the entry and the field, with
 * an empty optional meaning success. For blocks the atlas is read first, because the block entries
 * are checked against its tile names. The filled block content is then handed to the template
 * builder, which does no checking of its own and relies on a load that returned no error.
 */
#include "game/ContentFiles.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <variant>

#include <nlohmann/json.hpp>

#include "core/EngineSettings.h"
#include "game/BlockMeshes.h"
#include "interaction/DefaultVoxelEvents.h"
#include "core/Voxel.h"
#include "platform/Files.h"
#include "platform/Runtime.h"

#ifndef KAVELT_ASSETS_DIR
#define KAVELT_ASSETS_DIR "assets"
#endif
#ifndef KAVELT_INSTALLED_ASSETS
// Taken relative to the folder of the executable, not to the working directory.
#define KAVELT_INSTALLED_ASSETS "../share/kavelt/assets"
#endif

namespace kv {

using nlohmann::json;

// Tries three places in order: the environment variable, the installed folder beside the program,
// then the compiled-in path. Only the installed folder is tested for existence, so a wrong path in
// the variable is returned as it is and shows up later, when a file is read from it.
std::string AssetsFolder() {
    const char* env = std::getenv("KAVELT_ASSETS");
    // A variable that is set but empty counts as not set.
    if (env && *env) return env;
    // An installed game keeps its assets at a fixed place beside the program, wherever it was
    // installed; a program in the build tree has none there and reads the source tree's.
    if (const std::string exe = Files::ExecutableFolder(); !exe.empty()) {
        const std::string installed = exe + "/" + KAVELT_INSTALLED_ASSETS;
        // Normalising folds the ".." away without touching the disk: a program in /usr/bin gives
        // /usr/share/kavelt/assets with the default setting.
        if (Files::IsFolder(installed)) return std::filesystem::path(installed).lexically_normal().string();
    }
    return KAVELT_ASSETS_DIR;
}

namespace {

// Carries the file path so that the readers below can word their errors alike.
struct Reader {
    std::string file;

    // Joins the parts that are not empty, for example: blocks.json: block 3 ("door"): field "id":
    // must be a whole number. Pass an empty entry or field when the fault belongs to the whole
    // file or the whole entry.
    ContentError Fault(const std::string& entry, const std::string& field, const std::string& problem) const {
        std::string where = file;
        if (!entry.empty()) where += ": " + entry;
        if (!field.empty()) where += ": field \"" + field + "\"";
        return {where + ": " + problem};
    }
};

// Reads and parses a whole file, turning the parser's exceptions into a returned error. On a fault
// the caller must not use the document.
std::optional<ContentError> Parse(const std::string& path, json& out) {
    FileResult<std::string> text = Files::ReadText(path, kLargestContentFile);
    if (!text) return ContentError{text.error};
    try {
        out = json::parse(*text.value);
    } catch (const json::exception& e) {  // also a number too large for a double (1e400)
        return ContentError{path + ": not valid JSON: " + e.what()};
    }
    return std::nullopt;
}

// A whole number that fits an int: get<int>() would wrap larger ones round (2^32 + 16 read as 16).
bool IsInt(const json& v) {
    // Unsigned values are tested first because the parser also counts them as integers: read as a
    // signed 64-bit number, 2^64 - 1 would become -1 and pass the range test below. A number
    // written with a fraction, such as 3.0, is not an integer here and is refused.
    if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT_MAX);
    return v.is_number_integer() && v.get<std::int64_t>() >= INT_MIN && v.get<std::int64_t>() <= INT_MAX;
}

// Left without a general body on purpose of the build: a setting of a type with no specialisation
// below cannot be used by accident.
template <class T>
bool Is(const json& v);
template <>
bool Is<int>(const json& v) { return IsInt(v); }
// Whole numbers are accepted too, so a float setting may be written as 5 instead of 5.0.
template <>
bool Is<float>(const json& v) { return v.is_number(); }
template <>
bool Is<bool>(const json& v) { return v.is_boolean(); }
template <>
bool Is<std::string>(const json& v) { return v.is_string(); }

// The argument only selects the overload by its type; its value is not looked at.
const char* TypeName(int) { return "a whole number"; }
const char* TypeName(float) { return "a number"; }
const char* TypeName(bool) { return "true or false"; }
const char* TypeName(const std::string&) { return "a text"; }

}  // namespace

// Settings missing from the file keep the value they had in the object passed in, so the caller
// supplies the defaults. Values are stored as they are checked: after an error, settings that were
// handled earlier may already have changed.
std::optional<ContentError> LoadEngineSettings(const std::string& path, EngineSettings& e) {
    json doc;
    if (auto err = Parse(path, doc)) return err;
    Reader r{path};
    if (!doc.is_object()) return r.Fault("", "", "the settings must be one object");
    std::optional<ContentError> fault;
    std::set<std::string> known;
    for (const EngineSetting& setting : EngineSettingTable()) {
        known.insert(setting.key);
        // After the first fault nothing more is stored, so the fault reported is the first one in
        // the order of the settings table, not of the file.
        if (fault || !doc.contains(setting.key)) continue;
        const json& v = doc[setting.key];
        std::visit(
            [&](const auto& binding) {
                // The binding holds a pointer to a member of the settings. The type of that member
                // decides which check, which wording and which conversion are used, so a new
                // setting of an existing type needs no change here.
                auto& target = e.*binding.field;
                using T = std::decay_t<decltype(target)>;
                if (!Is<T>(v))
                    fault = r.Fault("settings", setting.key, std::string("must be ") + TypeName(target) + ", not " + v.dump());
                else
                    target = v.get<T>();
            },
            setting.value);
    }
    if (fault) return fault;
    // A misspelt key would otherwise go unnoticed while the real setting kept its default.
    for (auto& [key, value] : doc.items())
        if (!known.contains(key)) return r.Fault("settings", key, "is not a setting");
    return std::nullopt;
}

namespace {

// An unknown word gives an empty result, as in the two parsers below, and the caller turns that
// into an error listing the allowed words.
std::optional<Transparency> ParseTransparency(const std::string& s) {
    if (s == "solid") return Transparency::solid;
    if (s == "semiTransparent") return Transparency::semiTransparent;
    if (s == "transparent") return Transparency::transparent;
    return std::nullopt;
}

std::optional<ColliderType> ParseCollider(const std::string& s) {
    if (s == "cube") return ColliderType::cube;
    if (s == "mesh") return ColliderType::mesh;
    if (s == "none") return ColliderType::none;
    return std::nullopt;
}

std::optional<MeshRotation> ParseRotation(const std::string& s) {
    if (s == "none") return MeshRotation::none;
    if (s == "back") return MeshRotation::back;
    if (s == "left") return MeshRotation::left;
    if (s == "right") return MeshRotation::right;
    return std::nullopt;
}

// Must agree with the names compared in MakeBlockTemplates: a name added only here would load
// without an error, yet its block would get no events component.
const std::set<std::string> kEventClasses = {"DefaultVoxelEvents", "VoxelGrass", "VoxelDoorOpenClose"};

// Fills one block from its JSON object and stops at the first fault, leaving the entry partly
// filled. Only the id is required; other fields that are absent keep their defaults.
std::optional<ContentError> ReadBlock(const Reader& r, const json& b, std::size_t position,
                                      const std::map<std::string, glm::ivec2>& tiles, BlockEntry& out) {
    // The position in the list names the entry until its id is known.
    std::string entry = "block entry " + std::to_string(position);
    if (!b.is_object()) return r.Fault(entry, "", "must be an object");
    if (!b.contains("id") || !IsInt(b["id"])) return r.Fault(entry, "id", "must be a whole number");
    out.id = b["id"].get<int>();
    entry = "block " + std::to_string(out.id);
    // An absent field leaves the target alone, which is how the defaults below survive. The lambda
    // holds the entry label by reference, so it reports with the label as it stands at the time of
    // the call.
    auto text = [&](const char* name, std::string& target) -> std::optional<ContentError> {
        if (!b.contains(name)) return std::nullopt;
        if (!b[name].is_string()) return r.Fault(entry, name, "must be a text");
        target = b[name].get<std::string>();
        return std::nullopt;
    };
    std::string transparency = "solid", collider = "cube", rotation = "none";
    for (auto [name, target] : {std::pair{"name", &out.name}, {"transparency", &transparency},
                                {"collider", &collider}, {"mesh", &out.mesh}, {"rotation", &rotation},
                                {"events", &out.events}})
        if (auto err = text(name, *target)) return err;
    // Added only once the name has been read, so later errors show both id and name, such as:
    // block 3 ("door").
    if (!out.name.empty()) entry += " (\"" + out.name + "\")";

    static const std::set<std::string> known = {"id", "name", "textures", "customSides", "transparency",
                                                "collider", "material", "mesh", "rotation", "events"};
    for (auto& [key, value] : b.items())
        if (!known.contains(key)) return r.Fault(entry, key, "is not a block field");

    auto t = ParseTransparency(transparency);
    if (!t) return r.Fault(entry, "transparency", "must be solid, semiTransparent or transparent, not \"" + transparency + "\"");
    out.transparency = *t;
    auto c = ParseCollider(collider);
    if (!c) return r.Fault(entry, "collider", "must be cube, mesh or none, not \"" + collider + "\"");
    out.collider = *c;
    auto rot = ParseRotation(rotation);
    if (!rot) return r.Fault(entry, "rotation", "must be none, back, left or right, not \"" + rotation + "\"");
    out.rotation = *rot;
    if (!out.mesh.empty() && !BlockMeshExists(out.mesh))
        return r.Fault(entry, "mesh", "there is no block mesh named \"" + out.mesh + "\"");
    if (!out.events.empty() && !kEventClasses.contains(out.events))
        return r.Fault(entry, "events", "there is no events class named \"" + out.events + "\"");
    if (b.contains("customSides")) {
        if (!b["customSides"].is_boolean()) return r.Fault(entry, "customSides", "must be true or false");
        out.customSides = b["customSides"].get<bool>();
    }
    if (b.contains("material")) {
        if (!IsInt(b["material"])) return r.Fault(entry, "material", "must be a whole number");
        out.material = b["material"].get<int>();
    }
    if (b.contains("textures")) {
        if (!b["textures"].is_array()) return r.Fault(entry, "textures", "must be a list of tile names");
        for (const json& name : b["textures"]) {
            if (!name.is_string()) return r.Fault(entry, "textures", "must be a list of tile names");
            // Checked here because the template builder looks names up without a test. The names
            // are stored in file order, and repeats are allowed.
            if (!tiles.contains(name.get<std::string>()))
                return r.Fault(entry, "textures", "there is no atlas tile named " + name.dump());
            out.textures.push_back(name.get<std::string>());
        }
    }
    return std::nullopt;
}

// One tile of the atlas: a unique name and a place inside the atlas.
std::optional<ContentError> ReadAtlasTile(const Reader& r, const json& t, std::size_t i, const BlockContent& out,
                                          std::map<std::string, glm::ivec2>& tiles) {
    // The column and row counts must already be set in the content, since the bounds test below
    // uses them.
    std::string entry = "atlas tile " + std::to_string(i);
    if (!t.is_object() || !t.contains("name") || !t["name"].is_string()) return r.Fault(entry, "name", "must be a text");
    std::string name = t["name"].get<std::string>();
    entry += " (\"" + name + "\")";
    // Without this a second tile of the same name would replace the first one's place in the map.
    // Only names must be unique; two tiles may share a cell.
    if (tiles.contains(name)) return r.Fault(entry, "name", "is used by an earlier tile");
    if (!t.contains("at") || !t["at"].is_array() || t["at"].size() != 2 || !IsInt(t["at"][0]) ||
        !IsInt(t["at"][1]))
        return r.Fault(entry, "at", "must be [column, row]");
    glm::ivec2 at(t["at"][0].get<int>(), t["at"][1].get<int>());
    // Places count from 0, so an atlas of 4 columns takes columns 0 to 3.
    if (at.x < 0 || at.y < 0 || at.x >= out.atlasColumns || at.y >= out.atlasRows)
        return r.Fault(entry, "at", "lies outside the atlas of " + std::to_string(out.atlasColumns) + " × " +
                                        std::to_string(out.atlasRows) + " tiles");
    tiles[name] = at;
    return std::nullopt;
}

std::optional<ContentError> ReadAtlas(const Reader& r, const json& doc, BlockContent& out,
                                      std::map<std::string, glm::ivec2>& tiles) {
    // Also refuses a document that is not an object at all, so ReadBlocks gets one that is.
    if (!doc.is_object() || !doc.contains("atlas") || !doc["atlas"].is_object())
        return r.Fault("atlas", "", "there must be an \"atlas\" object");
    const json& atlas = doc["atlas"];
    // Both sizes are read before the tiles, which are checked against them. The minimum of 1 also
    // keeps the division by the column count in MakeBlockTemplates valid.
    for (auto [name, target] : {std::pair{"columns", &out.atlasColumns}, {"rows", &out.atlasRows}}) {
        if (!atlas.contains(name) || !IsInt(atlas[name]) || atlas[name].get<int>() < 1)
            return r.Fault("atlas", name, "must be a whole number of 1 or more");
        *target = atlas[name].get<int>();
    }
    if (!atlas.contains("tiles") || !atlas["tiles"].is_array()) return r.Fault("atlas", "tiles", "must be a list");
    for (std::size_t i = 0; i < atlas["tiles"].size(); ++i) {
        const json& t = atlas["tiles"][i];
        if (auto err = ReadAtlasTile(r, t, i, out, tiles)) return err;
        // The list keeps the tiles in file order for the content, while the map serves lookups by
        // name during loading.
        out.tiles.push_back({t["name"].get<std::string>(), tiles[t["name"].get<std::string>()]});
    }
    return std::nullopt;
}

// The blocks, listed by id from 0 without gaps.
std::optional<ContentError> ReadBlocks(const Reader& r, const json& doc, const std::map<std::string, glm::ivec2>& tiles,
                                       BlockContent& out) {
    if (!doc.contains("blocks") || !doc["blocks"].is_array()) return r.Fault("blocks", "", "there must be a \"blocks\" list");
    const json& blocks = doc["blocks"];
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        BlockEntry e;
        if (auto err = ReadBlock(r, blocks[i], i, tiles, e)) return err;
        // Makes the id equal to the index in the list, which rules out duplicates and gaps as
        // well: ids 0, 1, 3 fail at entry 2, which must be 2.
        if (e.id != static_cast<int>(i))
            return r.Fault("block entry " + std::to_string(i), "id",
                           "must be " + std::to_string(i) + " (blocks are listed by id, from 0 without gaps), not " +
                               std::to_string(e.id));
        out.blocks.push_back(std::move(e));
    }
    if (out.blocks.empty()) return r.Fault("blocks", "", "the block table is empty");
    return std::nullopt;
}

}  // namespace

// A file that cannot be read or parsed leaves the output untouched. After that it is reset, so a
// later fault leaves it partly filled, and it should be used only when no error is returned.
std::optional<ContentError> LoadBlockContent(const std::string& path, BlockContent& out) {
    json doc;
    if (auto err = Parse(path, doc)) return err;
    Reader r{path};
    out = BlockContent{};
    std::map<std::string, glm::ivec2> tiles;
    if (auto err = ReadAtlas(r, doc, out, tiles)) return err;
    return ReadBlocks(r, doc, tiles, out);
}

// The templates come back in the order of the blocks, so with loaded content the template at index
// n belongs to block id n.
std::vector<SceneObject*> MakeBlockTemplates(Runtime& runtime, const BlockContent& content) {
    std::map<std::string, glm::ivec2> tiles;
    for (const AtlasTile& t : content.tiles) tiles[t.name] = t.at;
    std::vector<SceneObject*> templates;
    for (const BlockEntry& e : content.blocks) {
        SceneObject* t = runtime.CreateTemplate("block_" + std::to_string(e.id));
        Voxel* v = t->AddComponent<Voxel>();
        v->VName = e.name;
        // The lookup would add a missing name at cell (0, 0) instead of failing, so the names must
        // have been checked during loading.
        for (const std::string& name : e.textures) v->VTexture.emplace_back(tiles[name]);
        v->VCustomSides = e.customSides;
        v->VTransparency = e.transparency;
        v->VColliderType = e.collider;
        v->VSubmeshIndex = e.material;
        v->VRotation = e.rotation;
        if (!e.mesh.empty()) {
            v->VCustomMesh = true;
            // A custom shape is textured with a single tile: the block's first texture, or cell
            // (0, 0) if it lists none.
            glm::vec2 tile = v->VTexture.empty() ? glm::vec2(0) : v->VTexture[0];
            // The last argument is the width of one tile as a fraction of the atlas: 16 columns
            // give 0.0625. Keeping the address is fine because the meshes live for the whole
            // process.
            v->VMesh = &BlockMesh(e.mesh, tile, 1.0f / static_cast<float>(content.atlasColumns));
        }
        // A block with an empty events field gets no events component.
        if (e.events == "DefaultVoxelEvents") t->AddComponent<DefaultVoxelEvents>();
        else if (e.events == "VoxelGrass") t->AddComponent<VoxelGrass>();
        else if (e.events == "VoxelDoorOpenClose") t->AddComponent<VoxelDoorOpenClose>();
        templates.push_back(t);
    }
    return templates;
}

}  // namespace kv
