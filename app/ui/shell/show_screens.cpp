#include "app/ui/shell/show_screens.h"

#include "app/base/log_text.h"
#include "app/desktop/app_screens.h"
#include "app/i18n/locale_settings.h"
#include "app/session/incoming_show.h"
#include "app/session/local_show.h"
#include "app/session/outgoing_show.h"

namespace vf {

namespace {

const char* noticeKey(ShowNotice notice) {
    switch (notice) {
        case ShowNotice::addPhotosFirst:
            return "addPhotosFirst";
        case ShowNotice::tooManyPhotos:
            return "showTooManyPhotos";
        case ShowNotice::photosSkipped:
            return "unavailableSkippedCount";
        case ShowNotice::noPhotosAvailable:
            return "noSelectedPhotosAvailable";
        case ShowNotice::notPaired:
            return "showNotPaired";
        case ShowNotice::displayBusy:
            return "showBusy";
        case ShowNotice::noPermission:
            return "showNoPermission";
        case ShowNotice::startFailed:
            return "showStartFailed";
        case ShowNotice::deviceOffline:
            return "deviceOffline";
    }
    return "showStartFailed";
}

void showNotice(AppScreens& screens, ShowNotice notice, const QString& name, int count) {
    screens.showErrorSnackBar(showNoticeText(notice, name, count));
}

}  // namespace

QString showNoticeText(ShowNotice notice, const QString& name, int count) {
    const TextCatalog& t = currentTranslations();
    switch (notice) {
        case ShowNotice::addPhotosFirst:
        case ShowNotice::tooManyPhotos:
        case ShowNotice::noPhotosAvailable:
            return t.text(noticeKey(notice));
        case ShowNotice::photosSkipped:
            return t.plural(noticeKey(notice), count);
        default:
            return t.format(noticeKey(notice), {{"name", shownPeerText(name)}});
    }
}

const Provider<AddPhotosAction> addPhotosActionProvider{
    "addPhotosActionProvider", [](AppContainer&) { return std::make_shared<AddPhotosAction>(); }};

void connectShowScreens(OutgoingShow& shows, Late<AppScreens> screens,
                        std::shared_ptr<AddPhotosAction> add) {
    QObject::connect(&shows, &OutgoingShow::notice, &shows,
                     [screens, add](ShowNotice notice, const QString& name, int count) {
                         if (notice != ShowNotice::addPhotosFirst) {
                             showNotice(*screens(), notice, name, count);
                             return;
                         }
                         screens()->showInfoSnackBar(
                             showNoticeText(notice, name, count),
                             SnackBarAction{currentTranslations().text("add"), [add] {
                                                if (add->run) {
                                                    add->run();
                                                }
                                            }});
                     });
    QObject::connect(&shows, &OutgoingShow::remoteControlScreenWanted, &shows,
                     [screens] { screens()->openRemoteControlScreen(); });
}

void connectShowScreens(LocalShow& show, Late<AppScreens> screens) {
    QObject::connect(&show, &LocalShow::notice, &show, [screens](ShowNotice notice, int count) {
        showNotice(*screens(), notice, {}, count);
    });
    QObject::connect(&show, &LocalShow::slideshowScreenWanted, &show,
                     [screens] { screens()->openSlideshowScreen(false); });
}

void connectShowScreens(IncomingShow& show, Late<AppScreens> screens) {
    QObject::connect(&show, &IncomingShow::slideshowScreenWanted, &show,
                     [screens] { screens()->openSlideshowScreen(true); });
    QObject::connect(&show, &IncomingShow::firstScreenWanted, &show,
                     [screens] { screens()->popToFirstScreen(); });
}

}  // namespace vf
