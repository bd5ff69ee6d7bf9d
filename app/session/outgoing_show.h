#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>

#include "app/base/app_container.h"
#include "app/base/clock.h"
#include "app/base/json_readers.h"
#include "app/base/late.h"
#include "app/base/shared_result.h"
#include "app/library/gallery_item.h"
#include "app/net/peers/favorite_device.h"
#include "app/net/peers/peer_http_client.h"
#include "app/net/peers/view_context.h"
#include "app/net/peers/wire_records.h"
#include "app/session/gallery_commands.h"
#include "app/session/gallery_presentation.h"
#include "app/session/remote_steering.h"
#include "app/session/session_records.h"
#include "app/session/show_notice.h"
#include "app/session/show_resources.h"

namespace vf {

class GalleryLibraryNotifier;
class GallerySessionNotifier;
class LocalShow;
class NearbyDevicesNotifier;
class PairingNotifier;
class ThisDeviceNotifier;
struct DeviceInfo;
struct ShowPhotos;

// The display's state is asked for this often while a show runs there.
inline constexpr qint64 kRemoteStatePollMs = 3000;
// A display that says the devices are not paired gets a pairing request
// this long after the error.
inline constexpr qint64 kRepairDelayMs = 2000;

// This device as the source of a show on a paired display: the start
// button of the show tab, the preparation (photos checked, the display
// asked, its reply taken), the state poll, the remote commands one at a
// time, and the end, on the display first or here only.
//
// The show's record lives in the session notifier (`outgoing`); this object
// holds the timers and the bookkeeping around it and re-reads the record
// after every wait, dropping results of a show that ended or was replaced.
class OutgoingShow : public QObject {
    Q_OBJECT
  public:
    struct Parts : PeerShowParts {
        std::shared_ptr<DeviceInfo> deviceInfo;
        std::shared_ptr<ShowPhotos> photos;
        Late<PairingNotifier> pairing;
        Late<GalleryLibraryNotifier> library;
        Late<LocalShow> local;
        Late<ThisDeviceNotifier> thisDevice;
        Late<NearbyDevicesNotifier> registry;
    };

    explicit OutgoingShow(Parts parts, QObject* parent = nullptr);
    ~OutgoingShow() override;

    // The show tab's start button: pairs an unpaired target first, asks for
    // photos when the selection is empty (a notice), else starts the working selection
    // on the target, or on this device's screen without one.
    QCoro::Task<> startShowAction(std::optional<Device> target);
    // Nothing when there are no items or a show of any kind exists.
    QCoro::Task<> startOutgoingShow(QList<GalleryItem> items, Device target);

    // Steering, by the remote control screen. Each does nothing for a
    // session id that is not the running outgoing show's.
    //
    // A playing, interval, transition, loop or fullscreen command applied
    // to the held state before it is sent; nothing is clamped here.
    void applyOptimisticRemoteState(const QString& sessionId, const GalleryCommand& command);
    // Sent after every command queued before it has been handled; dropped
    // when the show has ended by its turn, and never sent without control.
    void queueRemoteCommand(const QString& sessionId, const GalleryCommand& command);
    // Completes when every command queued so far has been handled.
    QCoro::Task<> commandsHandled();
    // One command of the remote control to the show of that id, through
    // its steering (RemoteSteering): applied to the held state or counted
    // in the navigation account, queued, and completed once sent.
    QCoro::Task<> steerRemoteShow(QString sessionId, QString action, Json value);
    RemoteSteering& steering() { return steering_; }
    // True when the display confirmed the stop or the show is gone; false
    // when the display could not confirm (the show goes on). One stop per
    // show at a time: a second caller shares the first one's result.
    QCoro::Task<bool> endOutgoingShow(const QString& sessionId);
    // Ends the show here; the display is sent a DELETE when notifyPeer.
    QCoro::Task<> endOutgoingSession(bool notifyPeer = true, bool scan = true);

    // The 3 s state poll; one tick. A poll that has not been answered
    // within the poll interval counts as failed and is cancelled.
    void startRemoteStatePolling();
    QCoro::Task<> pollRemoteState();
    bool isPolling() const { return poll_.isRunning(); }
    void markOutgoingPeerUnreachable();

  signals:
    // For the user: `name` is the display's, `count` the photos skipped.
    void notice(vf::ShowNotice notice, const QString& name, int count);
    // The show was made: its remote control screen opens (the screen is
    // kept on beside it).
    void remoteControlScreenWanted();

  private:
    struct QueuedCommand {
        std::optional<QString> sessionId;
        GalleryCommand command;
    };

    GallerySessionNotifier& sessions() const { return *parts_.sessions; }
    ShowResources& resources() const { return *parts_.resources; }
    Clock& clock() const;
    bool isCurrent(const QString& sessionId) const;
    bool viewContextAvailable() const;
    bool displayMovedSince(const OutgoingGallerySession& sent) const;

    QCoro::Task<> prepareRemoteShow(FavoriteDevice paired, QString sessionId,
                                    GalleryPresentation presentation, QList<GalleryItem> items,
                                    Device target, Device chosen);
    QCoro::Task<> handleCreateFailure(PeerHttpError error, QString sessionId, qint64 startedMs,
                                      FavoriteDevice paired, Device chosen);
    QCoro::Task<> handleProcessingFailure(QString error, QString sessionId, qint64 startedMs);
    QCoro::Task<> warmFirstRendition(GalleryItem item, QString sessionId, int edge);
    // A request of the running show to its display with its bearer token
    // and, when cancellable, the show's cancel handle.
    PeerRequest displayRequest(QByteArray method, const OutgoingGallerySession& show,
                               const QString& tail, std::optional<Json> body = std::nullopt,
                               bool cancellable = true);
    QCoro::Task<PeerResponse> sendToDisplay(QByteArray method, const OutgoingGallerySession& show,
                                            const QString& tail,
                                            std::optional<Json> body = std::nullopt,
                                            bool cancellable = true);
    QCoro::Task<> runCommandChain();
    QCoro::Task<> sendGalleryCommand(GalleryCommand command);
    QCoro::Task<bool> stopOnce(QString sessionId);
    QCoro::Task<bool> stopOutgoingShow(QString sessionId);
    void stopPolling();

    Parts parts_;
    ShowPoll poll_;
    std::deque<QueuedCommand> commands_;
    std::shared_ptr<AsyncCompletion> chainDone_ = AsyncCompletion::completed();
    std::shared_ptr<SharedResult<bool>> stop_;
    QString stopSessionId_;
    std::unique_ptr<Timer> repairTimer_;
    RemoteSteering steering_;
    // The display edge each display (by fingerprint) accepted its last show
    // at, during this run.
    QHash<QString, int> lastDisplayEdges_;
    // Work that outlives this object (a rendition on the thread pool) ends
    // quietly.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

extern const Provider<OutgoingShow> outgoingShowProvider;

}  // namespace vf
