#pragma once

#include <QObject>
#include <QQmlEngine>
#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>

#include "app/net/peers/favorite_device.h"
#include "app/ui/components/property_changes.h"

namespace vf {

class AppScreens;
class FavoriteDevicesNotifier;

// The pairing-request page's decisions: who asks (the pending record, as
// edited under "Advanced") and the answer. Approving stores the record
// before it answers yes, so a requester that receives the acceptance is
// paired here. The first answer is the one delivered; leaving the page in
// any way answers no. The page closes as soon as the request is no longer
// pending.
class PairRequestPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened for a pairing request")
    Q_PROPERTY(QString name READ name NOTIFY nameChanged)
    Q_PROPERTY(QString ip READ ip NOTIFY ipChanged)
    Q_PROPERTY(int deviceType READ deviceType NOTIFY deviceTypeChanged)
    Q_PROPERTY(bool closed READ closed NOTIFY closedChanged)
  public:
    struct Parts {
        std::shared_ptr<AppScreens> screens;
        std::shared_ptr<FavoriteDevicesNotifier> paired;
        // Delivers the answer to the waiting request: true when it was
        // delivered, false when the request was no longer waiting.
        std::function<bool(bool approved)> answer;
        // The edit-device dialog: the edited copy, or none.
        std::function<QCoro::Task<std::optional<FavoriteDevice>>(FavoriteDevice)> editDevice;
    };

    PairRequestPageModel(Parts parts, FavoriteDevice pending, QObject* parent = nullptr);

    void setEditDevice(decltype(Parts::editDevice) editDevice) {
        parts_.editDevice = std::move(editDevice);
    }

    // The page's compact sizes: in a page whose height less its 56-high app
    // bar is below 550.
    static constexpr double kAppBarHeight = 56;
    static constexpr double kCompactBelow = 550;
    Q_INVOKABLE bool isCompact(double pageHeight) const {
        return pageHeight - kAppBarHeight < kCompactBelow;
    }

    const FavoriteDevice& pending() const { return pending_; }
    // The name as shown: on one line (shownPeerText).
    QString name() const;
    QString ip() const { return pending_.ip; }
    int deviceType() const { return static_cast<int>(pending_.deviceType); }
    bool closed() const { return closed_; }

    Q_INVOKABLE void approve();
    QCoro::Task<> approveTask();
    Q_INVOKABLE void decline();
    // The page was popped, whatever popped it.
    Q_INVOKABLE void leave();
    Q_INVOKABLE void editPending();
    QCoro::Task<> editPendingTask();

    // The request stopped waiting (its wait ran out, its requester went
    // away, the server restarted): the page closes without an answer.
    void requestEnded();

  signals:
    void nameChanged();
    void ipChanged();
    void deviceTypeChanged();
    // The page pops itself when this turns true.
    void closedChanged();

  private:
    // Outlives the page: an approval that is storing goes on after the page
    // was left, and then finds the request answered.
    struct Answer {
        std::function<bool(bool)> deliver;
        bool given = false;
        // The first answer goes out; a later one is not delivered.
        bool give(bool approved);
    };

    void close();

    Parts parts_;
    FavoriteDevice pending_;
    std::shared_ptr<Answer> answer_;
    bool approving_ = false;
    bool closed_ = false;
    PropertyChanges changes_{this};
};

}  // namespace vf
