#pragma once

#include <QObject>
#include <QQmlEngine>
#include <memory>
#include <optional>

#include "app/base/clock.h"
#include "app/desktop/app_screens.h"
#include "app/ui/components/property_changes.h"

namespace vf {

// The one snack bar of the window (`AppShell.snackBar` in QML): a new bar
// replaces the shown one at once; a bar closes after its time, also when it
// carries an action, or when swiped down, its close icon or its action is
// tapped.
class SnackBarModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The shell's snack bar")
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(bool error READ error NOTIFY errorChanged)
    Q_PROPERTY(QString actionLabel READ actionLabel NOTIFY actionLabelChanged)
    Q_PROPERTY(bool hasAction READ hasAction NOTIFY hasActionChanged)
    Q_PROPERTY(bool showCloseIcon READ showCloseIcon NOTIFY showCloseIconChanged)
    Q_PROPERTY(int serial READ serial NOTIFY serialChanged)
    Q_PROPERTY(
        qreal coverHeight READ coverHeight WRITE setCoverHeight NOTIFY coverHeightChanged FINAL)
  public:
    static constexpr qint64 kErrorMs = 10'000;
    static constexpr qint64 kInfoMs = 4'000;
    // A swipe down further than this share of the bar's height dismisses it.
    static constexpr double kSwipeDismissShare = 0.4;

    explicit SnackBarModel(std::shared_ptr<Clock> clock, QObject* parent = nullptr);

    // Error bars stay 10 s with a close icon; information bars 4 s, with a
    // close icon only when they carry no action.
    void showError(const QString& text);
    void showInfo(const QString& text, std::optional<SnackBarAction> action = std::nullopt);

    bool shown() const { return shown_; }
    QString text() const { return text_; }
    bool error() const { return error_; }
    QString actionLabel() const { return action_ ? action_->label : QString(); }
    bool hasAction() const { return action_.has_value(); }
    bool showCloseIcon() const { return showCloseIcon_; }
    // Raised for every bar shown.
    int serial() const { return serial_; }
    // How high the shown bar reaches from the window's bottom edge, as its
    // view lays it out (0 while none shows): the controls along that edge
    // rise above it.
    qreal coverHeight() const { return coverHeight_; }
    void setCoverHeight(qreal height);

    Q_INVOKABLE void dismiss();
    // Closes the bar, then runs its action.
    Q_INVOKABLE void triggerAction();
    // The end of a vertical drag of the bar by `distance` (down positive);
    // true when it dismissed the bar.
    Q_INVOKABLE bool swipeEnded(qreal distance, qreal barHeight);

  signals:
    void shownChanged();
    void textChanged();
    void errorChanged();
    void actionLabelChanged();
    void hasActionChanged();
    void showCloseIconChanged();
    void serialChanged();
    void coverHeightChanged();

  private:
    void show(const QString& text, bool error, std::optional<SnackBarAction> action, bool closeIcon,
              qint64 durationMs);

    std::shared_ptr<Clock> clock_;
    std::unique_ptr<Timer> timer_;
    bool shown_ = false;
    QString text_;
    bool error_ = false;
    std::optional<SnackBarAction> action_;
    bool showCloseIcon_ = false;
    int serial_ = 0;
    qreal coverHeight_ = 0;
    PropertyChanges changes_{this};
};

}  // namespace vf
