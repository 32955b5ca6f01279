#include "content/meshing/ChunkMeshCreator.h"

#include <memory>
#include <vector>

#include "content/meshing/BlockTable.h"
#include "content/meshing/ChunkExtension.h"
#include "content/meshing/ChunkMesher.h"
#include "content/meshing/PaddedVoxels.h"
#include "core/Chunk.h"
#include "core/Engine.h"
#include "core/MeshHandOvers.h"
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

bool ChunkMeshCreator::BuildGeometry() {
    if (!initialized) Initialize();
    if (!chunk || SideLength < 1) return false;
    ++rebuilds_;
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
    if (g.SectionCount() > 1 && !chunk->MeshContainer)
        Log::Error("Kavelt: Chunk " + chunk->ChunkIndex.ToString() +
                   " needs more than one mesh, but the chunk template has no MeshContainer; part of it is not shown.");
    return true;
}

void ChunkMeshCreator::RebuildMesh() {
    if (!BuildGeometry()) return;
    const ChunkGeometry& g = SharedMesher().Geometry();
    const int sections = g.SectionCount();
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

namespace {

// What a deferred rebuild hands to a worker and gets back: the mesher's geometry in, the
// meshes and collision shapes out. The worker touches nothing else.
struct HandOverWork {
    std::unique_ptr<ChunkGeometry> geometry;
    // In: which render sections get a mesh, whether colliders get shapes, and at what scale.
    std::vector<bool> sectionWanted;
    bool solidWanted = false, solidShape = false;
    glm::vec3 solidScale{1};
    bool noCollideWanted = false, noCollideShape = false;
    glm::vec3 noCollideScale{1};
    // Out.
    std::vector<std::shared_ptr<Mesh>> sectionMeshes;
    std::shared_ptr<Mesh> solid, noCollide;
    MeshCollider::PreparedShape solidPrepared, noCollidePrepared;

    void Run() {
        const ChunkGeometry& g = *geometry;
        sectionMeshes.resize(sectionWanted.size());
        for (std::size_t s = 0; s < sectionWanted.size(); ++s) {
            if (!sectionWanted[s]) continue;
            sectionMeshes[s] = std::make_shared<Mesh>();
            FillRenderMesh(g, static_cast<int>(s), *sectionMeshes[s]);
        }
        if (solidWanted) {
            solid = std::make_shared<Mesh>();
            FillColliderMesh(g.SolidColliderVertices(), g.SolidColliderTriangles(), *solid);
            if (solidShape) solidPrepared = MeshCollider::PrepareShape(*solid, solidScale);
        }
        if (noCollideWanted) {
            noCollide = std::make_shared<Mesh>();
            FillColliderMesh(g.NoCollideVertices(), g.NoCollideTriangles(), *noCollide);
            if (noCollideShape) noCollidePrepared = MeshCollider::PrepareShape(*noCollide, noCollideScale);
        }
    }
};

// Geometries whose hand-over is done, kept for their storage (main thread only).
std::vector<std::unique_ptr<ChunkGeometry>>& SpareGeometries() {
    static std::vector<std::unique_ptr<ChunkGeometry>> spares;
    return spares;
}

}  // namespace

void ChunkMeshCreator::RebuildMeshDeferred() {
    if (!BuildGeometry()) return;
    auto work = std::make_shared<HandOverWork>();
    std::vector<std::unique_ptr<ChunkGeometry>>& spares = SpareGeometries();
    if (spares.empty()) {
        work->geometry = std::make_unique<ChunkGeometry>();
    } else {
        work->geometry = std::move(spares.back());
        spares.pop_back();
    }
    SharedMesher().ExchangeGeometry(*work->geometry);
    const ChunkGeometry& g = *work->geometry;
    const int sections = g.SectionCount();

    // Objects are made now, in the order the rebuild at once makes them; only their meshes and
    // shapes come later.
    std::vector<ObjectRef> parts;
    work->sectionWanted.assign(static_cast<std::size_t>(sections), false);
    for (int s = 0; s + 1 < sections; ++s) {
        if (!chunk->MeshContainer) break;
        SceneObject* part = AddChild(Object(), *chunk->MeshContainer);
        parts.emplace_back(part);
        work->sectionWanted[static_cast<std::size_t>(s)] = part->GetComponent<MeshHolder>() != nullptr;
    }
    MeshHolder* holder = Object().GetComponent<MeshHolder>();
    if (holder && sections > 0) {
        holder->EditableMesh();  // the chunk shows a mesh from now on, as after a rebuild at once
        work->sectionWanted.back() = true;
    }
    MeshCollider* solidCollider = g.HasColliders() ? Object().GetComponent<MeshCollider>() : nullptr;
    if (solidCollider) {
        work->solidWanted = true;
        work->solidShape = solidCollider->World() != nullptr;
        work->solidScale = glm::abs(Object().transform().lossyScale());
    }
    ObjectRef noCollidePart;
    if (g.HasColliders() && !g.NoCollideVertices().empty() && chunk->ChunkCollider) {
        noCollideCollider = AddChild(Object(), *chunk->ChunkCollider);
        noCollidePart = noCollideCollider;
        if (auto* c = noCollideCollider->GetComponent<MeshCollider>()) {
            work->noCollideWanted = true;
            work->noCollideShape = c->World() != nullptr;
            work->noCollideScale = glm::abs(noCollideCollider->transform().lossyScale());
        }
    }

    ObjectRef self(&Object());
    const std::uint64_t rebuild = rebuilds_;
    MeshHandOvers::Add([work] { work->Run(); },
                       [this, self, rebuild, work, parts = std::move(parts), noCollidePart]() mutable {
                           // The chunk is gone, or a newer rebuild (an edit) has replaced this one.
                           const bool current =
                               self && self->GetComponent<ChunkMeshCreator>() == this && rebuilds_ == rebuild;
                           if (current) {
                               for (std::size_t s = 0; s < parts.size(); ++s)
                                   if (SceneObject* part = parts[s].Get())
                                       if (auto* h = part->GetComponent<MeshHolder>()) h->sharedMesh = work->sectionMeshes[s];
                               if (!work->sectionWanted.empty() && work->sectionWanted.back())
                                   if (auto* h = Object().GetComponent<MeshHolder>()) h->sharedMesh = work->sectionMeshes.back();
                               if (work->solidWanted)
                                   if (auto* c = Object().GetComponent<MeshCollider>()) {
                                       c->Clear();
                                       c->SetMesh(std::move(work->solid), std::move(work->solidPrepared));
                                   }
                               if (SceneObject* part = noCollidePart.Get(); part && work->noCollideWanted)
                                   if (auto* c = part->GetComponent<MeshCollider>())
                                       c->SetMesh(std::move(work->noCollide), std::move(work->noCollidePrepared));
                           }
                           std::vector<std::unique_ptr<ChunkGeometry>>& spares = SpareGeometries();
                           if (spares.size() < 64) spares.push_back(std::move(work->geometry));
                       });
}

}  // namespace kv
