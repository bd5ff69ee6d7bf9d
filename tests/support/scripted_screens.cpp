/*
 * Records what the app asks of its screens and answers at once from preset fields. Only an
 * approved pairing takes longer, as it waits for the device to be stored.
 */
#include "tests/support/scripted_screens.h"

#include "app/net/pairing/pair_approval.h"
#include "app/net/peers/favorite_devices_notifier.h"
#include "app/net/server/server_notifier.h"

namespace vf::test {

namespace {

// Takes the record by value, because the coroutine can outlive the reference its caller was given.
// The container is held by reference and must outlive the wait.
QCoro::Task<> approveAfterStoring(AppContainer& container, FavoriteDevice pending) {
    co_await container.read(favoriteDevicesProvider).addFavoriteDevice(pending);
    completePairRequest(container.read(serverProvider).context(), true);
}

}  // namespace

void ScriptedScreens::showInfoSnackBar(const QString& text, std::optional<SnackBarAction> action) {
    infos << text;
    if (action) {
        infoActions << action->label;
    }
}

QCoro::Task<bool> ScriptedScreens::showMessageDialog(QString title, QString message, QString,
                                                     bool) {
    // Only message dialogs are counted here; confirm dialogs appear in the dialogs list alone.
    ++confirmations;
    dialogs << title + QLatin1Char('|') + message;
    co_return confirmAnswer;
}

QCoro::Task<std::optional<bool>> ScriptedScreens::showConfirmDialog(QString title,
                                                                    QString message) {
    dialogs << title + QLatin1Char('|') + message;
    co_return questionAnswer;
}

QCoro::Task<std::optional<QString>> ScriptedScreens::showTextInputDialog(QString title,
                                                                         QString initialText,
                                                                         QString hint, bool) {
    dialogs << title + QLatin1Char('|') + initialText + QLatin1Char('|') + hint;
    co_return textAnswer;
}

void ScriptedScreens::openPairRequestPage(const FavoriteDevice& pending) {
    // Recorded before answering, so a test sees the request under every answer. Silent matches
    // neither branch below and leaves the pairing request pending.
    requests << pending;
    if (answer == Answer::Approve) {
        // The returned task is not awaited: it starts here and carries on by itself after this
        // function returns.
        approveAfterStoring(container_, pending);
    } else if (answer == Answer::Decline) {
        completePairRequest(container_.read(serverProvider).context(), false);
    }
}

QCoro::Task<> ScriptedScreens::bringWindowForward() {
    ++windowForwarded;
    co_return;
}

QCoro::Task<> ScriptedScreens::bringWindowForwardOnce() {
    ++windowForwardedOnce;
    co_return;
}

}  // namespace vf::test
