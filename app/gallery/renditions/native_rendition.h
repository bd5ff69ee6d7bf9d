#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <optional>

namespace vf {

class HostChannel;

// The host program's JPEG rendition of a file (its `createGalleryRendition`).
// Any failure (no channel, an error answer, an unexpected value) is logged
// as a WARNING on NativeGalleryRendition and gives nothing, as does an
// answer without bytes: the caller then renders in process. At quit the
// HostCallError (closed) reaches the caller instead: nothing is rendered.
QCoro::Task<std::optional<QByteArray>> createNativeRendition(HostChannel* channel, int maxEdge,
                                                             QString path, int quality);

}  // namespace vf
