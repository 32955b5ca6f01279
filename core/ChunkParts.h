#pragma once
// What a chunk asks of the components beside it on the chunk template. The voxel core owns these
// interfaces; the content layers implement them (region storage, terrain generators, the mesh
// builder) and the game scene puts the implementations on the template.
#include "platform/Component.h"

namespace kv {

// Keeps a chunk's voxels between runs.
class ChunkStore : public Component {
public:
    // Fills the chunk from stored data; false when nothing is stored for it.
    virtual bool LoadData() = 0;
    // Keeps the chunk's voxels until the next world save writes them.
    virtual void SaveData() = 0;
};

// Fills a new chunk that has no stored data.
class ChunkFiller : public Component {
public:
    // On return the chunk's voxels are filled, Empty tells whether all are 0, and VoxelsDone is set.
    virtual void FillChunk() = 0;
};

// Turns the chunk's voxels into its meshes and colliders.
class ChunkMeshBuilder : public Component {
public:
    virtual void RebuildMesh() = 0;
};

}  // namespace kv
