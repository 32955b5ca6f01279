#include "content/meshing/BlockPropsTable.h"

#include <algorithm>
#include <atomic>

#include "platform/Mesh.h"

namespace kv {
namespace {

std::uint64_t NextSerial() {
    static std::atomic<std::uint64_t> next{1};
    return next++;
}

constexpr std::uint16_t kUnloaded = 65535;

// Values outside an enumeration (from a damaged content file) fall back to its first member,
// so nothing downstream indexes past its tables.
template <class E>
E InRange(E value, int count) {
    const int v = static_cast<int>(value);
    return v >= 0 && v < count ? value : static_cast<E>(0);
}

}  // namespace

glm::vec3 RotateCustomVertex(glm::vec3 v, MeshRotation rotation) {
    switch (rotation) {
        case MeshRotation::none: return v;
        case MeshRotation::back: return {-v.x, v.y, -v.z};
        case MeshRotation::left: return {-v.z, v.y, v.x};
        case MeshRotation::right: return {v.z, v.y, -v.x};
    }
    return v;
}

BlockPropsTable::BlockPropsTable() : BlockPropsTable(std::span<const BlockTypeInfo* const>{}) {}

BlockPropsTable::BlockPropsTable(std::span<const BlockTypeInfo* const> types)
    : serial_(NextSerial()) {
    props_.reserve(std::max<std::size_t>(types.size(), 1));
    for (const BlockTypeInfo* info : types) Add(info);
    if (props_.empty()) Add(nullptr);

    // Empty space without a block type is treated as semi-transparent: every block then shows
    // its faces towards it, which is what empty space normally means.
    const NeighbourKind empty = props_[0].defined
                                    ? static_cast<NeighbourKind>(props_[0].transparency)
                                    : NeighbourKind::semiTransparent;
    kinds_.assign(65536, empty);
    for (std::size_t id = 1; id < props_.size() && id < kinds_.size(); ++id)
        if (props_[id].defined) kinds_[id] = static_cast<NeighbourKind>(props_[id].transparency);
    kinds_[kUnloaded] = NeighbourKind::unloaded;
}

void BlockPropsTable::Add(const BlockTypeInfo* info) {
    BlockProps p;
    if (info) {
        p.defined = true;
        p.customMesh = info->VCustomMesh;
        p.mesh = info->VMesh;
        p.transparency = InRange(info->VTransparency, 3);
        p.colliderType = InRange(info->VColliderType, 3);
        p.submeshIndex = info->VSubmeshIndex;
        p.rotation = InRange(info->VRotation, 4);
        p.missingTextures = info->VTexture.empty();
        for (int f = 0; f < 6; ++f)
            p.tiles[static_cast<std::size_t>(f)] =
                FaceTile(info->VTexture, info->VCustomSides, static_cast<Facing>(f))
                    .value_or(glm::vec2(0.0f));
        if (p.customMesh && p.mesh) {
            const Mesh& m = *p.mesh;
            const auto& verts = m.GetVertices();
            const auto& uvs = m.GetUVs();
            p.customVertexBegin = static_cast<std::uint32_t>(customVertices_.size());
            p.customVertexCount = static_cast<std::uint32_t>(verts.size());
            for (std::size_t i = 0; i < verts.size(); ++i) {
                customVertices_.push_back(RotateCustomVertex(verts[i], p.rotation));
                // A mesh without (enough) texture coordinates still gets one per vertex, so
                // the chunk's lists stay aligned.
                customUVs_.push_back(i < uvs.size() ? uvs[i] : glm::vec2(0.0f));
            }
            p.customIndexBegin = static_cast<std::uint32_t>(customIndices_.size());
            for (int s = 0; s < m.SubMeshCount(); ++s) {
                const auto& tris = m.GetTriangles(s);
                customIndices_.insert(customIndices_.end(), tris.begin(), tris.end());
            }
            p.customIndexCount =
                static_cast<std::uint32_t>(customIndices_.size()) - p.customIndexBegin;
        }
    }
    props_.push_back(p);
}

}  // namespace kv
