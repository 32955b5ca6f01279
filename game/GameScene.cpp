/*
 * Builds the game's scene from the two content files. BuildGameScene reads the block table, makes
 * the chunk templates, then the Engine object with its settings and blocks, and after that either
 * stops or adds the player's side. Templates come before the objects that point to them, and the
 * engine's settings before the camera, whose distance is worked out from them. CheckGameContent
 * reads the same files without building anything.
 */
#include "game/GameScene.h"

#include "game/CreatureTemplates.h"
#include "game/Sounds.h"

#include <algorithm>

#include "content/storage/ChunkDataFiles.h"
#include "content/meshing/ChunkExtension.h"
#include "content/meshing/ChunkMeshCreator.h"
#include "content/terrain/ExampleTerrainGeneratorWithTrees.h"
#include "core/Chunk.h"
#include "core/ChunkLoader.h"
#include "core/ChunkManager.h"
#include "core/Engine.h"
#include "game/ContentFiles.h"
#include "game/Hud.h"
#include "game/MainCamera.h"
#include "game/NetworkScene.h"
#include "game/PlayerReport.h"
#include "game/PlayerTemplate.h"
#include "game/ReportSections.h"
#include "platform/Log.h"
#include "platform/physics/MeshCollider.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"
#include "player/Spawnet.h"

namespace kv {
namespace {

// The chunk and its MeshContainer both take this list, so the order of the two materials is the
// same in both.
std::vector<Material> ChunkMaterials() {
    return {{"Blocks", {1, 1, 1, 1}, "atlas"}, {"Blocks (see-through)", {1, 1, 1, 1}, "atlas"}};
}

// Everything the player needs, after the engine: the spawner with the player template, the
// camera, the block highlight and the HUD, wired together.
void BuildPlayerParts(Runtime& rt, const BlockContent& content, const Engine& engine) {
    SceneObject* playerTemplate = MakePlayerTemplate(rt);
    AddCreatureTemplates(rt, *playerTemplate);  // the spawn waves clone these
    CreateMusicObject(rt);                       // found again when the title made it

    rt.CreateObject("Spawnet")->AddComponent<Spawnet>()->player = playerTemplate;
    // The distance is chunks times side length: 8 chunks of side 16 would give 128. A side of 0 or
    // less counts as 1, so it cannot turn the product to zero or flip its sign.
    const float side = static_cast<float>(std::max(engine.lChunkSideLength, 1));
    MainCamera camera = BuildMainCamera(rt, static_cast<float>(engine.lChunkSpawnDistance) * side);
    BuildBlockHighlight(rt);
    const Hud hud = BuildHud(rt, content);

    WireMainCamera(camera, hud.settings);
    // Comes last, since it needs the HUD and the camera. Spawnet holds a pointer to this template,
    // so what is wired now is in the object it points to.
    WirePlayerTemplate(*playerTemplate, hud, camera);
    RegisterPlayerReport();
}

std::string EngineFile() { return AssetsFolder() + "/engine.json"; }
std::string BlocksFile() { return AssetsFolder() + "/blocks.json"; }

}  // namespace

// Stops at the first fault, so an error in the engine file hides one in the blocks file. What was
// read is dropped; an empty result means both files loaded.
std::optional<std::string> CheckGameContent() {
    EngineSettings settings;
    if (auto err = LoadEngineSettings(EngineFile(), settings)) return err->text;
    BlockContent blocks;
    if (auto err = LoadBlockContent(BlocksFile(), blocks)) return err->text;
    return std::nullopt;
}

// The block table is read before any object is made, so a fault there leaves nothing half built.
void BuildGameScene(Runtime& rt) {
    BlockContent content;
    if (auto err = LoadBlockContent(BlocksFile(), content)) {
        Log::Error(err->text);
        return;
    }

    SceneObject* meshContainer = rt.CreateTemplate("MeshContainer");
    meshContainer->AddComponent<MeshHolder>();
    meshContainer->AddComponent<Renderer>()->materials = ChunkMaterials();
    meshContainer->AddComponent<ChunkExtension>();

    SceneObject* chunkCollider = rt.CreateTemplate("ChunkCollider");
    chunkCollider->AddComponent<MeshCollider>();
    chunkCollider->AddComponent<ChunkExtension>();

    SceneObject* chunk = rt.CreateTemplate("Chunk");
    Chunk* c = chunk->AddComponent<Chunk>();
    c->MeshContainer = meshContainer;
    c->ChunkCollider = chunkCollider;
    chunk->AddComponent<ChunkMeshCreator>();
    chunk->AddComponent<ChunkDataFiles>();
    chunk->AddComponent<ExampleTerrainGeneratorWithTrees>();
    chunk->AddComponent<MeshHolder>();
    chunk->AddComponent<Renderer>()->materials = ChunkMaterials();
    chunk->AddComponent<MeshCollider>();
    if (GameSceneOptions::reuseChunkObjects)
        for (SceneObject* t : {chunk, meshContainer, chunkCollider}) rt.ReuseClonesOf(t);

    // The region files of the world folder keep the world.
    Engine::Store = &ChunkDataFiles::World();
    SceneObject* engineObject = rt.CreateObject("Engine");
    engineObject->tag = "Engine";
    Engine* engine = engineObject->AddComponent<Engine>();
    // A fault here is only logged and building goes on, unlike one in the block file. The values
    // land in the Engine component's own fields.
    if (auto err = LoadEngineSettings(EngineFile(), *engine)) Log::Error(err->text);
    engine->lBlocks = MakeBlockTemplates(rt, content);
    engineObject->AddComponent<ChunkManager>()->ChunkObject = chunk;

    if (GameSceneOptions::loaderPosition) {
        SceneObject* loader = rt.CreateObject("World Loader");
        loader->transform().SetPosition(*GameSceneOptions::loaderPosition);
        loader->AddComponent<ChunkLoader>();
    }
    AddNetworkObjects(rt);  // network: the server's or client's objects, when --server or --connect asks
    // Checked only now, because world runs need the engine, the loader and the network objects
    // too. With no player to describe, the player section of the report is removed.
    if (GameSceneOptions::worldOnly) {
        ReportSections::Unregister("player");
        return;
    }
    BuildPlayerParts(rt, content, *engine);
}

}  // namespace kv
