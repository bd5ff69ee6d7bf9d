#include "app/ui/shell/pairing_screens.h"

#include "app/base/log_text.h"
#include "app/desktop/app_screens.h"
#include "app/i18n/locale_settings.h"

namespace vf {

namespace {

const char* noticeKey(PairingNotice notice) {
    switch (notice) {
        case PairingNotice::requestSent:
            return "pairingRequestSent";
        case PairingNotice::paired:
            return "pairedWith";
        case PairingNotice::invalidResponse:
            return "pairFailedInvalidResponse";
        case PairingNotice::declined:
            return "pairDeclined";
        case PairingNotice::busy:
            return "pairBusy";
        case PairingNotice::failed:
            return "pairFailed";
        case PairingNotice::deviceOffline:
            return "deviceOffline";
        case PairingNotice::failedWithStatus:
            return "pairFailedError";
    }
    return "pairFailedError";
}

bool isInformation(PairingNotice notice) {
    return notice == PairingNotice::requestSent || notice == PairingNotice::paired;
}

}  // namespace

QString pairingNoticeText(PairingNotice notice, const QString& name, qint64 status) {
    const TextCatalog& t = currentTranslations();
    const QString shown = shownPeerText(name);
    if (notice == PairingNotice::failedWithStatus) {
        return t.format(noticeKey(notice), {TextArg("name", shown), TextArg("n", status)});
    }
    return t.format(noticeKey(notice), {TextArg("name", shown)});
}

QCoro::Task<bool> confirmPairing(Late<AppScreens> screens, Device device) {
    const TextCatalog& t = currentTranslations();
    const QString title = t.format("pairWithQuestion", {{"name", shownPeerText(device.alias)}});
    const QString text = t.text("pairingApprovalHint");
    const QString button = t.text("sendPairingRequest");
    const std::shared_ptr<AppScreens> shown = screens();
    co_return co_await shown->showMessageDialog(title, text, button, false);
}

void connectPairingScreens(PairingNotifier& pairing, Late<AppScreens> screens) {
    QObject::connect(&pairing, &PairingNotifier::notice, &pairing,
                     [screens](PairingNotice notice, const QString& name, qint64 status) {
                         const QString text = pairingNoticeText(notice, name, status);
                         if (isInformation(notice)) {
                             screens()->showInfoSnackBar(text);
                         } else {
                             screens()->showErrorSnackBar(text);
                         }
                     });
}

}  // namespace vf
