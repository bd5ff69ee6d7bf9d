#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>
#include <stdexcept>

#include "app/library/gallery_item.h"
#include "app/net/peers/wire_records.h"
#include "app/session/display_state.h"

namespace vf {

// One entry of a show's item list as the display knows it: the opaque id
// the source gave one of its photos for this session only.
struct GallerySessionItem {
    QString id;

    friend bool operator==(const GallerySessionItem&, const GallerySessionItem&) = default;
    QString toString() const;
};

// The bearer token of a show. It is a secret: there is no conversion to
// text, its text form is redacted, and comparing it with a candidate takes
// the same time wherever they differ.
class SessionToken {
  public:
    SessionToken() = default;
    explicit SessionToken(QString value) : value_(std::move(value)) {}

    // The token itself, for the wire and the authorization header only.
    const QString& reveal() const { return value_; }
    bool isEmpty() const { return value_.isEmpty(); }
    bool matches(const QString& candidate) const;

    friend bool operator==(const SessionToken&, const SessionToken&) = default;
    // Never the token: "<redacted>", or "<none>" when empty.
    QString toString() const;

  private:
    QString value_;
};

// The photos of an outgoing show under their opaque ids, in manifest order.
class OpaqueItemMap {
  public:
    struct Entry {
        QString opaqueId;
        GalleryItem item;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    OpaqueItemMap() = default;
    // Keeps the order given; an id given twice keeps its first entry.
    explicit OpaqueItemMap(const QList<Entry>& entries);

    const QList<Entry>& entries() const { return entries_; }
    qsizetype size() const { return entries_.size(); }
    bool isEmpty() const { return entries_.isEmpty(); }
    // Exact match of the id as stored; none when unknown.
    const GalleryItem* find(const QString& opaqueId) const;

    friend bool operator==(const OpaqueItemMap& a, const OpaqueItemMap& b) {
        return a.entries_ == b.entries_;
    }

  private:
    QList<Entry> entries_;
    QHash<QString, qsizetype> index_;
};

// Preparation stages of an outgoing or local show.
namespace sessionStage {
inline const QString availability = QStringLiteral("availability");
inline const QString connecting = QStringLiteral("connecting");
inline const QString ready = QStringLiteral("ready");
inline const QString failed = QStringLiteral("failed");
}  // namespace sessionStage

// What keeps a show from going on. The records hold it; the screens give
// it its text.
enum class ShowProblem {
    none,
    noPhotosAvailable,    // none of the selected photos can be shown
    manifestUnavailable,  // the item list cannot be loaded now
    preparationFailed,    // the preparation failed; its error comes with it
};
QString showProblemName(ShowProblem problem);

// This device is the source of a show on a paired display.
struct OutgoingGallerySession {
    QString sessionId;  // 32 lower-case hex digits
    SessionToken token;
    Device target;
    QList<GalleryItem> items;  // show order; after the check only the available ones
    OpaqueItemMap itemsById;
    GalleryDisplayState state;  // the last state the display reported
    bool canSourceControl = false;
    bool peerReachable = false;
    bool supportsShuffle = false;
    bool shuffleReady = false;
    bool shuffleSending = false;
    bool preparing = true;
    QString stage = sessionStage::availability;
    int progressDone = 0;
    int progressTotal = 0;
    ShowProblem problem = ShowProblem::none;

    friend bool operator==(const OutgoingGallerySession&, const OutgoingGallerySession&) = default;
    QString toString() const;
};

// This device is the display of a show from a paired source.
struct IncomingGallerySession {
    QString sessionId;
    SessionToken token;
    Device source;
    QString pairedDeviceId;           // the display's paired-device record of the source
    int itemCount = 0;                // 1..10000
    QList<GallerySessionItem> items;  // known so far, manifest order
    GalleryDisplayState state;
    bool canSourceControl = false;
    bool peerReachable = true;
    bool supportsShuffle = false;
    ShowProblem problem = ShowProblem::none;  // none or manifestUnavailable
    int navigationCount = 0;
    int toggleControlsCount = 0;

