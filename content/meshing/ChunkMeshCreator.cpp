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

bool ChunkMeshCreator::PrepareBuild(PaddingSources& sources, ChunkMeshInput& input) {
    if (!initialized) Initialize();
    if (!chunk || SideLength < 1) return false;
    ++rebuilds_;
    Transform& self = transform();
    for (Transform* child : std::vector<Transform*>(self.Children())) Destroy(&child->Object());
    noCollideCollider = nullptr;
    chunk->GetNeighbors();

    sources.center = chunk->VoxelData.data();
    for (int d = 0; d < 6; ++d) {
        const Chunk* n = chunk->NeighborChunks[d];
        // A neighbour of another size cannot pad this chunk; it is treated as not loaded.
        sources.neighbours[d] = n && n->SideLength == SideLength ? n->VoxelData.data() : nullptr;
    }

    input.side = SideLength;
    input.showBorderFaces = Engine::ShowBorderFaces;
    input.generateColliders = Engine::GenerateColliders;
    input.textureUnit = Engine::TextureUnit;
    input.texturePadding = Engine::TexturePadding;
    input.cube = Cube;
    input.materialCount = materialCount_;
    return true;
}

void ChunkMeshCreator::WarnAboutSections(const ChunkGeometry& g) const {
    if (g.SectionCount() > 1 && !chunk->MeshContainer)
        Log::Error("Kavelt: Chunk " + chunk->ChunkIndex.ToString() +
                   " needs more than one mesh, but the chunk template has no MeshContainer; part of it is not shown.");
}

