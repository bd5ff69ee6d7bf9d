#include "app/ui/selection/selection_panel_model.h"

#include "app/core/base/clock.h"
#include "app/core/base/logging.h"
#include "app/gallery/library/gallery_library_notifier.h"
#include "app/gallery/sources/library_import.h"
#include "app/ui/components/engine_singleton.h"
#include "app/ui/selection/selection_layout.h"

namespace vf {

namespace sl = selection_layout;

SelectionPanelModel::SelectionPanelModel(Parts parts, QObject* parent)
    : QObject(parent), parts_(std::move(parts)) {
    items_.setReorderHandler([this](int from, int finalIndex) -> QCoro::Task<> {
        if (parts_.library) {
            parts_.library->moveWorkingItem(from, finalIndex > from ? finalIndex + 1 : finalIndex);
        }
        co_return;
    });
    if (parts_.library) {
        setLibraryState(parts_.library->state());
    }
}

SelectionPanelModel* SelectionPanelModel::create(QQmlEngine* engine, QJSEngine* scriptEngine) {
    Q_UNUSED(scriptEngine)
    return engineSingleton<SelectionPanelModel>(engine);
}

void SelectionPanelModel::setLibraryState(const GalleryLibraryState& state) {
    items_.setItems(state.workingItems);
    QStringList keys;
    QStringList names;
    keys.reserve(state.workingItems.size());
    names.reserve(state.workingItems.size());
    for (const GalleryItem& item : state.workingItems) {
        keys.append(galleryItemKey(item));
        names.append(item.displayName);
    }
    const bool importing = state.importProgress.has_value();
    if (keys != keys_ || names != names_ || importing != importing_) {
        keys_ = keys;
        names_ = names;
        importing_ = importing;
        emit changed();
    }
}

QVariantMap SelectionPanelModel::strip(qreal width) const {
    const sl::Strip s = sl::strip(width, count());
    return {{QStringLiteral("slots"), s.slotCount},
            {QStringLiteral("shown"), s.shown},
            {QStringLiteral("hidden"), s.hidden},
            {QStringLiteral("overflow"), s.overflow}};
}

int SelectionPanelModel::listShown() const {
    return sl::listShown(count(), rowFactor_);
}

int SelectionPanelModel::gridColumns(qreal innerWidth) const {
    return sl::gridColumns(innerWidth);
}

int SelectionPanelModel::gridShown(int columns) const {
    return sl::gridShown(count(), rowFactor_, columns);
}

int SelectionPanelModel::hiddenCount(qreal contentWidth) const {
    return sl::hiddenCount(expanded_, gridView_, contentWidth, count(), rowFactor_);
}

QStringList SelectionPanelModel::keysBetween(int first, int end) const {
    return keys_.mid(first, std::max(0, end - first));
}

QStringList SelectionPanelModel::listPrefetchKeys(int shown) const {
    const auto [first, end] = sl::listPrefetchRange(count(), shown);
    return keysBetween(first, end);
}

QStringList SelectionPanelModel::gridPrefetchKeys(int shown, int columns) const {
    const auto [first, end] = sl::gridPrefetchRange(count(), shown, columns);
    return keysBetween(first, end);
}

void SelectionPanelModel::setExpanded(bool expanded) {
    if (expanded != expanded_) {
        expanded_ = expanded;
        if (expanded) {
            rowFactor_ = 1;
        }
        emit changed();
    }
}

void SelectionPanelModel::toggleExpanded() {
    setExpanded(!expanded_);
}

void SelectionPanelModel::toggleLayout() {
    gridView_ = !gridView_;
    emit changed();
}

void SelectionPanelModel::showMore() {
    ++rowFactor_;
    emit changed();
}

void SelectionPanelModel::clear() {
    if (parts_.library) {
        parts_.library->setWorkingSelection({});
    }
    setExpanded(false);
}

void SelectionPanelModel::removeAt(int index) {
    if (parts_.library && index >= 0 && index < count()) {
        parts_.library->removeWorkingItemAt(index);
    }
}

void SelectionPanelModel::listDrop(int from, qreal offset, qreal rowHeight) {
    const int shown = listShown();
    if (from < 0 || from >= shown) {
        return;
    }
    const int newIndex = sl::listDropIndex(from, offset, rowHeight, shown);
    if (newIndex != from) {
        items_.drop(from, newIndex);
    }
}

void SelectionPanelModel::gridDrop(int from, int onto) {
    if (!parts_.library || from == onto || from < 0 || onto < 0 || from >= count() ||
        onto >= count()) {
        return;
    }
    const auto [moveFrom, to] = sl::gridDropMove(from, onto);
    parts_.library->moveWorkingItem(moveFrom, to);
}

void SelectionPanelModel::add() {
    addTask();
}

QCoro::Task<> SelectionPanelModel::addTask() {
    if (importing_) {
        co_return;
    }
    if (count() == 0 && expanded_) {
        setExpanded(false);
    }
    if (!parts_.desktop) {
        if (parts_.openAddPhotosDialog) {
            parts_.openAddPhotosDialog();
        }
        co_return;
    }
    if (!parts_.pickFiles) {
        co_return;
    }
    std::shared_ptr<GalleryLibraryNotifier> library = parts_.library;
    try {
        QList<GalleryItem> picked = co_await parts_.pickFiles();
        if (library) {
            mergeImportedItems(*library, picked, *systemClock());
        }
    } catch (const std::exception& e) {
        loggers::showTab().warning(QStringLiteral("Photo import failed"),
                                   QString::fromUtf8(e.what()));
    }
}

void SelectionPanelModel::openPreview(int index) {
    if (parts_.openPreview && index >= 0 && index < count()) {
        parts_.openPreview(items_.items(), index);
    }
}

}  // namespace vf
