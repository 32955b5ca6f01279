/*
 * Turns a chunk of voxel ids into render sections plus two collider lists, one solid and one
 * no-collide. StepByStepMesher walks the voxels, asks its Source for ids, block types and
 * settings, and appends quads or whole custom meshes to working lists that share running vertex
 * counters. When the render lists near the 16-bit index limit they move into a section and start
 * again from zero, while the collider lists run on to the end. WorldSource answers those questions
 * from the plain arrays of a World, and ArrayReferenceMesher joins the two. The order in which
 * faces are appended is part of the result, because it is compared entry by entry.
 */
#pragma once
// A step-by-step chunk mesher that follows the documented rebuild literally: every neighbour
// read goes through a GetVoxel that follows neighbour chunks, every block property through a
// block type lookup, every list grows by push_back. Tests compare ChunkMesher with it list by
// list, and the mesher benchmark runs it as the baseline.
//
// Where ChunkMesher deliberately departs from the reference procedure, this one departs the
// same way: colliders are gathered for the whole chunk (a split hands over render lists only),
// an id without a block type is reported once per build and drawn as empty space, sub-mesh
// indices are clamped to the materials, and a custom mesh lends one UV per vertex.
#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "content/meshing/BlockPropsTable.h"
#include "content/meshing/UnitCubeMesh.h"
#include "core/VoxelEnums.h"
#include "platform/Log.h"
#include "platform/Mesh.h"

namespace kv::reference {

// One render mesh. Each entry of faces is the triangle list of one sub-mesh, its indices count
// from this section's first vertex, and uvs runs parallel to vertices.
struct Section {
    std::vector<glm::vec3> vertices;
    std::vector<std::vector<int>> faces;
    std::vector<glm::vec2> uvs;
};

// Collider indices refer to the chunk-wide vertex lists, not to a section. Even an empty chunk
// gives one section, since the final hand-over is unconditional.
struct Result {
    std::vector<Section> sections;   // extension objects in order, then the chunk's own mesh
    std::vector<glm::vec3> solidVertices;
    std::vector<int> solidFaces;
    std::vector<glm::vec3> noCollideVertices;
    std::vector<int> noCollideFaces;
};

// Input of a build. The voxel arrays, block types and cube are borrowed, so they must outlive
// every build that reads them.
struct World {
    int side = 16;
    const std::uint16_t* center = nullptr;                 // side³, x + y·S + z·S²
    std::array<const std::uint16_t*, 6> neighbours{};     // by Direction; nullptr = not loaded
    std::vector<const BlockTypeInfo*> blocks;              // block table; nullptr = no type
    bool showBorderFaces = false;
    bool generateColliders = true;
    // Width of one tile in texture coordinates; padding is a fraction of that width taken off each
    // edge.
    float textureUnit = 1.0f;
    float texturePadding = 0.0f;
    const Mesh* cube = nullptr;
    int materialCount = 1;
};

// The rebuild itself, on any Source: Side(), GetVoxel(x, y, z) and GetAdjacentVoxel(x, y, z, d)
// (65535 where a chunk is not loaded), GetVoxelType(id) (none for an id without a type),
// ReportInvalid(id), GetTextureOffset(id, facing), Cube(), MaterialCount(), Begin() and the
// settings ShowBorderFaces(), GenerateColliders(), TextureUnit(), TexturePadding().
template <class Source>
class StepByStepMesher {
public:
    explicit StepByStepMesher(Source source) : src_(std::move(source)) {}

    // Returns a copy, so the result may outlive a temporary mesher.
    Result RebuildMesh() { return Rebuild(); }

