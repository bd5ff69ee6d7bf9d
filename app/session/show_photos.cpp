#include "app/session/show_photos.h"

namespace vf {

void addSourceCounters(SessionCounters& into, const SessionCounters& taken) {
    into.photosSent += taken.photosSent;
    into.bytesSent += taken.bytesSent;
    into.sourceMemoryHits += taken.sourceMemoryHits;
    into.sourceMemoryMisses += taken.sourceMemoryMisses;
    into.sourceDiskHits += taken.sourceDiskHits;
    into.sourceDiskMisses += taken.sourceDiskMisses;
}

}  // namespace vf
