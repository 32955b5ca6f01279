#pragma once
// The game's content files: assets/engine.json (the voxel engine's settings) and
// assets/blocks.json (the texture atlas tiles and the block table). A fault gives one error that
// names the file, the entry and the field.
#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "core/VoxelEnums.h"
#include "platform/Mesh.h"

namespace kv {

struct EngineSettings;
class Runtime;
class SceneObject;

// The folder of the content files: $KAVELT_ASSETS, else the folder the build was made from.
std::string AssetsFolder();

struct ContentError {
    std::string text;
};

// A content file larger than this is refused unread (the shipped ones are a few kilobytes).
constexpr std::size_t kLargestContentFile = 16 * 1024 * 1024;

// Reads engine.json into the editor fields. Fields left out keep their values.
std::optional<ContentError> LoadEngineSettings(const std::string& path, EngineSettings& settings);

struct AtlasTile {
    std::string name;
    glm::ivec2 at;
};

struct BlockEntry {
    int id = 0;
    std::string name;
    std::vector<std::string> textures;
    bool customSides = false;
    Transparency transparency = Transparency::solid;
    ColliderType collider = ColliderType::cube;
    int material = 0;
    std::string mesh;    // custom mesh name; empty: a cube
    MeshRotation rotation = MeshRotation::none;
    std::string events;  // events class name; empty: none
};

struct BlockContent {
    int atlasColumns = 0;
    int atlasRows = 0;
    std::vector<AtlasTile> tiles;
    std::vector<BlockEntry> blocks;  // index = id
};

std::optional<ContentError> LoadBlockContent(const std::string& path, BlockContent& out);

// Makes one template per block (named "block_<id>", with Voxel and its events component) and
// returns them by id. Custom meshes are built in code and live as long as the process.
std::vector<SceneObject*> MakeBlockTemplates(Runtime& runtime, const BlockContent& content);

}  // namespace kv
