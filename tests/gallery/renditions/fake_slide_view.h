#pragma once

#include <QList>
#include <QSize>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>

#include "app/base/async_completion.h"
#include "app/gallery/renditions/slide_view_context.h"

namespace vf::test {

// A slide view: mounted until told otherwise, frames that end when the
// test ends them, and a picture cache that records what was decoded into
// it, fails when told to and holds each preview until released.
class FakeSlideView final : public SlideViewContext {
  public:
    struct Precached {
        GalleryPreview preview;
        QSize limit;
    };

    bool isMounted = true;
    bool failDecoding = false;
    bool holdPreviews = false;
    QStringList decodedKeys;
    QList<int> decodedEdges;
    QList<Precached> precached;
    QList<std::shared_ptr<AsyncCompletion>> heldPreviews;

    bool mounted() const override { return isMounted; }
    void afterFrame(std::function<void()> run) override { frames_ << std::move(run); }
    QCoro::Task<> decodeIntoPictureCache(QString key, QByteArray, int edge) override {
        decodedKeys << key;
        decodedEdges << edge;
        if (failDecoding) {
            throw std::runtime_error("not a picture");
        }
        co_return;
    }
    QCoro::Task<> precachePreview(GalleryPreview preview, QSize limit) override {
        precached << Precached{preview, limit};
        if (holdPreviews) {
            auto held = AsyncCompletion::create();
            heldPreviews << held;
            co_await held->waitIgnoringFailure();
        }
        if (failDecoding) {
            throw std::runtime_error("not a picture");
        }
    }

    // Ends the current frame: runs what waited for it.
    void endFrame() {
        const QList<std::function<void()>> runs = std::exchange(frames_, {});
        for (const auto& run : runs) {
            run();
        }
    }
    int waitingForFrame() const { return static_cast<int>(frames_.size()); }

  private:
    QList<std::function<void()>> frames_;
};

}  // namespace vf::test
