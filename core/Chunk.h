#pragma once
// Chunk: owns the voxels of one S×S×S cube of the world, reads and writes them (also across its
// borders through the neighbour links), obtains its data when created and, after every frame,
// rebuilds its mesh or saves and removes itself when flagged.
#include <array>
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "core/Index.h"
#include "core/VoxelEnums.h"
#include "platform/Component.h"
#include "platform/Routine.h"

namespace kv {

class ChunkMeshBuilder;
class SceneObject;

class Chunk : public Behaviour<Chunk> {
public:
    static constexpr std::uint16_t kNotLoaded = 65535;

    std::vector<std::uint16_t> VoxelData;
    Index ChunkIndex;
    std::array<Chunk*, 6> NeighborChunks{};  // slot i: Direction i
    bool Empty = false;
    bool Fresh = false;
    bool EnableTimeout = false;
    bool DisableMesh = false;
    bool FlaggedToRemove = false;
    float Lifetime = 0;
    bool FlaggedToUpdate = false;
    bool VoxelsDone = false;
    int SideLength = 0;
    int SquaredSideLength = 0;
    ChunkMeshBuilder* MeshCreator = nullptr;
    SceneObject* MeshContainer = nullptr;  // template
    SceneObject* ChunkCollider = nullptr;  // template

    // True only while the chunk obtains its data during its creation: its voxels are then the
    // fresh array of zeros, so data prepared ahead may simply replace it.
    bool ObtainingData = false;

    static inline int CurrentChunkDataRequests = 0;

    void OnCreate() override;
    void OnFrame() override;
    void OnAfterFrame() override;
    void OnDestroyed() override;

    // Voxel access across borders: 65535 / dropped write where a needed neighbour is missing.
    std::uint16_t GetVoxel(int x, int y, int z) const;
    std::uint16_t GetVoxel(const Index& i) const { return GetVoxel(i.x, i.y, i.z); }
    void SetVoxel(int x, int y, int z, std::uint16_t data, bool updateMesh);
    void SetVoxel(const Index& i, std::uint16_t data, bool updateMesh) { SetVoxel(i.x, i.y, i.z, data, updateMesh); }

    // Direct array access inside the chunk: no border crossing, no flags.
    std::uint16_t GetVoxelSimple(int raw) const { return VoxelData[raw]; }
    std::uint16_t GetVoxelSimple(int x, int y, int z) const { return VoxelData[Raw(x, y, z)]; }
    std::uint16_t GetVoxelSimple(const Index& i) const { return VoxelData[Raw(i.x, i.y, i.z)]; }
    void SetVoxelSimple(int raw, std::uint16_t data) { VoxelData[raw] = data; }
    void SetVoxelSimple(int x, int y, int z, std::uint16_t data) { VoxelData[Raw(x, y, z)] = data; }
    void SetVoxelSimple(const Index& i, std::uint16_t data) { VoxelData[Raw(i.x, i.y, i.z)] = data; }

    int GetDataLength() const { return static_cast<int>(VoxelData.size()); }
    void ClearVoxelData();
    // Gives VoxelData its side³ voxels, all 0, unless it has them. While a chunk obtains its
    // data at creation, the array is left empty when data made ahead waits for it, which brings
    // its own; whoever fills the chunk otherwise calls this first.
    void EnsureVoxelData();
    // Before VoxelData changes outside the chunk's creation: mesh work still out may be reading
    // it (or its neighbours'), so that work is finished first. Its results stay out, and the
    // rebuild count lets a later rebuild win over them.
    void PrepareVoxelWrite();
    void UpdateNeighborsIfNeeded(int x, int y, int z);
    void FlagToUpdate() { FlaggedToUpdate = true; }
    void FlagToRemove() { FlaggedToRemove = true; }

    Index GetAdjacentIndex(int x, int y, int z, Direction direction) const;
    Index GetAdjacentIndex(const Index& i, Direction direction) const {
        return GetAdjacentIndex(i.x, i.y, i.z, direction);
    }
    Index PositionToVoxelIndex(glm::vec3 position) const;
    Index PositionToVoxelIndex(glm::vec3 position, glm::vec3 normal, bool returnAdjacent) const;
    glm::vec3 VoxelIndexToPosition(int x, int y, int z) const;
    glm::vec3 VoxelIndexToPosition(const Index& i) const { return VoxelIndexToPosition(i.x, i.y, i.z); }

    bool TryLoadVoxelData();
    void GenerateVoxelData();
    void AddToQueueWhenReady();
    // deferHandOver: with workers (or in a replayable run, see ChunkPacing), the mesh and
    // collider data are made on one and reach the chunk through MeshHandOvers (the update
    // queue's rebuilds); edits rebuild at once.
    void RebuildMesh(bool deferHandOver = false);
    void ConnectNeighbors();
    void GetNeighbors();

    bool Inside(int x, int y, int z) const {
        return static_cast<unsigned>(x) < static_cast<unsigned>(SideLength) &&
               static_cast<unsigned>(y) < static_cast<unsigned>(SideLength) &&
               static_cast<unsigned>(z) < static_cast<unsigned>(SideLength);
    }
    int Raw(int x, int y, int z) const { return x + y * SideLength + z * SquaredSideLength; }

private:
    // Walks the links to the chunk that holds (x, y, z) and makes the coordinates local to it.
    Chunk* Locate(int& x, int& y, int& z) const;
    void SaveAndRemove();
    Routine AddToQueueWhenReadyRoutine();
    Routine RequestDataRoutine();
};

}  // namespace kv
