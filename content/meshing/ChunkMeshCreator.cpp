#include "content/meshing/ChunkMeshCreator.h"

#include <vector>

#include "content/meshing/BlockTable.h"
#include "content/meshing/ChunkExtension.h"
#include "content/meshing/ChunkMesher.h"
#include "content/meshing/PaddedVoxels.h"
#include "core/Chunk.h"
#include "core/Engine.h"
#include "platform/Log.h"
#include "platform/physics/MeshCollider.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"

namespace kv {
namespace {

// One mesher and one padded buffer serve every chunk: builds run one at a time on the main
// thread and the geometry is handed over before the next build.
ChunkMesher& SharedMesher() {
    static ChunkMesher mesher;
    return mesher;
}

std::vector<std::uint16_t>& SharedPadded() {
    static std::vector<std::uint16_t> padded;
    return padded;
}

SceneObject* AddChild(SceneObject& parent, const SceneObject& tmpl) {
    Transform& t = parent.transform();
    return Clone(tmpl, t.position(), t.rotation(), &t);
}

}  // namespace

void ChunkMeshCreator::Initialize() {
    chunk = Object().GetComponent<Chunk>();
    SideLength = chunk ? chunk->SideLength : 0;
    const Renderer* r = Object().GetComponent<Renderer>();
    materialCount_ = r ? static_cast<int>(r->materials.size()) : 1;
    initialized = true;
}

void ChunkMeshCreator::RebuildMesh() {
    if (!initialized) Initialize();
    if (!chunk || SideLength < 1) return;
    Transform& self = transform();
    for (Transform* child : std::vector<Transform*>(self.Children())) Destroy(&child->Object());
    noCollideCollider = nullptr;
    chunk->GetNeighbors();

    std::array<const std::uint16_t*, 6> neighbours{};
    for (int d = 0; d < 6; ++d) {
        const Chunk* n = chunk->NeighborChunks[d];
        // A neighbour of another size cannot pad this chunk; it is treated as not loaded.
        neighbours[d] = n && n->SideLength == SideLength ? n->VoxelData.data() : nullptr;
    }
    std::vector<std::uint16_t>& padded = SharedPadded();
    BuildPadded(chunk->VoxelData.data(), neighbours, SideLength, padded);

    ChunkMeshInput input;
    input.side = SideLength;
    input.padded = padded;
    input.showBorderFaces = Engine::ShowBorderFaces;
    input.generateColliders = Engine::GenerateColliders;
    input.textureUnit = Engine::TextureUnit;
    input.texturePadding = Engine::TexturePadding;
    input.cube = Cube;
    input.materialCount = materialCount_;
    const ChunkGeometry& g = SharedMesher().Build(input, CurrentBlockProps());

    const int sections = g.SectionCount();
    if (sections > 1 && !chunk->MeshContainer)
        Log::Error("Kavelt: Chunk " + chunk->ChunkIndex.ToString() +
                   " needs more than one mesh, but the chunk template has no MeshContainer; part of it is not shown.");
    for (int s = 0; s + 1 < sections; ++s) {
        if (!chunk->MeshContainer) break;
        SceneObject* part = AddChild(Object(), *chunk->MeshContainer);
        if (auto* holder = part->GetComponent<MeshHolder>()) FillRenderMesh(g, s, holder->EditableMesh());
    }
    if (auto* holder = Object().GetComponent<MeshHolder>()) FillRenderMesh(g, sections - 1, holder->EditableMesh());

    if (!g.HasColliders()) return;
    if (auto* collider = Object().GetComponent<MeshCollider>()) {
        auto solid = std::make_shared<Mesh>();
        FillColliderMesh(g.SolidColliderVertices(), g.SolidColliderTriangles(), *solid);
        collider->Clear();
        // The collision shape is built here, as part of the chunk's own work, rather than by
        // the physics world before its next step, outside any budget.
        MeshCollider::PreparedShape shape;
        if (collider->World()) shape = MeshCollider::PrepareShape(*solid, glm::abs(Object().transform().lossyScale()));
        collider->SetMesh(std::move(solid), std::move(shape));
    }
    if (!g.NoCollideVertices().empty() && chunk->ChunkCollider) {
        auto mesh = std::make_shared<Mesh>();
        FillColliderMesh(g.NoCollideVertices(), g.NoCollideTriangles(), *mesh);
        noCollideCollider = AddChild(Object(), *chunk->ChunkCollider);
        if (auto* collider = noCollideCollider->GetComponent<MeshCollider>()) {
            MeshCollider::PreparedShape shape;
            if (collider->World())
                shape = MeshCollider::PrepareShape(*mesh, glm::abs(noCollideCollider->transform().lossyScale()));
            collider->SetMesh(std::move(mesh), std::move(shape));
        }
    }
}

}  // namespace kv
