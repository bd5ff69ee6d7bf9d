#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>

#include "app/i18n/catalog_view.h"
#include "app/ui/components/property_changes.h"

namespace vf {

// What the controls of a running show offer, from the show's count, play
// state and shuffle flags: the counter, whether previous, play-pause and
// next act (from two photos on), the play-pause button's look and tooltip
// and the shuffle control's tooltip. Shared by the slideshow screen and the
// remote control.
class ShowControlsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int itemCount READ itemCount WRITE setItemCount NOTIFY itemCountChanged)
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(bool playing READ playing WRITE setPlaying NOTIFY playingChanged)
    Q_PROPERTY(bool shuffleSupported READ shuffleSupported WRITE setShuffleSupported NOTIFY
                   shuffleSupportedChanged)
    Q_PROPERTY(QString counterText READ counterText NOTIFY counterTextChanged)
    Q_PROPERTY(bool stepEnabled READ stepEnabled NOTIFY stepEnabledChanged)
    Q_PROPERTY(bool playRunning READ playRunning NOTIFY playRunningChanged)
    Q_PROPERTY(QString playTooltipKey READ playTooltipKey NOTIFY playTooltipKeyChanged)
    Q_PROPERTY(QString shuffleTooltipKey READ shuffleTooltipKey NOTIFY shuffleTooltipKeyChanged)
  public:
    explicit ShowControlsModel(QObject* parent = nullptr);

    int itemCount() const { return itemCount_; }
    void setItemCount(int count);
    int currentIndex() const { return currentIndex_; }
    void setCurrentIndex(int index);
    bool playing() const { return playing_; }
    void setPlaying(bool playing);
    bool shuffleSupported() const { return shuffleSupported_; }
    void setShuffleSupported(bool supported);

    // "0 / 0" without photos, else "<index + 1> / <count>".
    QString counterText() const;
    bool stepEnabled() const { return itemCount_ >= 2; }
    bool playRunning() const { return playing_ && stepEnabled(); }
    QString playTooltipKey() const;
    QString shuffleTooltipKey() const;

  signals:
    void itemCountChanged();
    void currentIndexChanged();
    void playingChanged();
    void shuffleSupportedChanged();
    void counterTextChanged();
    void stepEnabledChanged();
    void playRunningChanged();
    void playTooltipKeyChanged();
    void shuffleTooltipKeyChanged();

  private:
    int itemCount_ = 0;
    int currentIndex_ = 0;
    bool playing_ = false;
    bool shuffleSupported_ = true;
    PropertyChanges changes_{this};
};

// The countdown ring of the play-pause button: it runs for the interval
// while the show runs and the interval is positive, and starts again from
// empty whenever the play state, the slide, the interval or the order
// changes (`generation` then rises).
class CountdownLogic : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY inputsChanged)
    Q_PROPERTY(int slideIndex READ slideIndex WRITE setSlideIndex NOTIFY inputsChanged)
    Q_PROPERTY(
        int intervalSeconds READ intervalSeconds WRITE setIntervalSeconds NOTIFY inputsChanged)
    Q_PROPERTY(int orderRevision READ orderRevision WRITE setOrderRevision NOTIFY inputsChanged)
    Q_PROPERTY(bool counting READ counting NOTIFY inputsChanged)
    Q_PROPERTY(int durationMs READ durationMs NOTIFY inputsChanged)
    Q_PROPERTY(int generation READ generation NOTIFY restarted)
  public:
    explicit CountdownLogic(QObject* parent = nullptr);

    bool running() const { return running_; }
    void setRunning(bool running);
    int slideIndex() const { return slideIndex_; }
    void setSlideIndex(int index);
    int intervalSeconds() const { return intervalSeconds_; }
    void setIntervalSeconds(int seconds);
    int orderRevision() const { return orderRevision_; }
    void setOrderRevision(int revision);

    // The ring fills from empty over durationMs; otherwise it stays empty.
    bool counting() const { return running_ && intervalSeconds_ > 0; }
    int durationMs() const { return counting() ? intervalSeconds_ * 1000 : 0; }
    int generation() const { return generation_; }

  signals:
    void inputsChanged();
    void restarted();

  private:
    template <class T>
    void update(T& field, T value);

    bool running_ = false;
    int slideIndex_ = 0;
    int intervalSeconds_ = 0;
    int orderRevision_ = 0;
    int generation_ = 0;
};

// The names of the transition types in the picker's order, and their
// translated labels (`TransitionTypes` in QML).
class TransitionTypes : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QStringList names READ names CONSTANT)
  public:
    explicit TransitionTypes(QObject* parent = nullptr);

    // "slide", "fade", "zoom", "wipe", "none".
    QStringList names() const;
    // The type's name in the catalog's language; empty for an unknown name.
    Q_INVOKABLE QString label(vf::CatalogView* catalog, const QString& name) const;
};

// The catalog key of a transition type's label.
QString transitionTypeLabelKey(const QString& name);

}  // namespace vf
