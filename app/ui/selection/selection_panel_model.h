#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QStringList>
#include <functional>
#include <memory>

#include <QCoroTask>

#include "app/library/gallery_library_state.h"
#include "app/ui/components/property_changes.h"
#include "app/ui/selection/selection_items_model.h"
#include "app/ui/selection/selection_layout.h"

namespace vf {

class GalleryLibraryNotifier;

// The selection panel's decisions: the working
// selection it shows, the expanded flag, the layout and the row pages, the
// counts of each layout for a width, and the operations of its buttons, rows
// and tiles, all of which go through the gallery library. Start-up feeds it
// the library's state. The layout's counts are properties of their own
// (`layoutChanged`), so that the views follow the selection, the pages and
// the widths the views report.
class SelectionPanelModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(vf::SelectionItemsModel* items READ items CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // The keys and display names of the photos the views show or prefetch,
    // in show order: the first of the selection. A large selection makes
    // none for the photos no view shows.
    Q_PROPERTY(QStringList keys READ keys NOTIFY keysChanged)
    Q_PROPERTY(QStringList names READ names NOTIFY namesChanged)
    Q_PROPERTY(bool importing READ importing NOTIFY importingChanged)
    Q_PROPERTY(bool expanded READ expanded NOTIFY expandedChanged)
    Q_PROPERTY(bool gridView READ gridView NOTIFY gridViewChanged)
    Q_PROPERTY(int rowFactor READ rowFactor NOTIFY rowFactorChanged)
    Q_PROPERTY(bool desktop READ desktop CONSTANT)
    // The widths the views are laid out at: the panel's content and the
    // collapsed panel's strip.
    Q_PROPERTY(qreal contentWidth READ contentWidth WRITE setContentWidth NOTIFY layoutChanged)
    Q_PROPERTY(qreal stripWidth READ stripWidth WRITE setStripWidth NOTIFY layoutChanged)
    Q_PROPERTY(int stripShown READ stripShown NOTIFY layoutChanged)
    Q_PROPERTY(int stripHidden READ stripHidden NOTIFY layoutChanged)
    Q_PROPERTY(bool stripOverflow READ stripOverflow NOTIFY layoutChanged)
    Q_PROPERTY(int listShown READ listShown NOTIFY layoutChanged)
    Q_PROPERTY(int gridColumns READ gridColumns NOTIFY layoutChanged)
    Q_PROPERTY(int gridShown READ gridShown NOTIFY layoutChanged)
    Q_PROPERTY(int hiddenCount READ hiddenCount NOTIFY layoutChanged)
    Q_PROPERTY(QStringList listPrefetchKeys READ listPrefetchKeys NOTIFY layoutChanged)
    Q_PROPERTY(QStringList gridPrefetchKeys READ gridPrefetchKeys NOTIFY layoutChanged)
  public:
    struct Parts {
        std::shared_ptr<GalleryLibraryNotifier> library;
        bool desktop = true;
        // The desktop road: the file dialog's photos (throws on failure).
        std::function<QCoro::Task<QList<GalleryItem>>()> pickFiles;
        // Elsewhere: opens the add-photos dialog.
        std::function<void()> openAddPhotosDialog;
        // Opens the preview on the photo at the index of these items.
        std::function<void(QList<GalleryItem> items, int index)> openPreview;
    };

    explicit SelectionPanelModel(Parts parts, QObject* parent = nullptr);
    static SelectionPanelModel* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    // The watched input.
    void setLibraryState(const GalleryLibraryState& state);

    SelectionItemsModel* items() { return &items_; }
    int count() const { return int(items_.items().size()); }
    QStringList keys() const { return keys_; }
    // The names go to the strip's tooltips.
    QStringList names() const { return names_; }
    bool importing() const { return importing_; }
    bool expanded() const { return expanded_; }
    bool gridView() const { return gridView_; }
    int rowFactor() const { return rowFactor_; }
    bool desktop() const { return parts_.desktop; }

    qreal contentWidth() const { return contentWidth_; }
    void setContentWidth(qreal width);
    qreal stripWidth() const { return stripWidth_; }
    void setStripWidth(qreal width);

    // The strip for its width: the thumbnails shown, the photos the
    // overflow icon counts, whether it is there.
    int stripShown() const { return layout_.strip.shown; }
    int stripHidden() const { return layout_.strip.hidden; }
    bool stripOverflow() const { return layout_.strip.overflow; }
    int listShown() const { return layout_.listShown; }
    // The grid's columns for the content width less its padding (500 wide
    // before the width is known).
    int gridColumns() const { return layout_.gridColumns; }
    int gridShown() const { return layout_.gridShown; }
    // The photos the expanded panel does not show (the "+n more" link).
    int hiddenCount() const { return layout_.hiddenCount; }
    // The keys to prefetch below the shown ones.
    QStringList listPrefetchKeys() const { return layout_.listPrefetchKeys; }
    QStringList gridPrefetchKeys() const { return layout_.gridPrefetchKeys; }

    Q_INVOKABLE void toggleExpanded();
    Q_INVOKABLE void toggleLayout();
    Q_INVOKABLE void showMore();
    Q_INVOKABLE void clear();
    Q_INVOKABLE void removeAt(int index);
    // A list row let go `offset` pixels from where it started.
    Q_INVOKABLE void listDrop(int from, qreal offset, qreal rowHeight);
    Q_INVOKABLE void gridDrop(int from, int onto);
    Q_INVOKABLE void add();
    QCoro::Task<> addTask();
    Q_INVOKABLE void openPreview(int index);

  signals:
    void countChanged();
    void keysChanged();
    void namesChanged();
    void importingChanged();
    void expandedChanged();
    void gridViewChanged();
    void rowFactorChanged();
    void layoutChanged();

  private:
    // What the layout shows for the selection, the pages and the widths.
    struct Layout {
        selection_layout::Strip strip;
        int listShown = 0;
        int gridColumns = 1;
        int gridShown = 0;
        int hiddenCount = 0;
        QStringList listPrefetchKeys;
        QStringList gridPrefetchKeys;

        friend bool operator==(const Layout&, const Layout&) = default;
    };
    void setExpanded(bool expanded);
    QStringList keysBetween(int first, int end) const;
    // Recomputes the layout, and the keys and names for it; `layoutChanged`
    // when the layout differs.
    void updateLayout();
    // After a width changed: the layout, and the keys and names announced.
    void updateLayoutForWidth();
    void publish();

    Parts parts_;
    SelectionItemsModel items_;
    QList<GalleryItem> selection_;  // the library's working selection
    QStringList keys_;
    QStringList names_;
    bool importing_ = false;
    bool expanded_ = false;
    bool gridView_ = false;
    int rowFactor_ = 1;
    qreal contentWidth_ = 0;
    qreal stripWidth_ = 0;
    Layout layout_;
    PropertyChanges changes_{this};
};

}  // namespace vf
