#pragma once

#include <QString>
#include <functional>
#include <optional>

#include <QCoroTask>

#include "app/base/app_container.h"
#include "app/net/peers/view_context.h"
#include "app/net/peers/window_port.h"

namespace vf {

// The action button of an information snack bar: its label and what a tap
// runs.
struct SnackBarAction {
    QString label;
    std::function<void()> onPressed;
};

// How the desktop and the root reach the screens without a view context:
// snack bars, dialogs, the pages that other subsystems open and the main
// window (the part the layers below see, WindowPort). The screens install their implementation at
// start; the default one is headless: snack bars and dialogs are logged, questions get no answer
// and no page opens, so an incoming pairing request is declined when its wait ends.
class AppScreens : public WindowPort {
  public:
    ~AppScreens() override = default;

    // The application's screen stack is up (pages, dialogs and snack bars
    // can show).
    virtual bool screenStackAvailable() const { return false; }
    // The window's metrics while the root navigator has a mounted context.
    virtual std::optional<ScreenMetrics> screenMetrics() const { return std::nullopt; }

    // An error snack bar (10 s, close icon); returns at once.
    virtual void showErrorSnackBar(const QString& text);
    // An information snack bar (4 s); a close icon only without an action.
    virtual void showInfoSnackBar(const QString& text,
                                  std::optional<SnackBarAction> action = std::nullopt);

    // A message dialog with one button: true when that button closed it,
    // false when it was dismissed any other way.
    virtual QCoro::Task<bool> showMessageDialog(QString title, QString message, QString button,
                                                bool destructive);
    // A question with "Cancel" (false) and "OK" (true); none when dismissed.
    virtual QCoro::Task<std::optional<bool>> showConfirmDialog(QString title, QString message);
    // A one-line text question with the initial text and the hint; the
    // entered text on OK, none on Cancel or dismissal.
    virtual QCoro::Task<std::optional<QString>> showTextInputDialog(QString title,
                                                                    QString initialText,
                                                                    QString hint, bool digitsOnly);

    // Pushes the slideshow screen for the incoming (true) or local show.
    virtual void openSlideshowScreen(bool /*isIncoming*/) {}
    // Pushes the remote control screen of the outgoing show.
    virtual void openRemoteControlScreen() {}
    // Pops the root navigator down to its first page.
    virtual void popToFirstScreen() {}
};

extern const Provider<AppScreens> appScreensProvider;

}  // namespace vf