bool ChunkMeshCreator::BuildGeometry() {
    ChunkMeshInput input;
    PaddingSources sources;
    if (!PrepareBuild(sources, input)) return false;
    std::vector<std::uint16_t>& padded = SharedPadded();
    BuildPadded(sources.center, sources.neighbours, SideLength, padded);
    input.padded = padded;
    WarnAboutSections(SharedMesher().Build(input, CurrentBlockProps()));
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

// The voxel arrays to pad from in; the mesher's geometry, the meshes and the collision shapes
// out. The worker reads the arrays and touches nothing else. They stay as they are while it
// runs: a write outside a chunk's creation, and a chunk's removal, first finish the work still
// out (Chunk::PrepareVoxelWrite, Chunk::OnDestroyed), and dropping the results waits for work
// that runs. Works are reused, with their storage, once applied (main thread only).
struct ChunkMeshCreator::DeferredBuild {
    // In.
    PaddingSources sources;
    ChunkMeshInput input;
    std::shared_ptr<const BlockPropsTable> blocks;
    bool mainHolder = false, partHolder = false;  // whether the chunk and its part template show meshes
    bool solidWanted = false, solidShape = false;
    glm::vec3 solidScale{1};
    // The no-collide child does not exist yet: its shape is made at the scale it will have,
    // and made again when it is applied if the child turns out otherwise.
    bool noCollideWanted = false;
    glm::vec3 noCollideScale{1};
    // Out.
    std::unique_ptr<ChunkGeometry> geometry = std::make_unique<ChunkGeometry>();
    std::vector<std::uint16_t> padded;
    std::vector<std::shared_ptr<Mesh>> sectionMeshes;
    std::shared_ptr<Mesh> solid, noCollide;
    MeshCollider::PreparedShape solidPrepared, noCollidePrepared;

    void Run() {
        // One mesher per thread keeps its tables and buffers from build to build.
        thread_local ChunkMesher mesher;
        BuildPadded(sources.center, sources.neighbours, input.side, padded);
        input.padded = padded;
        input.logDiagnostics = false;  // logged where the result is applied, in build order
        mesher.Build(input, *blocks);
        mesher.ExchangeGeometry(*geometry);
        const ChunkGeometry& g = *geometry;
        const int sections = g.SectionCount();
        sectionMeshes.assign(static_cast<std::size_t>(sections), nullptr);
        for (int s = 0; s < sections; ++s) {
            if (!(s + 1 < sections ? partHolder : mainHolder)) continue;
            sectionMeshes[static_cast<std::size_t>(s)] = std::make_shared<Mesh>();
            FillRenderMesh(g, s, *sectionMeshes[static_cast<std::size_t>(s)]);
        }
        if (!g.HasColliders()) return;
        if (solidWanted) {
            solid = std::make_shared<Mesh>();
            FillColliderMesh(g.SolidColliderVertices(), g.SolidColliderTriangles(), *solid);
            if (solidShape) solidPrepared = MeshCollider::PrepareShape(*solid, solidScale);
        }
        if (noCollideWanted && !g.NoCollideVertices().empty()) {
            noCollide = std::make_shared<Mesh>();
            FillColliderMesh(g.NoCollideVertices(), g.NoCollideTriangles(), *noCollide);
            noCollidePrepared = MeshCollider::PrepareShape(*noCollide, noCollideScale);
        }
    }

    void Clear() {
        sources = {};
        sectionMeshes.clear();
        solid.reset();
        noCollide.reset();
        solidPrepared = {};
        noCollidePrepared = {};
        blocks.reset();
    }
};

namespace {

std::vector<std::shared_ptr<ChunkMeshCreator::DeferredBuild>>& SpareWorks() {
    static std::vector<std::shared_ptr<ChunkMeshCreator::DeferredBuild>> spares;
    return spares;
}

}  // namespace

void ChunkMeshCreator::RebuildMeshDeferred() {
    std::vector<std::shared_ptr<DeferredBuild>>& spares = SpareWorks();
    std::shared_ptr<DeferredBuild> work;
    if (spares.empty()) {
        work = std::make_shared<DeferredBuild>();
    } else {
        work = std::move(spares.back());
        spares.pop_back();
    }
    if (!PrepareBuild(work->sources, work->input)) return;
    work->blocks = SharedBlockProps();
    // Whatever the build brings, the chunk shows a mesh from now on, as after a rebuild at once.
    MeshHolder* holder = Object().GetComponent<MeshHolder>();
    if (holder) holder->EditableMesh();
    work->mainHolder = holder != nullptr;
    work->partHolder = chunk->MeshContainer && chunk->MeshContainer->GetComponent<MeshHolder>();
    MeshCollider* solidCollider = Object().GetComponent<MeshCollider>();
    work->solidWanted = solidCollider != nullptr;
    work->solidShape = solidCollider && solidCollider->World();
    work->solidScale = glm::abs(Object().transform().lossyScale());
    const SceneObject* noCollideTemplate = chunk->ChunkCollider;
    work->noCollideWanted = noCollideTemplate && noCollideTemplate->GetComponent<MeshCollider>();
    if (work->noCollideWanted)
        work->noCollideScale = glm::abs(Object().transform().lossyScale() * noCollideTemplate->transform().localScale());

    ObjectRef self(&Object());
    const std::uint64_t rebuild = rebuilds_;
    MeshHandOvers::Add([work] { work->Run(); },
                       [this, self, rebuild, work]() mutable {
                           const ChunkGeometry& g = *work->geometry;
                           g.LogDiagnostics();
                           // The chunk is gone, or a newer rebuild (an edit) has replaced this one.
                           if (self && self->GetComponent<ChunkMeshCreator>() == this && rebuilds_ == rebuild)
                               Apply(*work);
                           work->Clear();
                           if (SpareWorks().size() < 64) SpareWorks().push_back(std::move(work));
                       });
}

void ChunkMeshCreator::Apply(DeferredBuild& work) {
    // Objects are made in the order the rebuild at once makes them.
    const ChunkGeometry& g = *work.geometry;
    WarnAboutSections(g);
    const int sections = g.SectionCount();
    for (int s = 0; s + 1 < sections; ++s) {
        if (!chunk->MeshContainer) break;
        SceneObject* part = AddChild(Object(), *chunk->MeshContainer);
        if (auto* h = part->GetComponent<MeshHolder>()) h->sharedMesh = work.sectionMeshes[static_cast<std::size_t>(s)];
    }
    if (sections > 0)
        if (auto* h = Object().GetComponent<MeshHolder>()) h->sharedMesh = work.sectionMeshes.back();
    if (!g.HasColliders()) return;
    if (work.solidWanted)
        if (auto* c = Object().GetComponent<MeshCollider>()) {
            c->Clear();
            c->SetMesh(std::move(work.solid), std::move(work.solidPrepared));
        }
    if (!g.NoCollideVertices().empty() && chunk->ChunkCollider) {
        noCollideCollider = AddChild(Object(), *chunk->ChunkCollider);
        if (auto* c = noCollideCollider->GetComponent<MeshCollider>()) {
            MeshCollider::PreparedShape shape;
            const glm::vec3 scale = glm::abs(noCollideCollider->transform().lossyScale());
            if (c->World()) {
                if (scale == work.noCollideScale)
                    shape = std::move(work.noCollidePrepared);
                else
                    shape = MeshCollider::PrepareShape(*work.noCollide, scale);
            }
            c->SetMesh(std::move(work.noCollide), std::move(shape));
        }
    }
}

}  // namespace kv
