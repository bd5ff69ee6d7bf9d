#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>

#include "app/settings/slideshow_transition_type.h"
#include "app/ui/showcontrols/slide_transitions.h"

namespace vf {

// The decisions of `SlideTransitionSwitcher`: which slide each of its two
// slots holds, which one is coming in, and how both are drawn at the
// current progress. A slide keeps its slot while it goes from incoming to
// outgoing, so its view keeps its state. The QML side runs the progress
// from 0 to 1 over `durationMs` whenever `changeStarted` is emitted.
class SlideSwitcherLogic : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString key0 READ key0 NOTIFY slotsChanged)
    Q_PROPERTY(QString key1 READ key1 NOTIFY slotsChanged)
    Q_PROPERTY(int currentSlot READ currentSlot NOTIFY slotsChanged)
    Q_PROPERTY(bool changing READ changing NOTIFY slotsChanged)
    Q_PROPERTY(int durationMs READ durationMs NOTIFY slotsChanged)
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY layersChanged)
    Q_PROPERTY(double viewWidth READ viewWidth WRITE setViewWidth NOTIFY layersChanged)
    Q_PROPERTY(double shorterSide READ shorterSide WRITE setShorterSide NOTIFY layersChanged)
    Q_PROPERTY(vf::SlideTransitionLayer layer0 READ layer0 NOTIFY layersChanged)
    Q_PROPERTY(vf::SlideTransitionLayer layer1 READ layer1 NOTIFY layersChanged)
  public:
    explicit SlideSwitcherLogic(QObject* parent = nullptr);

    // A slide with the key of the shown one replaces it in place (a running
    // change goes on); another key starts a change from the shown slide,
    // restarting a running one (whose outgoing slide goes at once). `none`
    // swaps at once. `type` is a transition type's name.
    Q_INVOKABLE void present(const QString& key, const QString& type, bool forward, bool playing,
                             int intervalSeconds);

    QString key0() const { return keys_[0]; }
    QString key1() const { return keys_[1]; }
    int currentSlot() const { return current_; }
    bool changing() const { return !keys_[1 - current_].isEmpty(); }
    int durationMs() const { return durationMs_; }
    double progress() const { return progress_; }
    // Ends the change when it reaches 1.
    void setProgress(double progress);
    double viewWidth() const { return width_; }
    void setViewWidth(double width);
    double shorterSide() const { return shorterSide_; }
    void setShorterSide(double side);
    SlideTransitionLayer layer0() const { return layerOf(0); }
    SlideTransitionLayer layer1() const { return layerOf(1); }
    SlideTransitionLayer layerOf(int slot) const;

  signals:
    void slotsChanged();
    void layersChanged();
    void changeStarted();

  private:
    QString keys_[2];
    int current_ = 0;
    SlideshowTransitionType changeType_ = SlideshowTransitionType::none;
    bool changeForward_ = true;
    int durationMs_ = 0;
    double progress_ = 1;
    double width_ = 0;
    double shorterSide_ = 0;
};

}  // namespace vf
