#include "app/ui/selection/selection_panel_model.h"

#include <algorithm>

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
    const bool importing = state.importProgress.has_value();
    // Equal lists give equal keys and names; a list the state still shares
    // compares at once.
    if (state.workingItems != selection_ || importing != importing_) {
        selection_ = state.workingItems;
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
        updateLayoutForWidth();
    }
}

void SelectionPanelModel::setStripWidth(qreal width) {
    if (width != stripWidth_) {
        stripWidth_ = width;
        updateLayoutForWidth();
    }
}

void SelectionPanelModel::updateLayoutForWidth() {
    updateLayout();
    changes_.notify({"keys", "names"});
}

QStringList SelectionPanelModel::keysBetween(int first, int end) const {
    QStringList keys;
    end = std::min(end, int(selection_.size()));
    for (int i = first; i < end; ++i) {
        keys.append(galleryItemKey(selection_.at(i)));
    }
    return keys;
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
    // The views name no photo beyond these.
    const int named =
        std::max({next.strip.shown, next.listShown, next.gridShown, listEnd, gridEnd});
    keys_ = keysBetween(0, named);
    names_.clear();
    for (int i = 0; i < std::min(named, int(selection_.size())); ++i) {
        names_.append(selection_.at(i).displayName);
    }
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
