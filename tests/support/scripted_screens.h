#pragma once

#include <QList>
#include <QStringList>
#include <optional>

#include "app/base/app_container.h"
#include "app/desktop/app_screens.h"
#include "app/net/peers/favorite_device.h"

namespace vf::test {

// Screens whose user answers as scripted. Like the real pairing-request
// page, approving stores the pending record before it answers yes. Every
// snack bar, dialog and opened page is kept.
class ScriptedScreens : public AppScreens {
  public:
    enum class Answer { Approve, Decline, Silent };

    explicit ScriptedScreens(AppContainer& container) : container_(container) {}

    Answer answer = Answer::Approve;
    bool stackAvailable = true;
    std::optional<ScreenMetrics> metrics = ScreenMetrics{1600, 900, 1.5};
    bool confirmAnswer = true;                  // message dialogs
    std::optional<bool> questionAnswer = true;  // confirm dialogs
    std::optional<QString> textAnswer;          // text questions
    QList<FavoriteDevice> requests;             // every pairing page opened
    QStringList infos, errors;                  // snack bar texts
    QStringList infoActions;                    // action labels of info bars
    QStringList dialogs;                        // "title|message" of every dialog
    QList<bool> slideshowsOpened;               // isIncoming of each
    int remoteControlsOpened = 0;
    int poppedToFirst = 0;
    int windowForwarded = 0;      // bringWindowForward
    int windowForwardedOnce = 0;  // bringWindowForwardOnce
    int confirmations = 0;

    bool screenStackAvailable() const override { return stackAvailable; }
    std::optional<ScreenMetrics> screenMetrics() const override {
        return stackAvailable ? metrics : std::nullopt;
    }
    void showErrorSnackBar(const QString& text) override { errors << text; }
    void showInfoSnackBar(const QString& text, std::optional<SnackBarAction> action) override;
    QCoro::Task<bool> showMessageDialog(QString title, QString message, QString button,
                                        bool destructive) override;
    QCoro::Task<std::optional<bool>> showConfirmDialog(QString title, QString message) override;
    // Kept in `dialogs` as "title|initial text|hint".
    QCoro::Task<std::optional<QString>> showTextInputDialog(QString title, QString initialText,
                                                            QString hint, bool digitsOnly) override;
    void openPairRequestPage(const FavoriteDevice& pending) override;
    void openSlideshowScreen(bool isIncoming) override { slideshowsOpened << isIncoming; }
    void openRemoteControlScreen() override { ++remoteControlsOpened; }
    void popToFirstScreen() override { ++poppedToFirst; }
    QCoro::Task<> bringWindowForward() override;
    QCoro::Task<> bringWindowForwardOnce() override;

  private:
    AppContainer& container_;
};

}  // namespace vf::test
