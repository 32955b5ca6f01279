/*
 * Builds render and collider lists for one chunk by visiting its voxels in x, y, z order and
 * appending as it goes. For each voxel the neighbour checks decide what is visible, then a cube
 * face or a whole custom mesh is added to the shared lists. Running vertex counts serve as the
 * base for new indices, so they must advance after each addition. When a render section nears the
 * 16-bit index range it is handed to the result and a new one starts. The visiting order fixes the
 * order of the lists, so changing it changes the output that is compared.
 */
#pragma once
// The chunk mesh rebuild followed step by step on a real Chunk: every voxel and every neighbour
// read goes through Chunk::GetVoxel and the chunk's neighbour links, every block property through
// Engine::GetVoxelType, every face tile through Engine::GetTextureOffset, and every list grows by
// push_back. Tests check that the component's fast path (padded copy + ChunkMesher) gives the
// same lists; the mesher benchmark runs it as the baseline.
//
// It departs from the literal procedure exactly where the fast path deliberately does (as
// tests/content/ReferenceMesher.h, whose result type it shares): colliders are gathered for the
// whole chunk (a split hands over render lists only), an id without a block type (or 65535
// stored in the chunk) is drawn as empty space, sub-mesh indices are clamped to the materials,
// and a custom mesh lends one texture coordinate per vertex.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "content/ChunkMeshCreator.h"
#include "content/UnitCubeMesh.h"
#include "core/Chunk.h"
#include "core/Engine.h"
#include "core/VoxelEnums.h"
#include "interaction/Voxel.h"
#include "platform/Log.h"
#include "platform/Mesh.h"
#include "platform/Rendering.h"
#include "tests/content/ReferenceMesher.h"

namespace kv::reference {

// Keeps a reference to the chunk, which must outlive this object. RebuildMesh is the entry point
// and the other methods only append to the lists it reads at the end.
class LiteralChunkMesher {
public:
    explicit LiteralChunkMesher(Chunk& chunk) : chunk_(chunk) {}

    // Refreshes the neighbour links, then builds the whole chunk from the current settings.
    Result RebuildMesh() {
        result_ = {};
        const Renderer* renderer = chunk_.Object().GetComponent<Renderer>();
        const int materials = renderer ? static_cast<int>(renderer->materials.size()) : 1;
        // One triangle list per material, and at least one even with an empty material array.
        // FaceList relies on that: with no lists its clamp would have an upper bound of -1.
        Faces.assign(static_cast<std::size_t>(std::max(materials, 1)), {});
        const ChunkMeshCreator* creator = chunk_.MeshCreator;
        cube_ = creator && creator->Cube ? creator->Cube : &UnitCubeMesh();

        // Must come before the loop, as voxels on the chunk's border look up their neighbours
        // through these links.
        chunk_.GetNeighbors();
        const int s = chunk_.SideLength;
        for (int x = 0; x < s; ++x)
            for (int y = 0; y < s; ++y)
                for (int z = 0; z < s; ++z) {
                    const std::uint16_t id = chunk_.GetVoxel(x, y, z);
                    if (id == 0 || id == Chunk::kNotLoaded) continue;
                    const Voxel* type = Engine::GetVoxelType(id);
                    if (!type) continue;
                    // A custom mesh is drawn whole or not at all: it is left out only when all six
                    // neighbours are solid. The continue skips the cube steps below, since
                    // CreateCustomMesh adds its own colliders.
                    if (type->VCustomMesh) {
                        if (!CheckAllAdjacent(x, y, z)) CreateCustomMesh(id, x, y, z, type->VMesh);
                        continue;
                    }
                    // The order of the sides decides the order of the quads in the lists.
                    static constexpr Direction order[6] = {Direction::forward, Direction::back,
                                                           Direction::up,      Direction::down,
                                                           Direction::right,   Direction::left};
                    // The cast to Facing needs both enums to number the six sides alike.
                    for (Direction d : order)
                        if (CheckAdjacent(x, y, z, d, type->VTransparency))
                            CreateFace(id, static_cast<Facing>(d), type->VColliderType, x, y, z);
                    // This does not depend on visibility: a block without a collider gets its full
                    // cube in the no-collide lists even if none of its faces was drawn.
                    if (type->VColliderType == ColliderType::none && Engine::GenerateColliders)
                        AddCubeMesh(x, y, z, false);
                }
        // Hands over whatever is left since the last split. It adds a section even when the lists
        // are empty, so an empty chunk gives one empty section and not zero.
        UpdateMesh();
        result_.solidVertices = SolidColliderVertices;
        result_.solidFaces = SolidColliderFaces;
        result_.noCollideVertices = NoCollideVertices;
        result_.noCollideFaces = NoCollideFaces;
        return result_;
    }

private:
    // A neighbour without a block type looks like empty space.
    static Transparency NeighbourTransparency(std::uint16_t id) {
        // Without a type the id is treated like id 0, and if that has no type either, as
        // semi-transparent. Neither hides a face the way a solid neighbour does, unless type 0 is
        // itself solid.
        if (const Voxel* t = Engine::GetVoxelType(id)) return t->VTransparency;
        const Voxel* empty = Engine::GetVoxelType(0);
        return empty ? empty->VTransparency : Transparency::semiTransparent;
    }

