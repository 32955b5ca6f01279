#pragma once
// Data work for chunks a spawn sequence is about to create, done ahead on the worker pool: the
// pure part of a terrain fill, the decoding of stored text. Each entry keeps the inputs it was
// made from; whoever takes it when the chunk is created checks them against the chunk and does
// the work itself when they differ, so a wrong guess costs time, never a different result.
// Main thread only (the work itself runs anywhere).
#include <cstddef>
#include <deque>
#include <memory>
#include <unordered_map>

#include <glm/glm.hpp>

#include "core/Index.h"
#include "platform/WorkerPool.h"

namespace kv {

// Where a chunk will stand once created: its index, side length and the local-to-world matrix
// its transform will have.
struct ChunkPlacement {
    Index index;
    int side = 0;
    glm::mat4 toWorld{1};
};

class PreparedChunkData {
public:
    virtual ~PreparedChunkData() = default;
    // Pure: touches only this object. Runs on a worker, or where it is taken.
    virtual void Run() = 0;
};

class ChunkPrefetch {
public:
    static bool Has(const Index& index) { return Entries().contains(index); }
    static std::size_t Size() { return Entries().size(); }
    // Queues the work on the shared pool, behind work that is waited for now.
    static void Add(const Index& index, std::shared_ptr<PreparedChunkData> data);
    // The entry for index if it is a T, finished (here, if no worker started it) and removed;
    // entries added before it that were not taken are guesses that went wrong and are dropped.
    // None when there is no such entry; an entry of another kind stays.
    template <class T>
    static std::shared_ptr<T> Take(const Index& index) {
        auto it = Entries().find(index);
        if (it == Entries().end()) return nullptr;
        auto typed = std::dynamic_pointer_cast<T>(it->second.data);
        if (!typed) return nullptr;
        return Finish(index) ? typed : nullptr;
    }
    static void Drop(const Index& index);
    static void Clear();

    // Entries taken that were made ahead, since start-up (for tests and figures).
    static inline std::size_t Taken = 0;

private:
    struct Entry {
        std::shared_ptr<PreparedChunkData> data;
        TaskHandle task;
    };
    static std::unordered_map<Index, Entry, IndexHash>& Entries();
    static std::deque<Index>& Order();
    // Removes the entry, drops the older ones and waits for its work; false if the work failed
    // (logged).
    static bool Finish(const Index& index);
};

}  // namespace kv
