#pragma once

#include <QString>
#include <functional>
#include <memory>

#include <QCoroTask>

#include "app/base/json_readers.h"

namespace vf {

class AppScreens;
class GallerySessionNotifier;

// What the remote control of an outgoing show works through: the session
// notifier that holds the show, the screens, and the source side's two
// ways to steer the show and to end it.
struct RemoteShowSeams {
    std::shared_ptr<GallerySessionNotifier> sessions;
    std::shared_ptr<AppScreens> screens;
    // Sends one command to the outgoing show of that id (RemoteSteering);
    // completes once it was sent, or with its failure.
    std::function<QCoro::Task<>(const QString& sessionId, const QString& action, const Json& value)>
        steer;
    // Ends the show on both sides; true when the display confirmed it or
    // the show is already gone.
    std::function<QCoro::Task<bool>(const QString& sessionId)> endOutgoingShow;
};

// Steers the outgoing show. Commands are refused while the display is
// unreachable or does not allow control, and navigation and shuffle while a
// shuffle is on its way. Completes once the command was sent; a failure of
// the send is passed on.
QCoro::Task<> sendRemoteCommand(RemoteShowSeams seams, QString action, Json value = nullptr);

// Asks whether to end the show and ends it; false when the user said no,
// the screen went or another show runs by then. When the display did not
// confirm the end, an error snack bar names it (while the screen is still
// there). True without a show.
QCoro::Task<bool> stopRemoteShow(RemoteShowSeams seams, std::function<bool()> screenMounted);

}  // namespace vf
