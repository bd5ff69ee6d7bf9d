#include "app/ui/components/safe_area.h"

namespace vf {

ViewPadding safeAreaPaddingOf(const QQuickItem* item) {
    Q_UNUSED(item)
    return {};
}

}  // namespace vf