    // The same build into lists kept from the previous one, as the real mesher keeps its
    // buffers: the result stays valid until the next build.
    const Result& Rebuild() {
        // Only the counter goes back to zero; the old sections stay in result_ so that UpdateMesh
        // can refill their buffers.
        usedSections_ = 0;
        Vertices.clear();
        UVs.clear();
        FaceCount = 0;
        SolidColliderVertices.clear();
        SolidColliderFaces.clear();
        SolidFaceCount = 0;
        NoCollideVertices.clear();
        NoCollideFaces.clear();
        NoCollideFaceCount = 0;
        // Has to come before the first read: a source may refresh its neighbour links or forget
        // the ids it reported here.
        src_.Begin();
        // At least one list must exist, or the clamp in FaceList would have an upper bound of -1.
        Faces.resize(static_cast<std::size_t>(std::max(src_.MaterialCount(), 1)));
        for (auto& f : Faces) f.clear();
        const int s = src_.Side();
        // z runs fastest here although x is contiguous in storage. Changing the nesting would
        // reorder every output list.
        for (int x = 0; x < s; ++x)
            for (int y = 0; y < s; ++y)
                for (int z = 0; z < s; ++z) {
                    const std::uint16_t id = src_.GetVoxel(x, y, z);
                    // 65535 is skipped before the type lookup, because WorldSource resolves it to
                    // block 0 and it would otherwise pass as a real block.
                    if (id == 0 || id == 65535) continue;
                    const BlockTypeInfo* type = src_.GetVoxelType(id);
                    if (!type) {
                        src_.ReportInvalid(id);
                        continue;
                    }
                    if (type->VCustomMesh) {
                        // A custom mesh is kept or dropped whole: one non-solid neighbour is
                        // enough to keep it, and when it is dropped its colliders go too.
                        if (!CheckAllAdjacent(x, y, z)) CreateCustomMesh(id, x, y, z, type->VMesh);
                        continue;
                    }
                    // Emission order of the faces, which is not the enum's order (up, down, right,
                    // left, forward, back). The cast to Facing below relies on both enums
                    // numbering the sides alike.
                    static constexpr Direction order[6] = {Direction::forward, Direction::back,
                                                           Direction::up,      Direction::down,
                                                           Direction::right,   Direction::left};
                    for (Direction d : order)
                        if (CheckAdjacent(x, y, z, d, type->VTransparency))
                            CreateFace(id, static_cast<Facing>(d), type->VColliderType, x, y, z);
                    // Independent of the face tests above, so a block buried on all six sides
                    // still adds its no-collide cube.
                    if (type->VColliderType == ColliderType::none && src_.GenerateColliders())
                        AddCubeMesh(x, y, z, false);
                }
        // Must run before the resize: it hands over the last section and so settles how many are
        // in use. The resize then drops leftovers of a longer previous build.
        UpdateMesh();
        result_.sections.resize(usedSections_);
        result_.solidVertices = SolidColliderVertices;
        result_.solidFaces = SolidColliderFaces;
        result_.noCollideVertices = NoCollideVertices;
        result_.noCollideFaces = NoCollideFaces;
        return result_;
    }

private:
    // A neighbour without a block type looks like empty space.
    Transparency NeighbourTransparency(std::uint16_t id) const {
        if (const BlockTypeInfo* t = src_.GetVoxelType(id)) return t->VTransparency;
        const BlockTypeInfo* empty = src_.GetVoxelType(0);
        return empty ? empty->VTransparency : Transparency::semiTransparent;
    }

    // Decides whether a block of the given transparency shows its face in that direction. A
    // transparent block shows it only against something not transparent, so glass next to glass
    // has no inner face, while two semi-transparent blocks both draw the shared one. Towards empty
    // space the outcome follows the transparency of block 0.
    bool CheckAdjacent(int x, int y, int z, Direction direction, Transparency transparency) const {
        const std::uint16_t v = src_.GetAdjacentVoxel(x, y, z, direction);
        // An unloaded neighbour is settled before any type lookup: the top face is always drawn,
        // the others only with border faces on.
        if (v == 65535) return src_.ShowBorderFaces() || direction == Direction::up;
        const Transparency t = NeighbourTransparency(v);
        if (transparency == Transparency::transparent) return t != Transparency::transparent;
        return t != Transparency::solid;
    }

    // Has no special case for unloaded neighbours, unlike CheckAdjacent: 65535 goes through the
    // type lookup, which in WorldSource yields block 0.
    bool CheckAllAdjacent(int x, int y, int z) const {
        for (int d = 0; d < 6; ++d)  // up, down, right, left, forward, back
            if (NeighbourTransparency(src_.GetAdjacentVoxel(x, y, z, static_cast<Direction>(d))) !=
                Transparency::solid)
                return false;
        return true;
    }

    // With two lists, index 5 gives list 1 and index -1 gives list 0. The reference survives a
    // split, as UpdateMesh empties the inner lists without resizing Faces.
    std::vector<int>& FaceList(const BlockTypeInfo& type) {
        const int last = static_cast<int>(Faces.size()) - 1;
        return Faces[static_cast<std::size_t>(std::clamp(type.VSubmeshIndex, 0, last))];
    }

