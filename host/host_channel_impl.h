#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QThreadPool>
#include <map>
#include <memory>
#include <optional>
#include <variant>

#include "app/base/host_channel.h"
#include "host/interface_addresses.h"

class QWindow;

namespace vf::host {

inline constexpr const char* kInvalidArgumentsCode = "invalid-arguments";
inline constexpr const char* kRenditionFailedCode = "rendition-failed";

// Arguments of one rendition request, checked.
struct RenditionArguments {
    QString path;
    int maxEdge = 0;  // > 0
    int quality = 0;  // 1..100
};

// Checks the arguments of `createGalleryRendition`: the checked values, or
// the error reply to send.
std::variant<RenditionArguments, HostReply> parseRenditionArguments(const QVariant& arguments);

// Where a window of the given outer size is centred in the area. The
// area's right and bottom edges are exclusive (x + width); the division
// truncates toward zero, so a window wider than the area gets a negative x.
QPoint centeredOrigin(const QRect& area, const QSize& frameSize);

// The host side of the channel. Every call is answered exactly once, later,
// on the GUI thread: the window and address methods from the event loop,
// renditions when their worker (one of a pool the size of the machine's
// cores) is done. Calls still unanswered when the channel is destroyed are
// answered then, renditions with "rendition-failed".
class HostChannelImpl : public QObject, public HostChannel {
    Q_OBJECT
  public:
    explicit HostChannelImpl(QWindow* window, QObject* parent = nullptr);
    HostChannelImpl(QWindow* window, std::unique_ptr<InterfaceAddressSource> addresses,
                    QObject* parent = nullptr);
    ~HostChannelImpl() override;

    void invokeMethod(const QString& method, const QVariant& arguments,
                      ReplyCallback reply) override;

    // The text a rendition gets when the channel closes before its worker ended.
    static QString cancelledRenditionText();

  private:
    struct PendingCall {
        ReplyCallback reply;
        std::optional<HostReply> ready;  // set once the answer is known
    };

    // The answer of a call that needs no worker, or nothing for a rendition
    // that was handed to a worker (or cannot be answered while closing).
    std::optional<HostReply> dispatch(quint64 callId, const QString& method,
                                      const QVariant& arguments);
    bool centerWindow();
    bool isAppWindowOnTop();
    void startRendition(quint64 callId, RenditionArguments arguments);
    void answerLater(quint64 callId, HostReply reply);
    void finish(quint64 callId);
    void answer(quint64 callId, const HostReply& reply);

    QPointer<QWindow> window_;
    std::unique_ptr<InterfaceAddressSource> addresses_;
    std::map<quint64, PendingCall> pending_;
    quint64 nextCallId_ = 0;
    bool closing_ = false;
    QThreadPool renditionPool_;
};

}  // namespace vf::host