    friend bool operator==(const IncomingGallerySession&, const IncomingGallerySession&) = default;
    QString toString() const;
};

// A show on this device's own screen.
struct LocalGalleryShow {
    QString id;  // hyphenated UUID
    QList<GalleryItem> items;
    GalleryDisplayState state;
    bool preparing = true;
    QString stage = sessionStage::availability;
    int progressDone = 0;
    int progressTotal = 0;
    ShowProblem problem = ShowProblem::none;
    // The error of a failed preparation, as it was raised.
    QString problemDetail;

    friend bool operator==(const LocalGalleryShow&, const LocalGalleryShow&) = default;
    QString toString() const;
};

// The id a show is known by: an outgoing or incoming show's session id, the
// local show's own id.
inline const QString& showIdOf(const OutgoingGallerySession& show) {
    return show.sessionId;
}
inline const QString& showIdOf(const IncomingGallerySession& show) {
    return show.sessionId;
}
inline const QString& showIdOf(const LocalGalleryShow& show) {
    return show.id;
}

// Whether `held` is the show of that id: false once it ended or was
// replaced, as a show's code finds after a wait.
template <class Show>
bool isShowOf(const std::optional<Show>& held, const QString& id) {
    return held && showIdOf(*held) == id;
}

// What a copy of a session state changes. An absent member keeps the old
// one; a clear flag removes it.
struct GallerySessionStateChange {
    std::optional<OutgoingGallerySession> outgoing;
    std::optional<IncomingGallerySession> incoming;
    std::optional<LocalGalleryShow> local;
    bool clearOutgoing = false;
    bool clearIncoming = false;
    bool clearLocal = false;
};

// Thrown when a session state would hold more than one show.
class GallerySessionInvariantError : public std::logic_error {
  public:
    GallerySessionInvariantError() : std::logic_error("a device holds at most one show") {}
};

// The shows of this device: at most one of the three members is set.
struct GallerySessionState {
    std::optional<OutgoingGallerySession> outgoing;
    std::optional<IncomingGallerySession> incoming;
    std::optional<LocalGalleryShow> local;

    bool hasAnyShow() const { return outgoing || incoming || local; }
    // Shuffle can be switched now: an incoming show that supports it with
    // all of its items (more than one) loaded, or a prepared local show of
    // more than one item.
    bool canShuffle() const;
    // Throws GallerySessionInvariantError when the copy would hold two shows.
    GallerySessionState copyWith(const GallerySessionStateChange& change) const;
    // Throws GallerySessionInvariantError when more than one member is set.
    void checkInvariant() const;

    friend bool operator==(const GallerySessionState&, const GallerySessionState&) = default;
    QString toString() const;
};

// The peers of the running shows: the display of the outgoing show and the
// source of the incoming one.
QSet<QString> sessionPeerFingerprints(const GallerySessionState& state);

// The error a session operation raises toward a route: an HTTP status and
// a code. Only the fixed instances below exist.
class GallerySessionException : public std::runtime_error {
  public:
    int status() const { return status_; }
    QString code() const { return QString::fromLatin1(what()); }

    static GallerySessionException sessionBusy();
    static GallerySessionException startShowNotAllowed();
    static GallerySessionException initialPresentationInvalid();
    static GallerySessionException initialItemsInvalid();
    static GallerySessionException sessionNotFound();
    static GallerySessionException controlShowNotAllowed();
    static GallerySessionException invalidCommand();
    static GallerySessionException shuffleUnavailable();

    friend bool operator==(const GallerySessionException& a, const GallerySessionException& b) {
        return a.status_ == b.status_ && a.code() == b.code();
    }

  private:
    GallerySessionException(int status, const char* code)
        : std::runtime_error(code), status_(status) {}
    int status_;
};

}  // namespace vf