    // Appends one quad: c holds the render corners, k the collider corners. A voxel's centre lies
    // on its integer coordinates, so the right face of x = 3 is at 3.5.
    void CreateFace(std::uint16_t voxel, Facing facing, ColliderType colliderType, int xi,
                    int yi, int zi) {
        // Render quads reach 0.0001 past the cell edge within their own plane, so neighbouring
        // quads overlap slightly. The plane itself and the collider corners stay at exactly 0.5.
        const float e = 0.5001f, h = 0.5f;
        const float x = static_cast<float>(xi), y = static_cast<float>(yi),
                    z = static_cast<float>(zi);
        std::vector<int>& list = FaceList(*src_.GetVoxelType(voxel));
        glm::vec3 c[4], k[4];
        // Corners are listed so that the triangle 0, 1, 3 has its cross product pointing outward.
        // On the four side faces corners 0 and 1 form the upper edge, which receives vmax below.
        switch (facing) {
            case Facing::up:
                c[0] = {x - e, y + h, z + e}; c[1] = {x + e, y + h, z + e};
                c[2] = {x + e, y + h, z - e}; c[3] = {x - e, y + h, z - e};
                k[0] = {x - h, y + h, z + h}; k[1] = {x + h, y + h, z + h};
                k[2] = {x + h, y + h, z - h}; k[3] = {x - h, y + h, z - h};
                break;
            case Facing::down:
                c[0] = {x - e, y - h, z - e}; c[1] = {x + e, y - h, z - e};
                c[2] = {x + e, y - h, z + e}; c[3] = {x - e, y - h, z + e};
                k[0] = {x - h, y - h, z - h}; k[1] = {x + h, y - h, z - h};
                k[2] = {x + h, y - h, z + h}; k[3] = {x - h, y - h, z + h};
                break;
            case Facing::right:
                c[0] = {x + h, y + e, z - e}; c[1] = {x + h, y + e, z + e};
                c[2] = {x + h, y - e, z + e}; c[3] = {x + h, y - e, z - e};
                k[0] = {x + h, y + h, z - h}; k[1] = {x + h, y + h, z + h};
                k[2] = {x + h, y - h, z + h}; k[3] = {x + h, y - h, z - h};
                break;
            case Facing::left:
                c[0] = {x - h, y + e, z + e}; c[1] = {x - h, y + e, z - e};
                c[2] = {x - h, y - e, z - e}; c[3] = {x - h, y - e, z + e};
                k[0] = {x - h, y + h, z + h}; k[1] = {x - h, y + h, z - h};
                k[2] = {x - h, y - h, z - h}; k[3] = {x - h, y - h, z + h};
                break;
            case Facing::forward:
                c[0] = {x + e, y + e, z + h}; c[1] = {x - e, y + e, z + h};
                c[2] = {x - e, y - e, z + h}; c[3] = {x + e, y - e, z + h};
                k[0] = {x + h, y + h, z + h}; k[1] = {x - h, y + h, z + h};
                k[2] = {x - h, y - h, z + h}; k[3] = {x + h, y - h, z + h};
                break;
            case Facing::back:
                c[0] = {x - e, y + e, z - h}; c[1] = {x + e, y + e, z - h};
                c[2] = {x + e, y - e, z - h}; c[3] = {x - e, y - e, z - h};
                k[0] = {x - h, y + h, z - h}; k[1] = {x + h, y + h, z - h};
                k[2] = {x + h, y - h, z - h}; k[3] = {x - h, y - h, z - h};
                break;
        }
        for (const auto& v : c) Vertices.push_back(v);
        // Solid quads are added only for faces that are drawn, so cube blocks contribute just
        // their exposed surface.
        const bool collide = colliderType == ColliderType::cube && src_.GenerateColliders();
        if (collide)
            for (const auto& v : k) SolidColliderVertices.push_back(v);
        const float unit = src_.TextureUnit();
        const float pad = unit * src_.TexturePadding();
        const glm::vec2 o = src_.GetTextureOffset(voxel, facing);
        // With unit 0.25, padding 0.01 and tile (1, 0), pad is 0.0025, u runs from 0.2525 to
        // 0.4975 and v from 0.0025 to 0.2475. Results are compared exactly, so regrouping the
        // terms could change the last bit.
        const float umin = unit * o.x + pad, umax = unit + unit * o.x - pad;
        const float vmin = unit * o.y + pad, vmax = unit + unit * o.y - pad;
        UVs.push_back({umin, vmax});
        UVs.push_back({umax, vmax});
        UVs.push_back({umax, vmin});
        UVs.push_back({umin, vmin});
        // The base is taken before the counter moves on: with 4 vertices present the quad's
        // indices are 4, 5, 7, 5, 6, 7.
        const int b = FaceCount;
        for (int i : {b, b + 1, b + 3, b + 1, b + 2, b + 3}) list.push_back(i);
        if (collide) {
            const int s = SolidFaceCount;
            for (int i : {s, s + 1, s + 3, s + 1, s + 2, s + 3}) SolidColliderFaces.push_back(i);
            SolidFaceCount += 4;
        }
        FaceCount += 4;
        // Checked after the append. With quads alone the first size past the limit is 65532, so a
        // section holds 16383 faces. If that was the chunk's last face, the final section is
        // empty.
        if (Vertices.size() > 65530) CreateNewMeshObject();
    }

