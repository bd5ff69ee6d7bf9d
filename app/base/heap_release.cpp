#include "app/base/heap_release.h"

#include <malloc.h>

namespace vf {

bool mapLargeAllocationsSeparately() {
    // A fixed threshold also stops the allocator from raising it each
    // time such a block is freed.
    return mallopt(M_MMAP_THRESHOLD, static_cast<int>(kSeparateMappingBytes)) == 1;
}

void returnFreeHeapToSystem() {
    malloc_trim(0);
}

}  // namespace vf
