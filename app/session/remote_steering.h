#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>

#include "app/base/json_readers.h"
#include "app/session/gallery_commands.h"

namespace vf {

class GallerySessionNotifier;

// The source's account of its own navigation commands to the display of
// the outgoing show: the position most recently asked for and not yet
// settled, and how many of those commands are still being sent. It belongs
// to the show named in it and starts empty for any other.
struct RemoteNavigation {
    QString sessionId;
    std::optional<int> pendingIndex;
    int inFlight = 0;

    friend bool operator==(const RemoteNavigation&, const RemoteNavigation&) = default;
};

// The remote control's commands to the outgoing show, as the source side
// keeps them: the source's copy of the display state moves at once, a
// shuffle is marked as on its way until it was sent, and next and previous
// count from the position last asked for while earlier navigation is still
// being sent, so quick presses move several photos before the display
// answers.
class RemoteSteering {
  public:
    struct Parts {
        std::shared_ptr<GallerySessionNotifier> sessions;
        // Applies a non-navigation command to the source's copy of the
        // display state of that show (publishing it when it changed).
        std::function<void(const QString& sessionId, const GalleryCommand& command)>
            applyOptimisticRemoteState;
        // Sends the command to the show's display after every command
        // queued before it; completes once it was sent, or with its failure.
        std::function<QCoro::Task<>(const QString& sessionId, const GalleryCommand& command)>
            queueRemoteCommand;
    };

    explicit RemoteSteering(Parts parts);

    // Sends one command to the outgoing show of that id; nothing when that
    // show is gone. Completes once the command was sent; a failure of the
    // send is passed on.
    QCoro::Task<> steer(QString sessionId, QString action, Json value);

    // The account; a test may start from one.
    RemoteNavigation& navigation() { return navigation_; }

  private:
    RemoteNavigation& navigationOf(const QString& sessionId);
    QCoro::Task<> sendShuffle(QString sessionId, Json value);
    QCoro::Task<> sendNavigation(QString sessionId, QString action, Json value);
    QCoro::Task<> sendKeepingFailure(const QString& sessionId, GalleryCommand command,
                                     std::exception_ptr& failure);

    Parts parts_;
    RemoteNavigation navigation_;
};

}  // namespace vf
