#include "platform/HeapWarmUp.h"

#include <malloc.h>

#include <cstdlib>
#include <vector>

namespace kv {

void WarmUpHeap(std::size_t bytes) {
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    mallopt(M_MMAP_THRESHOLD, 8 << 20);
    constexpr std::size_t kBlock = 1 << 20;
    std::vector<void*> blocks;
    blocks.reserve(bytes / kBlock);
    for (std::size_t done = 0; done < bytes; done += kBlock) {
        void* p = std::malloc(kBlock);
        if (!p) break;
        // One write a page faults it in; volatile, so that the writes are not left out.
        volatile char* bytesOf = static_cast<volatile char*>(p);
        for (std::size_t at = 0; at < kBlock; at += 4096) bytesOf[at] = 0;
        blocks.push_back(p);
    }
    for (void* p : blocks) std::free(p);
}

}  // namespace kv
