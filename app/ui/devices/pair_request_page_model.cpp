#include "app/ui/devices/pair_request_page_model.h"

#include <QPointer>

#include "app/base/log_text.h"
#include "app/base/logging.h"
#include "app/desktop/app_screens.h"
#include "app/i18n/locale_settings.h"
#include "app/net/peers/favorite_devices_notifier.h"

namespace vf {

namespace {

// Kept out of the coroutine: GCC 12 cannot put a braced list with string
// literals in a coroutine frame.
QString pairedWithText(const QString& name) {
    return currentTranslations().format("pairedWith", {{"name", name}});
}

}  // namespace

bool PairRequestPageModel::Answer::give(bool approved) {
    if (given) {
        return false;
    }
    given = true;
    return deliver && deliver(approved);
}

QString PairRequestPageModel::name() const {
    return shownPeerText(pending_.displayName());
}

PairRequestPageModel::PairRequestPageModel(Parts parts, FavoriteDevice pending, QObject* parent)
    : QObject(parent),
      parts_(std::move(parts)),
      pending_(std::move(pending)),
      answer_(std::make_shared<Answer>(Answer{parts_.answer})) {
    changes_.track();
}

void PairRequestPageModel::approve() {
    approveTask();
}

QCoro::Task<> PairRequestPageModel::approveTask() {
    if (approving_ || closed_ || !parts_.paired) {
        co_return;
    }
    approving_ = true;
    QPointer<PairRequestPageModel> self(this);
    const std::shared_ptr<FavoriteDevicesNotifier> paired = parts_.paired;
    const std::shared_ptr<AppScreens> screens = parts_.screens;
    const std::shared_ptr<Answer> answer = answer_;
    const FavoriteDevice device = storedFormOf(pending_);
    const std::optional<FavoriteDevice> replaced = paired->findByFingerprint(device.fingerprint);
    try {
        co_await paired->addFavoriteDevice(device);
    } catch (const std::exception& e) {
        loggers::screens().warning(QStringLiteral("Storing the paired device failed"),
                                   QString::fromUtf8(e.what()));
        if (self) {
            self->approving_ = false;
        }
        co_return;
    }
    if (!answer->give(true)) {
        // The requester was refused while the device was being stored (the
        // wait ended, or the page was left): this side does not keep a
        // pairing the other side never got.
        try {
            if (replaced) {
                co_await paired->addFavoriteDevice(*replaced);
            } else {
                co_await paired->removeFavoriteDevice(device.fingerprint);
            }
        } catch (const std::exception& e) {
            loggers::screens().warning(QStringLiteral("Undoing the refused pairing failed"),
                                       QString::fromUtf8(e.what()));
        }
        co_return;
    }
    if (!self || self->closed_) {
        co_return;
    }
    self->close();
    if (screens) {
        screens->showInfoSnackBar(pairedWithText(shownPeerText(device.displayName())));
    }
}

void PairRequestPageModel::decline() {
    answer_->give(false);
    close();
}

void PairRequestPageModel::leave() {
    answer_->give(false);
    closed_ = true;
}

void PairRequestPageModel::editPending() {
    editPendingTask();
}

QCoro::Task<> PairRequestPageModel::editPendingTask() {
    if (!parts_.editDevice || closed_) {
        co_return;
    }
    QPointer<PairRequestPageModel> self(this);
    const std::optional<FavoriteDevice> copy = co_await parts_.editDevice(pending_);
    if (!self || !copy || self->closed_) {
        co_return;
    }
    self->pending_ = *copy;
    self->changes_.notify();
}

void PairRequestPageModel::requestEnded() {
    // Nothing waits for an answer any more; none may reach a later request.
    answer_->given = true;
    close();
}

void PairRequestPageModel::close() {
    if (!closed_) {
        closed_ = true;
        changes_.notify();
    }
}

}  // namespace vf