    // Tells whether the side facing the neighbour is drawn. Towards a chunk that is not loaded
    // only the top is drawn, unless ShowBorderFaces is set. A transparent block loses a side only
    // to another transparent one, so glass against stone draws its side. Other blocks lose a side
    // only to a solid one, so two semi-transparent neighbours both draw theirs.
    bool CheckAdjacent(int x, int y, int z, Direction direction, Transparency transparency) const {
        const std::uint16_t v = chunk_.GetVoxel(chunk_.GetAdjacentIndex(x, y, z, direction));
        if (v == Chunk::kNotLoaded) return Engine::ShowBorderFaces || direction == Direction::up;
        const Transparency t = NeighbourTransparency(v);
        if (transparency == Transparency::transparent) return t != Transparency::transparent;
        return t != Transparency::solid;
    }

    // True when the voxel is buried on six sides. Unlike CheckAdjacent it has no case for
    // kNotLoaded: that value goes through the type lookup like any id.
    bool CheckAllAdjacent(int x, int y, int z) const {
        for (int d = 0; d < 6; ++d)
            if (NeighbourTransparency(chunk_.GetVoxel(
                    chunk_.GetAdjacentIndex(x, y, z, static_cast<Direction>(d)))) != Transparency::solid)
                return false;
        return true;
    }

    // With two lists, index 5 gives list 1 and index -1 gives list 0. The returned reference
    // survives a section split, because UpdateMesh empties the inner lists without resizing Faces.
    std::vector<int>& FaceList(const Voxel& type) {
        const int last = static_cast<int>(Faces.size()) - 1;
        return Faces[static_cast<std::size_t>(std::clamp(type.VSubmeshIndex, 0, last))];
    }

