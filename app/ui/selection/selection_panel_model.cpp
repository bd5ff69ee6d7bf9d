#include "app/ui/selection/selection_panel_model.h"

#include "app/base/clock.h"
#include "app/base/logging.h"
#include "app/library/gallery_library_notifier.h"
#include "app/library/sources/library_import.h"
#include "app/ui/components/engine_singleton.h"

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
    updateLayout();
    changes_.track();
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
        publish();
    }
}

void SelectionPanelModel::publish() {
    // The layout follows the items and the view; both are announced.
    updateLayout();
    changes_.notify();
}

void SelectionPanelModel::setContentWidth(qreal width) {
    if (width != contentWidth_) {
        contentWidth_ = width;
        updateLayout();
    }
}

void SelectionPanelModel::setStripWidth(qreal width) {
    if (width != stripWidth_) {
        stripWidth_ = width;
        updateLayout();
    }
}

QStringList SelectionPanelModel::keysBetween(int first, int end) const {
    return keys_.mid(first, std::max(0, end - first));
}

void SelectionPanelModel::updateLayout() {
    const int n = count();
    // An unknown width lays the grid out 500 wide, as the grid does.
    const qreal gridWidth = contentWidth_ > 0 ? contentWidth_ : 500 + 2 * sl::kGridPadding;
    Layout next;
    next.strip = sl::strip(stripWidth_, n);
    next.listShown = sl::listShown(n, rowFactor_);
    next.gridColumns = sl::gridColumns(gridWidth - 2 * sl::kGridPadding);
    next.gridShown = sl::gridShown(n, rowFactor_, next.gridColumns);
    next.hiddenCount = sl::hiddenCount(expanded_, gridView_, gridWidth, n, rowFactor_);
    const auto [listFirst, listEnd] = sl::listPrefetchRange(n, next.listShown);
    next.listPrefetchKeys = keysBetween(listFirst, listEnd);
    const auto [gridFirst, gridEnd] = sl::gridPrefetchRange(n, next.gridShown, next.gridColumns);
    next.gridPrefetchKeys = keysBetween(gridFirst, gridEnd);
    if (next != layout_) {
        layout_ = std::move(next);
        emit layoutChanged();
    }
}

void SelectionPanelModel::setExpanded(bool expanded) {
    if (expanded != expanded_) {
        expanded_ = expanded;
        if (expanded) {
            rowFactor_ = 1;
        }
        publish();
    }
}

void SelectionPanelModel::toggleExpanded() {
    setExpanded(!expanded_);
}

void SelectionPanelModel::toggleLayout() {
    gridView_ = !gridView_;
    publish();
}

void SelectionPanelModel::showMore() {
    ++rowFactor_;
    publish();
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
