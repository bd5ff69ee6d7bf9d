#pragma once

#include <QtGlobal>

namespace vf {

// Blocks of at least this many bytes get a memory mapping of their own.
inline constexpr qint64 kSeparateMappingBytes = 1024 * 1024;

// From now on every heap block of kSeparateMappingBytes or more (a decoded
// picture, a downloaded photo, a rendition) is mapped on its own and goes
// back to the system as soon as it is freed. Without this the allocator
// soon keeps such blocks inside its heaps, where pictures decoded on
// worker threads and freed on the main thread leave free memory that it
// never returns, so that every show leaves the process larger than
// before. Returns false when the allocator refused the setting.
bool mapLargeAllocationsSeparately();

// Gives the free pages inside the heaps back to the system: what a show
// freed when it ended no longer counts as the process's memory.
void returnFreeHeapToSystem();

}  // namespace vf
