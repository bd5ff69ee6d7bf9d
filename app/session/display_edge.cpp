#include "app/session/display_edge.h"

namespace vf {

int selectDisplayEdge(qint64 wanted) {
    for (const int edge : kDisplayEdges) {
        if (edge >= wanted) {
            return edge;
        }
    }
    return kDisplayEdges.back();
}

}  // namespace vf
