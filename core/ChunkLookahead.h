#pragma once
// Walks a spawn sequence's cells ahead of it and has the data of the chunks it will create
// prepared on the worker pool (ChunkPrefetch), in the order it will create them: a cell's own
// chunk, then its missing neighbours in direction order. It only guesses; the sequence itself
// is unchanged, and a chunk whose guess was wrong makes its data where it is created.
#include <cstddef>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "core/Index.h"

namespace kv {

class ChunkStore;
class ChunkFiller;
class SceneObject;

class ChunkLookahead {
public:
    // chunkTemplate: the manager's ChunkObject; rotation: the manager's, which chunks are made with.
    ChunkLookahead(Index origin, int range, int heightRange, const SceneObject& chunkTemplate, glm::quat rotation);

    // Prepares more until this many entries wait (nothing without workers or when chunks do not
    // make their own data).
    void TopUp();
    static std::size_t Window();

private:
    bool Wanted(const Index& cell) const;
    void Prepare(const Index& index);
    // To the next cell of the ring order that lies on its ring's shell: the cells inside were
    // seen in an earlier ring, and their chunks are made by then.
    void Advance();

    Index origin_;
    float wantedLimit_;
    int heightRange_;
    int range_;
    int ring_ = 0;
    Index cell_;
    const ChunkStore* store_;
    const ChunkFiller* filler_;
    glm::quat rotation_;
    glm::vec3 scale_;
    bool active_;
    std::size_t window_ = 0;  // Window(), once asked
};

}  // namespace kv
