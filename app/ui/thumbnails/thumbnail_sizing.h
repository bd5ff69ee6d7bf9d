#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace vf {

inline constexpr int kMinThumbnailDecodeSize = 128;
inline constexpr int kMaxThumbnailDecodeSize = 512;

// The pixel size a thumbnail drawn `logicalSize` pixels wide asks the cache
// for: ceil(logical × ratio), clamped to 128..512, so small thumbnails
// share one cached size and none holds more than a 512-pixel image.
int thumbnailDecodeSize(qreal logicalSize, qreal devicePixelRatio);

// The size of the broken-image icon in a box: 0.8 of the shorter side, or
// 40 when the box has no size yet.
qreal placeholderIconSize(qreal width, qreal height);

}  // namespace vf
