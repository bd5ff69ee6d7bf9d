#include "app/ui/slideshow/slide_element.h"

#include <QPointer>
#include <exception>

#include "app/ui/slideshow/qml_slide_view.h"

namespace vf {

SlideElement::SlideElement(QObject* parent) : QObject(parent) {
    connect(this, &SlideElement::inputsChanged, this, [this] {
        if (followInputs_) {
            [[maybe_unused]] auto loading = load();
        }
    });
}

SlideElement::~SlideElement() {
    if (view_) {
        view_->unmount();
    }
}

QCoro::Task<SlideElement::Precached> SlideElement::precacheNewest(GalleryPreview preview,
                                                                  QSize limit) {
    const QPointer<SlideElement> self(this);
    const quint64 generation = ++generation_;
    const std::shared_ptr<QmlSlideView> view = view_;
    const QString key = QmlSlideView::previewKey(preview);
    bool failed = false;
    try {
        co_await view->precachePreview(std::move(preview), limit);
    } catch (const std::exception&) {
        failed = true;
    }
    if (!self || generation != generation_) {
        co_return Precached::stale;
    }
    // A store cleared meanwhile (the show ended) kept nothing to name.
    if (!failed && !view->holds(key)) {
        co_return Precached::stale;
    }
    co_return failed ? Precached::failed : Precached::ready;
}

}  // namespace vf
