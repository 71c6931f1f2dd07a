// Storage for nodes: bump allocation from 64 KiB blocks, with no per-node header.
#ifndef VORNCOMMON_DOM_NODEARENA_H
#define VORNCOMMON_DOM_NODEARENA_H

#include <cstddef>

namespace VornCommon {
namespace NodeArena {

/// Memory for one node of `size` bytes (8-byte aligned); throws std::bad_alloc.
void* allocate(std::size_t size);
/// Gives back what allocate(size) returned; any thread may call it, also after the allocating
/// thread has ended. A block returns to the heap when its last node is freed.
void deallocate(void* p, std::size_t size) noexcept;

} // namespace NodeArena
} // namespace VornCommon

#endif
