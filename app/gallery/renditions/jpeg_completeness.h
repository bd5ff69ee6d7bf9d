#pragma once

#include <QByteArray>

namespace vf {

// Whether the bytes are a JPEG that ends before its picture does: a file
// cut off while it was copied or sent. Qt's decoder reads such a file
// "successfully", the part that is there and grey below it, and reports
// the fault only as a warning; a picture that is not all there counts as
// one that cannot be shown. The picture's end is the end-of-image marker
// after its first scan (the markers before it are skipped by their
// lengths, so an embedded thumbnail's end does not count). Bytes that are
// not a JPEG are never truncated here.
bool isTruncatedJpeg(const QByteArray& bytes);

}  // namespace vf
