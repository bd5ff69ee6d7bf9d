#pragma once

#include <QString>
#include <functional>
#include <memory>

#include <QCoroTask>

#include "app/base/json_readers.h"
#include "app/session/gallery_commands.h"

namespace vf {

class AppScreens;
class GallerySessionNotifier;

// What the remote control of an outgoing show works through: the session
// notifier that holds the show, the screens, and the source side's three
// ways to change the display's state, send a command and end the show.
struct RemoteShowSeams {
    std::shared_ptr<GallerySessionNotifier> sessions;
    std::shared_ptr<AppScreens> screens;
    // Applies a non-navigation command to the source's copy of the
    // display state of that show (publishing it when it changed).
    std::function<void(const QString& sessionId, const GalleryCommand& command)>
        applyOptimisticRemoteState;
    // Sends the command to the show's display after every command queued
    // before it; completes once it was sent, or with its failure.
    std::function<QCoro::Task<>(const QString& sessionId, const GalleryCommand& command)>
        queueRemoteCommand;
    // Ends the show on both sides; true when the display confirmed it or
    // the show is already gone.
    std::function<QCoro::Task<bool>(const QString& sessionId)> endOutgoingShow;
};

// Steers the outgoing show: moves the source's copy of the display state at
// once and queues the command. Commands are refused while the display is
// unreachable or does not allow control, and navigation and shuffle while a
// shuffle is on its way. Next and previous count from the position last
// asked for while earlier navigation is still being sent, so quick presses
// move several photos before the display answers. Completes once the
// command was sent; a failure of the send is passed on.
QCoro::Task<> sendRemoteCommand(RemoteShowSeams seams, QString action, Json value = nullptr);

// Asks whether to end the show and ends it; false when the user said no,
// the screen went or another show runs by then. When the display did not
// confirm the end, an error snack bar names it (while the screen is still
// there). True without a show.
QCoro::Task<bool> stopRemoteShow(RemoteShowSeams seams, std::function<bool()> screenMounted);

}  // namespace vf
