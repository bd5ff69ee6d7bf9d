#include "app/ui/shell/show_stand_in.h"

#include "app/ui/components/engine_singleton.h"

namespace vf {

ShowStandIn* ShowStandIn::create(QQmlEngine* engine, QJSEngine* scriptEngine) {
    Q_UNUSED(scriptEngine)
    return engineSingleton<ShowStandIn>(engine);
}

void ShowStandIn::setShow(int currentIndex, int itemCount) {
    const int position = itemCount > 0 ? qBound(0, currentIndex, itemCount - 1) + 1 : 0;
    if (position != position_ || itemCount != itemCount_) {
        position_ = position;
        itemCount_ = itemCount;
        emit changed();
    }
}

}  // namespace vf