    // Appends one quad for the given side, and the same quad to the solid collider if the type has
    // a cube collider. The voxel must have a block type, as the pointer is dereferenced without a
    // test; RebuildMesh has checked it.
    void CreateFace(std::uint16_t voxel, Facing facing, ColliderType colliderType, int xi, int yi, int zi) {
        // Drawn quads are slightly wider than the voxel, collider quads are exact. At x = 2 an
        // upward face is drawn from 1.4999 to 2.5001 but collides from 1.5 to 2.5. The distance
        // from the centre to the face's plane is h in both cases.
        const float e = 0.5001f, h = 0.5f;
        const float x = static_cast<float>(xi), y = static_cast<float>(yi), z = static_cast<float>(zi);
        std::vector<int>& list = FaceList(*Engine::GetVoxelType(voxel));
        // Corner k of the face with in-plane half size a: the table of the face corners.
        auto corner = [&](int k, float a) -> glm::vec3 {
            // The corner order matters twice: it sets the winding of the triangles below, and it
            // must match the order in which the texture coordinates are pushed.
            switch (facing) {
                case Facing::up: {
                    const glm::vec3 c[4] = {{x - a, y + h, z + a}, {x + a, y + h, z + a},
                                            {x + a, y + h, z - a}, {x - a, y + h, z - a}};
                    return c[k];
                }
                case Facing::down: {
                    const glm::vec3 c[4] = {{x - a, y - h, z - a}, {x + a, y - h, z - a},
                                            {x + a, y - h, z + a}, {x - a, y - h, z + a}};
                    return c[k];
                }
                case Facing::right: {
                    const glm::vec3 c[4] = {{x + h, y + a, z - a}, {x + h, y + a, z + a},
                                            {x + h, y - a, z + a}, {x + h, y - a, z - a}};
                    return c[k];
                }
                case Facing::left: {
                    const glm::vec3 c[4] = {{x - h, y + a, z + a}, {x - h, y + a, z - a},
                                            {x - h, y - a, z - a}, {x - h, y - a, z + a}};
                    return c[k];
                }
                case Facing::forward: {
                    const glm::vec3 c[4] = {{x + a, y + a, z + h}, {x - a, y + a, z + h},
                                            {x - a, y - a, z + h}, {x + a, y - a, z + h}};
                    return c[k];
                }
                case Facing::back: {
                    const glm::vec3 c[4] = {{x - a, y + a, z - h}, {x + a, y + a, z - h},
                                            {x + a, y - a, z - h}, {x - a, y - a, z - h}};
                    return c[k];
                }
            }
            // Reached only by a value outside the six sides.
            return {x, y, z};
        };
        for (int k = 0; k < 4; ++k) Vertices.push_back(corner(k, e));
        const bool collide = colliderType == ColliderType::cube && Engine::GenerateColliders;
        if (collide)
            for (int k = 0; k < 4; ++k) SolidColliderVertices.push_back(corner(k, h));
        const float unit = Engine::TextureUnit;
        // The padding is a share of one tile and trims each edge of it. With a unit of 0.25, a
        // padding of 0.01 and tile column 1, pad is 0.0025 and u runs from 0.2525 to 0.4975.
        const float pad = unit * Engine::TexturePadding;
        const glm::vec2 o = Engine::GetTextureOffset(voxel, facing);
        const float umin = unit * o.x + pad, umax = unit + unit * o.x - pad;
        const float vmin = unit * o.y + pad, vmax = unit + unit * o.y - pad;
        UVs.push_back({umin, vmax});
        UVs.push_back({umax, vmax});
        UVs.push_back({umax, vmin});
        UVs.push_back({umin, vmin});
        // Two triangles share the diagonal between corners 1 and 3. With b = 4 the indices are 4,
        // 5, 7 and 5, 6, 7.
        const int b = FaceCount;
        for (int i : {b, b + 1, b + 3, b + 1, b + 2, b + 3}) list.push_back(i);
        if (collide) {
            // The collider has its own base, because it keeps growing across splits while
            // FaceCount starts again at 0.
            const int s = SolidFaceCount;
            for (int i : {s, s + 1, s + 3, s + 1, s + 2, s + 3}) SolidColliderFaces.push_back(i);
            SolidFaceCount += 4;
        }
        FaceCount += 4;
        // Checked after the quad is added. At most 65530 vertices can be there before it, so a
        // section ends with 65534 at most and its indices fit in 16 bits. With cube faces alone
        // the split comes at 65532, the first multiple of 4 above the limit.
        if (Vertices.size() > 65530) CreateNewMeshObject();
    }

