#pragma once
// What a chunk asks of the components beside it on the chunk template. The voxel core owns these
// interfaces; the content layers implement them (region storage, terrain generators, the mesh
// builder) and the game scene puts the implementations on the template.
#include <memory>

#include "core/ChunkPrefetch.h"
#include "platform/Component.h"

namespace kv {

// Keeps a chunk's voxels between runs.
class ChunkStore : public Component {
public:
    // Fills the chunk from stored data; false when nothing is stored for it.
    virtual bool LoadData() = 0;
    // Keeps the chunk's voxels until the next world save writes them.
    virtual void SaveData() = 0;
    // Asked on the template, for a chunk that is about to be created: the decoding to do ahead,
    // when what is stored for it is known without reading a file; none otherwise.
    virtual std::shared_ptr<PreparedChunkData> PrepareLoad(const ChunkPlacement&) const { return nullptr; }
};

// Fills a new chunk that has no stored data.
class ChunkFiller : public Component {
public:
    // On return the chunk's voxels are filled, Empty tells whether all are 0, and VoxelsDone is set.
    virtual void FillChunk() = 0;
    // Asked on the template, for a chunk that is about to be created: the pure part of its fill
    // to do ahead; none when the filler has none.
    virtual std::shared_ptr<PreparedChunkData> PrepareFill(const ChunkPlacement&) const { return nullptr; }
};

// Turns the chunk's voxels into its meshes and colliders.
class ChunkMeshBuilder : public Component {
public:
    virtual void RebuildMesh() = 0;
    // The same rebuild, but what can be made on a worker is, and its results reach the meshes
    // and colliders through MeshHandOvers, in rebuild order. Everything else (children, links,
    // the mesh holder having a mesh) happens now, as in RebuildMesh.
    virtual void RebuildMeshDeferred() { RebuildMesh(); }
};

}  // namespace kv
