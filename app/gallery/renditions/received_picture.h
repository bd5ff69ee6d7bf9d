#pragma once

#include <QByteArray>
#include <QImage>
#include <QtGlobal>

#include "app/base/background_work.h"

namespace vf {

// A picture a source sent for one edge (256 for a thumbnail, else the
// display edge asked for) is a JPEG of at most edge × edge pixels. The
// largest reply it may come in: the size of those pixels uncompressed, three
// bytes each, and one MiB more; no JPEG of that picture is larger.
qint64 receivedPictureMaxBytes(int edge);

// The longest side a received picture for that edge may have: twice the
// edge. Anything larger is no rendition of the source's and is refused.
int receivedPictureMaxSide(int edge);

// Decodes a received picture: its pixel size is read first, a picture
// beyond receivedPictureMaxSide is refused before any pixel is allocated,
// and one larger than edge × edge is decoded scaled into it (keeping its
// aspect ratio). A null image when refused or not a picture. Runs on any
// thread.
QImage decodeReceivedPicture(const QByteArray& bytes, int edge);

// Loads the picture reader once for the process, on a worker: the first
// decode otherwise loads Qt's JPEG plugin on the way to the first slide. A
// display starts it with its first download, long before the picture
// arrives. Every call gives the same future, finished once it is loaded
// (true when the reader read its picture).
QFuture<BackgroundOutcome<bool>> prepareReceivedPictureDecoder();

}  // namespace vf