    void CreateCustomMesh(std::uint16_t voxel, int xi, int yi, int zi, const Mesh* mesh) {
        const BlockTypeInfo& type = *src_.GetVoxelType(voxel);
        std::vector<int>& list = FaceList(type);
        // Leaves before anything is appended, so such a voxel has neither render geometry nor
        // colliders.
        if (!mesh) {
            Log::Error("Kavelt: The voxel id " + std::to_string(voxel) +
                       " uses a custom mesh, but no mesh has been assigned!");
            return;
        }
        const auto& verts = mesh->GetVertices();
        // Splits beforehand so that one mesh never spans two sections: at 65528 vertices a mesh of
        // 4 still fits, one of 8 starts a new section. FaceCount may become zero here, so it must
        // not be read earlier.
        if (Vertices.size() + verts.size() >= 65535) CreateNewMeshObject();
        const glm::vec3 p(static_cast<float>(xi), static_cast<float>(yi), static_cast<float>(zi));
        std::vector<glm::vec3> rotated;
        for (const glm::vec3& v : verts) {
            // Quarter and half turns about the vertical axis, applied before the offset so the
            // mesh turns around its voxel's centre. For example, left takes (0, 0, 1) to (-1, 0,
            // 0).
            switch (type.VRotation) {
                case MeshRotation::none: rotated.push_back(v); break;
                case MeshRotation::back: rotated.push_back({-v.x, v.y, -v.z}); break;
                case MeshRotation::left: rotated.push_back({-v.z, v.y, v.x}); break;
                case MeshRotation::right: rotated.push_back({v.z, v.y, -v.x}); break;
            }
        }
        for (const glm::vec3& v : rotated) Vertices.push_back(v + p);
        const auto& uvs = mesh->GetUVs();
        // Walks the vertices, not the coordinates, so UVs stays as long as Vertices: missing
        // entries become zero and surplus ones are dropped.
        for (std::size_t i = 0; i < verts.size(); ++i)
            UVs.push_back(i < uvs.size() ? uvs[i] : glm::vec2(0.0f));
        // All sub-meshes of the custom mesh land in the one list chosen by the block type.
        for (int s = 0; s < mesh->SubMeshCount(); ++s)
            for (int i : mesh->GetTriangles(s)) list.push_back(i + FaceCount);
        FaceCount += static_cast<int>(verts.size());
        if (!src_.GenerateColliders()) return;
        switch (type.VColliderType) {
            case ColliderType::cube:
                AddCubeMesh(xi, yi, zi, true);
                break;
            // The rotated shape becomes solid, and a full cube joins the no-collide list as well.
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

    // Appends the entire cube, without face culling or rotation, to the solid or the no-collide
    // lists. The matching counter is the index base and advances only after the triangles are
    // written.
    void AddCubeMesh(int xi, int yi, int zi, bool solid) {
        const Mesh& cube = src_.Cube();
        const glm::vec3 p(static_cast<float>(xi), static_cast<float>(yi), static_cast<float>(zi));
        auto& verts = solid ? SolidColliderVertices : NoCollideVertices;
        auto& faces = solid ? SolidColliderFaces : NoCollideFaces;
        int& count = solid ? SolidFaceCount : NoCollideFaceCount;
        for (const glm::vec3& v : cube.GetVertices()) verts.push_back(v + p);
        for (int s = 0; s < cube.SubMeshCount(); ++s)
            for (int i : cube.GetTriangles(s)) faces.push_back(i + count);
        count += cube.VertexCount();
    }

    // Hands the render lists over and empties them; colliders stay for the final hand-over.
    void UpdateMesh() {
        // Reuses a section left from the previous build if there is one; assign then overwrites
        // its contents and can keep its capacity.
        if (usedSections_ == result_.sections.size()) result_.sections.emplace_back();
        Section& section = result_.sections[usedSections_++];
        section.vertices.assign(Vertices.begin(), Vertices.end());
        section.faces.resize(Faces.size());
        for (std::size_t i = 0; i < Faces.size(); ++i) section.faces[i].assign(Faces[i].begin(), Faces[i].end());
        section.uvs.assign(UVs.begin(), UVs.end());
        Vertices.clear();
        UVs.clear();
        for (auto& f : Faces) f.clear();
        // Reset together with Vertices so that the next section's indices start at 0. The collider
        // counters must keep running, since their lists are not emptied here.
        FaceCount = 0;
    }

    void CreateNewMeshObject() { UpdateMesh(); }

    Source src_;
    Result result_;
    std::size_t usedSections_ = 0;

    std::vector<glm::vec3> Vertices;
    std::vector<std::vector<int>> Faces;
    std::vector<glm::vec2> UVs;
    // Counts vertices, not faces: it is the index that the next vertex of the current section will
    // get.
    int FaceCount = 0;
    std::vector<glm::vec3> SolidColliderVertices;
    std::vector<int> SolidColliderFaces;
    int SolidFaceCount = 0;
    std::vector<glm::vec3> NoCollideVertices;
    std::vector<int> NoCollideFaces;
    int NoCollideFaceCount = 0;
};


// The chunk and its six neighbours as plain arrays, the block table as a list.
class WorldSource {
public:
    explicit WorldSource(const World& world) : w_(world) {}

    void Begin() { reported_.clear(); }
    int Side() const { return w_.side; }
    int MaterialCount() const { return w_.materialCount; }
    bool ShowBorderFaces() const { return w_.showBorderFaces; }
    bool GenerateColliders() const { return w_.generateColliders; }
    float TextureUnit() const { return w_.textureUnit; }
    float TexturePadding() const { return w_.texturePadding; }
    const Mesh& Cube() const { return w_.cube ? *w_.cube : UnitCubeMesh(); }

    // Accepts coordinates up to one side length outside the chunk along a single axis, which is
    // all a step to an adjacent voxel needs.
    std::uint16_t GetVoxel(int x, int y, int z) const {
        const int s = w_.side;
        auto in = [s](int v) { return v >= 0 && v < s; };
        if (in(x) && in(y) && in(z)) return w_.center[x + y * s + z * s * s];
        Direction d = x < 0 ? Direction::left : x >= s ? Direction::right
                    : y < 0 ? Direction::down : y >= s ? Direction::up
                    : z < 0 ? Direction::back : Direction::forward;
        const std::uint16_t* n = w_.neighbours[static_cast<std::size_t>(d)];
        if (!n) return 65535;
        // Wraps the outside coordinate into the neighbour's own range and leaves the other two
        // unchanged: with side 16, -1 becomes 15 and 16 becomes 0.
        x = (x + s) % s;
        y = (y + s) % s;
        z = (z + s) % s;
        return n[x + y * s + z * s * s];
    }

    std::uint16_t GetAdjacentVoxel(int x, int y, int z, Direction d) const {
        switch (d) {
            case Direction::up: ++y; break;
            case Direction::down: --y; break;
            case Direction::right: ++x; break;
            case Direction::left: --x; break;
            case Direction::forward: ++z; break;
            case Direction::back: --z; break;
        }
        return GetVoxel(x, y, z);
    }

    // The block type of an id; 65535 reads as 0. nullptr when the id has none.
    const BlockTypeInfo* GetVoxelType(std::uint16_t id) const {
        if (id == 65535) id = 0;
        if (id >= w_.blocks.size()) return nullptr;
        return w_.blocks[id];
    }

    void ReportInvalid(std::uint16_t id) {
        // insert reports whether the id was new, so repeats within a build stay silent until Begin
        // clears the set.
        if (reported_.insert(id).second) Log::Error("Kavelt: Invalid voxel id: " + std::to_string(id));
    }

    // Needs an id that has a block type; Rebuild has already found one before it creates a face.
    glm::vec2 GetTextureOffset(std::uint16_t voxel, Facing facing) const {
        const BlockTypeInfo* type = GetVoxelType(voxel);
        const std::vector<glm::vec2>& tiles = type->VTexture;
        if (tiles.empty()) {
            Log::Warning("Kavelt: Block " + std::to_string(voxel) +
                         " has no defined textures! Using default texture.");
            return {0.0f, 0.0f};
        }
        if (!type->VCustomSides) return tiles[0];
        const auto i = static_cast<std::size_t>(facing);
        // A facing beyond the list takes the last tile: with three tiles, left, forward and back
        // all use the third.
        return i < tiles.size() ? tiles[i] : tiles.back();
    }

private:
    // Held by reference, so the World must outlive the mesher; a temporary one lasts only for the
    // full expression that creates it.
    const World& w_;
    std::set<std::uint16_t> reported_;
};

class ArrayReferenceMesher : public StepByStepMesher<WorldSource> {
public:
    explicit ArrayReferenceMesher(const World& world) : StepByStepMesher(WorldSource(world)) {}
};

}  // namespace kv::reference
