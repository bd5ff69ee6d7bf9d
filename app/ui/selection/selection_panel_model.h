#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>

#include <QCoroTask>

#include "app/gallery/library/gallery_library_state.h"
#include "app/ui/selection/selection_items_model.h"

namespace vf {

class GalleryLibraryNotifier;

// The selection panel's decisions (`Selection` in QML): the working
// selection it shows, the expanded flag, the layout and the row pages, the
// counts of each layout for a width, and the operations of its buttons, rows
// and tiles, all of which go through the gallery library. Start-up feeds it
// the library's state.
class SelectionPanelModel : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Selection)
    QML_SINGLETON
    Q_PROPERTY(vf::SelectionItemsModel* items READ items CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(QStringList keys READ keys NOTIFY changed)
    Q_PROPERTY(QStringList names READ names NOTIFY changed)
    Q_PROPERTY(bool importing READ importing NOTIFY changed)
    Q_PROPERTY(bool expanded READ expanded NOTIFY changed)
    Q_PROPERTY(bool gridView READ gridView NOTIFY changed)
    Q_PROPERTY(int rowFactor READ rowFactor NOTIFY changed)
    Q_PROPERTY(bool desktop READ desktop CONSTANT)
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
    // The photos' display names, in show order (the strip's tooltips).
    QStringList names() const { return names_; }
    bool importing() const { return importing_; }
    bool expanded() const { return expanded_; }
    bool gridView() const { return gridView_; }
    int rowFactor() const { return rowFactor_; }
    bool desktop() const { return parts_.desktop; }

    // {slots, shown, hidden, overflow} of the strip for its width.
    Q_INVOKABLE QVariantMap strip(qreal width) const;
    Q_INVOKABLE int listShown() const;
    Q_INVOKABLE int gridColumns(qreal innerWidth) const;
    Q_INVOKABLE int gridShown(int columns) const;
    // For the panel's content width.
    Q_INVOKABLE int hiddenCount(qreal contentWidth) const;
    // The keys to prefetch below the shown ones.
    Q_INVOKABLE QStringList listPrefetchKeys(int shown) const;
    Q_INVOKABLE QStringList gridPrefetchKeys(int shown, int columns) const;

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
    void changed();

  private:
    void setExpanded(bool expanded);
    QStringList keysBetween(int first, int end) const;

    Parts parts_;
    SelectionItemsModel items_;
    QStringList keys_;
    QStringList names_;
    bool importing_ = false;
    bool expanded_ = false;
    bool gridView_ = false;
    int rowFactor_ = 1;
};

}  // namespace vf
