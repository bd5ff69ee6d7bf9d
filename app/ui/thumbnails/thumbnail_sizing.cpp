#include "app/ui/thumbnails/thumbnail_sizing.h"

#include <algorithm>
#include <cmath>

namespace vf {

int thumbnailDecodeSize(qreal logicalSize, qreal devicePixelRatio) {
    const qreal wanted = std::ceil(logicalSize * devicePixelRatio);
    if (!(wanted >= kMinThumbnailDecodeSize)) {  // also NaN
        return kMinThumbnailDecodeSize;
    }
    return wanted >= kMaxThumbnailDecodeSize ? kMaxThumbnailDecodeSize : int(wanted);
}

qreal placeholderIconSize(qreal width, qreal height) {
    const qreal shorter = std::min(width, height);
    return shorter > 0 && std::isfinite(shorter) ? 0.8 * shorter : 40;
}

}  // namespace vf
