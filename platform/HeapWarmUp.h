#pragma once
// Faulting in heap memory ahead of need. Memory the process takes from the system for the first
// time costs a page fault per page when first touched; the first frames of a window allocate
// tens of megabytes (chunk data, meshes, the GL driver's copies of them) and pay several
// milliseconds for it. WarmUpHeap touches that much once, before the first frame, and keeps it
// in the allocator for the main thread's later allocations.
#include <cstddef>

namespace kv {

// Keeps freed memory in the allocator from now on (up to 512 MiB at the top of the heap) and
// serves blocks up to 8 MiB from the heap rather than from fresh mappings, then faults in `bytes`.
void WarmUpHeap(std::size_t bytes);

}  // namespace kv
