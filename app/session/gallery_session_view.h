#pragma once

#include <QObject>
#include <QtGlobal>

#include "app/session/session_records.h"

namespace vf {

// What the code that follows the shows sees of them: the records of this
// device's shows and their changes, the edge at which the current show's
// photos are fetched or rendered, and the generation of the neighbour
// prefetching. The renditions, the slide downloads and the screens that
// only read take this; the show classes, which change the records, take the
// GallerySessionNotifier that implements it.
class GallerySessionView : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    // Replaced as a whole; changed() follows every replacement.
    virtual const GallerySessionState& state() const = 0;

    // Long edge at which the current show's photos are fetched or rendered.
    virtual int displayEdge() const = 0;

    // Watched by neighbour prefetching: raising it stops running rounds. A
    // new round raises it too; it is no part of the records.
    virtual qint64 prefetchGeneration() const = 0;
    virtual void raisePrefetchGeneration() = 0;

  signals:
    void changed();
    // An incoming show's state was replaced by a command and published:
    // the display side stops downloads that are no longer near the new
    // position and pushes the state to the source.
    void incomingStateReduced();
};

}  // namespace vf
