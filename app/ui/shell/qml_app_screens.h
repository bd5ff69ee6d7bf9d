#pragma once

#include <QPointer>
#include <QVariantMap>
#include <functional>

#include "app/desktop/app_screens.h"
#include "app/ui/components/dialog_opener.h"
#include "app/ui/shell/app_shell.h"

namespace vf {

// The screen interface on the QML screens: snack bars on the shell's snack
// bar, dialogs opened above the root view, the root navigator. Without a
// root view (before it loads, or after it went) it behaves as the headless
// default.
class QmlAppScreens : public AppScreens {
  public:
    explicit QmlAppScreens(AppShell* shell);

    bool screenStackAvailable() const override;
    void showErrorSnackBar(const QString& text) override;
    void showInfoSnackBar(const QString& text,
                          std::optional<SnackBarAction> action = std::nullopt) override;
    QCoro::Task<bool> showMessageDialog(QString title, QString message, QString button,
                                        bool destructive) override;
    QCoro::Task<std::optional<bool>> showConfirmDialog(QString title, QString message) override;
    void popToFirstScreen() override;
    QCoro::Task<> bringWindowForward() override;
    QCoro::Task<> bringWindowForwardOnce() override;
    std::optional<ScreenMetrics> screenMetrics() const override;
    // Pushes the slideshow screen of the incoming or the local show.
    void openSlideshowScreen(bool isIncoming) override;
    // Pushes the remote control screen, which follows the outgoing show.
    void openRemoteControlScreen() override;
    // Pushes the pairing-request page with the model that the factory makes
    // for the pending record; nothing opens without a factory.
    void openPairRequestPage(const FavoriteDevice& pending) override;

    using PairRequestPageFactory = std::function<QObject*(const FavoriteDevice&)>;
    void setPairRequestPageFactory(PairRequestPageFactory factory) {
        pairRequestPageFactory_ = std::move(factory);
    }

    // A one-line text question: the text with leading and trailing white
    // space removed on OK or Enter (possibly empty), none on Cancel or
    // dismissal.
    QCoro::Task<std::optional<QString>> showTextInputDialog(QString title, QString initialText,
                                                            QString hint, bool digitsOnly) override;

    // Opens the dialog of that kind (the root view's dialog host names its
    // component: a Popup with `signal done(var result)`) with its properties
    // and waits for its result; none when it closes without one or the root
    // view goes first. A kind the root view names no component for, or a
    // component that cannot be built, logs a warning and gives none.
    QCoro::Task<std::optional<QVariant>> openDialog(DialogKind kind, QVariantMap properties);

  private:
    QPointer<AppShell> shell_;
    PairRequestPageFactory pairRequestPageFactory_;
};

// The way a view model opens dialogs: through the QML screens when
// `screens` are those, else an opener whose dialogs are dismissed at once.
DialogOpener dialogOpenerOf(const std::shared_ptr<AppScreens>& screens);

}  // namespace vf
