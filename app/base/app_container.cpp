#include "app/base/app_container.h"

namespace vf {

AppContainer::~AppContainer() {
    // A value may use the values created before it, so the newest goes first.
    for (auto it = creationOrder_.rbegin(); it != creationOrder_.rend(); ++it) {
        entries_[*it].value.reset();
    }
}

}  // namespace vf