    void CreateCustomMesh(std::uint16_t voxel, int xi, int yi, int zi, const Mesh* mesh) {
        const Voxel& type = *Engine::GetVoxelType(voxel);
        std::vector<int>& list = FaceList(type);
        // Nothing is added for such a voxel, colliders included, and the error is logged once for
        // each visible voxel of the type.
        if (!mesh) {
            Log::Error("Kavelt: The voxel id " + std::to_string(voxel) +
                       " uses a custom mesh, but no mesh has been assigned!");
            return;
        }
        const auto& verts = mesh->GetVertices();
        // The room is checked beforehand because the mesh goes into one section as a whole: 65000
        // vertices plus 535 more already start a new one. The split sets FaceCount to 0, so the
        // indices below use the new base, and the list reference taken above stays valid.
        if (Vertices.size() + verts.size() >= 65535) CreateNewMeshObject();
        const glm::vec3 p(static_cast<float>(xi), static_cast<float>(yi), static_cast<float>(zi));
        std::vector<glm::vec3> rotated;
        for (const glm::vec3& v : verts) {
            // Turns about the vertical axis, with y unchanged. The point (1, 0, 0) goes to (-1, 0,
            // 0) for back, (0, 0, 1) for left and (0, 0, -1) for right.
            switch (type.VRotation) {
                case MeshRotation::none: rotated.push_back(v); break;
                case MeshRotation::back: rotated.push_back({-v.x, v.y, -v.z}); break;
                case MeshRotation::left: rotated.push_back({-v.z, v.y, v.x}); break;
                case MeshRotation::right: rotated.push_back({v.z, v.y, -v.x}); break;
            }
        }
        for (const glm::vec3& v : rotated) Vertices.push_back(v + p);
        const auto& uvs = mesh->GetUVs();
        // Missing coordinates become zero and surplus ones are dropped, so UVs stays as long as
        // Vertices.
        for (std::size_t i = 0; i < verts.size(); ++i) UVs.push_back(i < uvs.size() ? uvs[i] : glm::vec2(0.0f));
        // The mesh's sub-meshes are merged into the one list chosen by the block type. FaceCount
        // may advance only after this loop, since it is the base for these indices.
        for (int s = 0; s < mesh->SubMeshCount(); ++s)
            for (int i : mesh->GetTriangles(s)) list.push_back(i + FaceCount);
        FaceCount += static_cast<int>(verts.size());
        if (!Engine::GenerateColliders) return;
        // A cube collider replaces the mesh's shape by a solid cube. A mesh collider uses the
        // rotated vertices and adds a no-collide cube as well. With no collider only the
        // no-collide cube is added.
        switch (type.VColliderType) {
            case ColliderType::cube:
                AddCubeMesh(xi, yi, zi, true);
                break;
            case ColliderType::mesh:
                for (const glm::vec3& v : rotated) SolidColliderVertices.push_back(v + p);
                for (int s = 0; s < mesh->SubMeshCount(); ++s)
                    for (int i : mesh->GetTriangles(s)) SolidColliderFaces.push_back(i + SolidFaceCount);
                SolidFaceCount += static_cast<int>(verts.size());
                AddCubeMesh(xi, yi, zi, false);
                break;
            case ColliderType::none:
                AddCubeMesh(xi, yi, zi, false);
                break;
        }
    }

    // Appends the cube at the voxel's position to either the solid or the no-collide lists. The
    // count is read as index base first and raised afterwards, so a second cube's indices start
    // right after the first one's vertices.
    void AddCubeMesh(int xi, int yi, int zi, bool solid) {
        const glm::vec3 p(static_cast<float>(xi), static_cast<float>(yi), static_cast<float>(zi));
        auto& verts = solid ? SolidColliderVertices : NoCollideVertices;
        auto& faces = solid ? SolidColliderFaces : NoCollideFaces;
        int& count = solid ? SolidFaceCount : NoCollideFaceCount;
        for (const glm::vec3& v : cube_->GetVertices()) verts.push_back(v + p);
        for (int s = 0; s < cube_->SubMeshCount(); ++s)
            for (int i : cube_->GetTriangles(s)) faces.push_back(i + count);
        count += cube_->VertexCount();
    }

    // Hands the render lists over and empties them; colliders stay for the final hand-over.
    void UpdateMesh() {
        // The lists are copied into the result before they are cleared.
        result_.sections.push_back({Vertices, Faces, UVs});
        Vertices.clear();
        UVs.clear();
        // Only the inner lists are emptied. Their number must stay the same, so that each section
        // has one list per material.
        for (auto& f : Faces) f.clear();
        // Render indices are relative to their section. The collider counts are left alone, as
        // those lists are not split.
        FaceCount = 0;
    }

    void CreateNewMeshObject() { UpdateMesh(); }

    Chunk& chunk_;
    const Mesh* cube_ = nullptr;
    Result result_;

    std::vector<glm::vec3> Vertices;
    std::vector<std::vector<int>> Faces;
    std::vector<glm::vec2> UVs;
    // Counts vertices, not faces: it grows by 4 per quad and by the vertex count per custom mesh.
    // Between voxels it equals Vertices.size(), and the two collider counts relate to their own
    // vertex lists in the same way.
    int FaceCount = 0;
    std::vector<glm::vec3> SolidColliderVertices;
    std::vector<int> SolidColliderFaces;
    int SolidFaceCount = 0;
    std::vector<glm::vec3> NoCollideVertices;
    std::vector<int> NoCollideFaces;
    int NoCollideFaceCount = 0;
};

}  // namespace kv::reference
