/*
 * Pairs a map of prepared entries with a queue that remembers the order in which they were added.
 * Add submits the work and records the index in both; Take leads to Finish, which uses the queue
 * to cancel what was added earlier and then waits for the task. Each removal has to update both
 * containers, or a leftover index would later be treated as a live guess.
 */
#include "core/ChunkPrefetch.h"

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "platform/Log.h"

namespace kv {

std::unordered_map<Index, ChunkPrefetch::Entry, IndexHash>& ChunkPrefetch::Entries() {
    static std::unordered_map<Index, Entry, IndexHash> entries;
    return entries;
}

std::deque<Index>& ChunkPrefetch::Order() {
    static std::deque<Index> order;
    return order;
}

void ChunkPrefetch::Add(const Index& index, std::shared_ptr<PreparedChunkData> data) {
    if (!data || Has(index)) return;
    // The task holds its own reference to data, so the object outlives an entry erased while its
    // work is running.
    TaskHandle task = WorkerPool::Shared().Submit([data] { data->Run(); }, WorkerPool::Priority::ahead, /*waited=*/true);
    Entries().emplace(index, Entry{std::move(data), std::move(task)});
    Order().push_back(index);
}

bool ChunkPrefetch::Finish(const Index& index) {
    auto it = Entries().find(index);
    // Moved out first, because erasing the entry destroys its handle.
    TaskHandle task = std::move(it->second.task);
    Entries().erase(it);
    std::deque<Index>& order = Order();
    if (auto at = std::find(order.begin(), order.end(), index); at != order.end()) {
        // With A, B, C queued, taking C cancels A and B and leaves the queue empty.
        const std::vector<Index> stale(order.begin(), at);
        order.erase(order.begin(), at + 1);
        for (const Index& s : stale)
            if (auto e = Entries().find(s); e != Entries().end()) {
                e->second.task->Cancel();
                Entries().erase(e);
            }
    }
    try {
        task->Wait();  // not started: it runs here
    } catch (const std::exception& e) {
        Log::Error(std::string("Kavelt: Work prepared for chunk ") + index.ToString() + " failed: " + e.what());
        // The entry is already gone, so Take returns null and the caller does the work itself.
        return false;
    }
    ++Taken;
    return true;
}

void ChunkPrefetch::Drop(const Index& index) {
    auto it = Entries().find(index);
    if (it == Entries().end()) return;
    it->second.task->Cancel();
    Entries().erase(it);
    std::erase(Order(), index);
}

void ChunkPrefetch::Clear() {
    for (auto& [index, entry] : Entries()) entry.task->Cancel();
    Entries().clear();
    Order().clear();
}

}  // namespace kv
