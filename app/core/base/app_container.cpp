#include "app/core/base/app_container.h"

namespace vf {

namespace {
AppContainer* g_global = nullptr;
}

AppContainer::~AppContainer() {
    // A value may use the values created before it, so the newest goes first.
    for (auto it = creationOrder_.rbegin(); it != creationOrder_.rend(); ++it) {
        entries_[*it].value.reset();
    }
    if (g_global == this) {
        g_global = nullptr;
    }
}

AppContainer* AppContainer::global() {
    return g_global;
}
void AppContainer::setGlobal(AppContainer* container) {
    g_global = container;
}

}  // namespace vf
