#pragma once

#include <QObject>
#include <QQmlEngine>

#include "app/session/gallery_commands.h"
#include "app/ui/components/property_changes.h"

namespace vf {

// The state of `IntervalDialog`: the seconds chosen so far, kept within
// 3..60 from the start, moved by one with minus and plus or set by the
// slider, and shown and returned rounded to whole seconds.
class IntervalChoice : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        int initialSeconds READ initialSeconds WRITE setInitialSeconds NOTIFY initialSecondsChanged)
    Q_PROPERTY(double selectedSeconds READ selectedSeconds NOTIFY selectedSecondsChanged)
    Q_PROPERTY(int seconds READ seconds NOTIFY secondsChanged)
    Q_PROPERTY(bool canDecrease READ canDecrease NOTIFY canDecreaseChanged)
    Q_PROPERTY(bool canIncrease READ canIncrease NOTIFY canIncreaseChanged)
    Q_PROPERTY(int minimum READ minimum CONSTANT)
    Q_PROPERTY(int maximum READ maximum CONSTANT)
    Q_PROPERTY(int steps READ steps CONSTANT)
  public:
    static constexpr int kMinimum = kMinIntervalSeconds;
    static constexpr int kMaximum = kMaxIntervalSeconds;

    explicit IntervalChoice(QObject* parent = nullptr);

    int initialSeconds() const { return initial_; }
    // Also starts the choice anew from the clamped value.
    void setInitialSeconds(int seconds);
    double selectedSeconds() const { return selected_; }
    // The choice rounded half away from zero.
    int seconds() const;
    bool canDecrease() const { return seconds() > kMinimum; }
    bool canIncrease() const { return seconds() < kMaximum; }
    int minimum() const { return kMinimum; }
    int maximum() const { return kMaximum; }
    int steps() const { return kMaximum - kMinimum; }

    Q_INVOKABLE void decrease();
    Q_INVOKABLE void increase();
    // The slider moved to `position`.
    Q_INVOKABLE void slideTo(double position);

  signals:
    void initialSecondsChanged();
    void selectedSecondsChanged();
    void secondsChanged();
    void canDecreaseChanged();
    void canIncreaseChanged();

  private:
    void select(double seconds);

    int initial_ = kMinimum;
    double selected_ = kMinimum;
    PropertyChanges changes_{this};
};

}  // namespace vf
