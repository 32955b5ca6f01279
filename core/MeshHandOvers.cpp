#include "core/MeshHandOvers.h"

#include <algorithm>
#include <exception>
#include <string>

#include "core/FrameBudget.h"
#include "platform/Log.h"

namespace kv {

std::deque<MeshHandOvers::Entry>& MeshHandOvers::Queue() {
    static std::deque<Entry> queue;
    return queue;
}

std::size_t MeshHandOvers::Limit() {
    // A run that replays exactly applies at the same points whatever the number of workers.
    if (ChunkPacing::replayable) return kReplayableLimit;
    // Enough to keep every worker busy while the main thread goes on, few enough that the
    // flush at the end of a slice stays short.
    return static_cast<std::size_t>(2 * std::max(WorkerPool::Shared().Workers(), 1) + 2);
}

void MeshHandOvers::Add(std::function<void()> work, std::function<void()> apply) {
    while (Queue().size() >= Limit()) ApplyFront();
    Queue().push_back({WorkerPool::Shared().Submit(std::move(work), WorkerPool::Priority::now, /*waited=*/true),
                       std::move(apply)});
}

void MeshHandOvers::ApplyFront() {
    Entry e = std::move(Queue().front());
    Queue().pop_front();
    try {
        if (e.error) std::rethrow_exception(e.error);
        e.task->Wait();
    } catch (const std::exception& ex) {
        Log::Error(std::string("Kavelt: A chunk mesh build failed: ") + ex.what());
        return;
    }
    e.apply();
}

void MeshHandOvers::ApplyReady() {
    // Which results are ready depends on the workers' timing; a replayable run waits for its
    // results where they are due instead (a full queue, the end of a slice).
    if (ChunkPacing::replayable) return;
    while (!Queue().empty() && Queue().front().task->Done()) ApplyFront();
}

void MeshHandOvers::Flush() {
    while (!Queue().empty()) ApplyFront();
}

void MeshHandOvers::FinishWork() {
    for (Entry& e : Queue()) {
        if (e.error) continue;
        try {
            e.task->Wait();
        } catch (...) {
            e.error = std::current_exception();  // Wait hands an error out once: keep it for the apply
        }
    }
}

void MeshHandOvers::Drop() {
    // Work reads the voxel arrays of the chunks it was made for: none may run once they go.
    for (Entry& e : Queue()) e.task->Cancel();
    FinishWork();
    Queue().clear();
}

}  // namespace kv
