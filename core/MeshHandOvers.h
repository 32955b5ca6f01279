#pragma once
// Mesh results that rebuilds left to a worker, applied on the main thread in the order of the
// rebuilds. The chunk work flushes them before it waits for a frame, so nothing outside a
// budgeted slice ever sees a rebuild whose result is still out. A result whose chunk has gone,
// or whose chunk was rebuilt again since, is dropped by its own apply step.
// Main thread only (the work itself runs anywhere).
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>

#include "platform/WorkerPool.h"

namespace kv {

class MeshHandOvers {
public:
    // At most this many results are out at once; adding one more applies the oldest first.
    static std::size_t Limit();
    // Limit() for runs that replay exactly (ChunkPacing): enough for 14 workers.
    static constexpr std::size_t kReplayableLimit = 30;
    // Queues work on the shared pool (before work done ahead) and apply for after it.
    static void Add(std::function<void()> work, std::function<void()> apply);
    // Applies the finished results at the front, without waiting (nothing in a replayable run).
    static void ApplyReady();
    // Applies every result, waiting for (or doing) the work still out.
    static void Flush();
    // Waits for (or does) the work still out, and applies nothing: afterwards no work reads
    // what it was given, and the results wait for their turn as before.
    static void FinishWork();
    // Forgets every result: work not started never runs, running work is waited for, and
    // nothing is applied.
    static void Drop();
    static std::size_t Pending() { return Queue().size(); }

private:
    struct Entry {
        TaskHandle task;
        std::function<void()> apply;
        std::exception_ptr error;  // what the work threw, once FinishWork has seen it
    };
    static std::deque<Entry>& Queue();
    static void ApplyFront();
};

}  // namespace kv
