#include "app/session/session_records.h"

#include <QStringList>

#include "app/base/name_table.h"

namespace vf {

namespace {

QString boolText(bool b) {
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

constexpr NameTable<ShowProblem, 4> kShowProblemNames{{{
    {ShowProblem::none, "none"},
    {ShowProblem::noPhotosAvailable, "noPhotosAvailable"},
    {ShowProblem::manifestUnavailable, "manifestUnavailable"},
    {ShowProblem::preparationFailed, "preparationFailed"},
}}};

template <class T>
QString listText(const QList<T>& list) {
    QStringList parts;
    parts.reserve(list.size());
    for (const T& v : list) {
        parts.append(v.toString());
    }
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString record(const char* name, const QStringList& fields) {
    return QLatin1String(name) + QLatin1Char('(') + fields.join(QStringLiteral(", ")) +
           QLatin1Char(')');
}

}  // namespace

QString GallerySessionItem::toString() const {
    return record("GallerySessionItem", {QStringLiteral("id: ") + id});
}

bool SessionToken::matches(const QString& candidate) const {
    // Every character is looked at, so the time taken does not tell how
    // much of a guess was right.
    const qsizetype n = std::max(value_.size(), candidate.size());
    char16_t diff = value_.size() == candidate.size() ? 0 : 1;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t a = i < value_.size() ? value_.at(i).unicode() : 0;
        const char16_t b = i < candidate.size() ? candidate.at(i).unicode() : 0;
        diff |= char16_t(a ^ b);
    }
    return diff == 0;
}

QString SessionToken::toString() const {
    return value_.isEmpty() ? QStringLiteral("<none>") : QStringLiteral("<redacted>");
}

OpaqueItemMap::OpaqueItemMap(const QList<Entry>& entries) {
    entries_.reserve(entries.size());
    for (const Entry& e : entries) {
        if (!index_.contains(e.opaqueId)) {
            index_.insert(e.opaqueId, entries_.size());
            entries_.append(e);
        }
    }
}

const GalleryItem* OpaqueItemMap::find(const QString& opaqueId) const {
    const auto it = index_.constFind(opaqueId);
    return it == index_.constEnd() ? nullptr : &entries_.at(*it).item;
}

QString OutgoingGallerySession::toString() const {
    QStringList ids;
    for (const auto& e : itemsById.entries()) {
        ids.append(e.opaqueId + QStringLiteral(": ") + e.item.toString());
    }
    return record(
        "OutgoingGallerySession",
        {
            QStringLiteral("sessionId: ") + sessionId,
            QStringLiteral("token: ") + token.toString(),
            QStringLiteral("target: ") + target.toString(),
            QStringLiteral("items: ") + listText(items),
            QStringLiteral("itemsById: {") + ids.join(QStringLiteral(", ")) + QLatin1Char('}'),
            QStringLiteral("state: ") + state.toString(),
            QStringLiteral("canSourceControl: ") + boolText(canSourceControl),
            QStringLiteral("peerReachable: ") + boolText(peerReachable),
            QStringLiteral("supportsShuffle: ") + boolText(supportsShuffle),
            QStringLiteral("shuffleReady: ") + boolText(shuffleReady),
            QStringLiteral("shuffleSending: ") + boolText(shuffleSending),
            QStringLiteral("preparing: ") + boolText(preparing),
            QStringLiteral("stage: ") + stage,
            QStringLiteral("progressDone: ") + QString::number(progressDone),
            QStringLiteral("progressTotal: ") + QString::number(progressTotal),
            QStringLiteral("problem: ") + showProblemName(problem),
        });
}

QString IncomingGallerySession::toString() const {
    return record(
        "IncomingGallerySession",
        {
            QStringLiteral("sessionId: ") + sessionId,
            QStringLiteral("token: ") + token.toString(),
            QStringLiteral("source: ") + source.toString(),
            QStringLiteral("pairedDeviceId: ") + pairedDeviceId,
            QStringLiteral("itemCount: ") + QString::number(itemCount),
            QStringLiteral("items: ") + listText(items),
            QStringLiteral("state: ") + state.toString(),
            QStringLiteral("canSourceControl: ") + boolText(canSourceControl),
            QStringLiteral("peerReachable: ") + boolText(peerReachable),
            QStringLiteral("supportsShuffle: ") + boolText(supportsShuffle),
            QStringLiteral("problem: ") + showProblemName(problem),
            QStringLiteral("navigationCount: ") + QString::number(navigationCount),
            QStringLiteral("toggleControlsCount: ") + QString::number(toggleControlsCount),
        });
}

QString LocalGalleryShow::toString() const {
    return record("LocalGalleryShow",
                  {
                      QStringLiteral("id: ") + id,
                      QStringLiteral("items: ") + listText(items),
                      QStringLiteral("state: ") + state.toString(),
                      QStringLiteral("preparing: ") + boolText(preparing),
                      QStringLiteral("stage: ") + stage,
                      QStringLiteral("progressDone: ") + QString::number(progressDone),
                      QStringLiteral("progressTotal: ") + QString::number(progressTotal),
                      QStringLiteral("problem: ") + showProblemName(problem),
                      QStringLiteral("problemDetail: ") + problemDetail,
                  });
}

QString showProblemName(ShowProblem problem) {
    return kShowProblemNames.nameOf(problem);
}

GallerySessionState GallerySessionState::copyWith(const GallerySessionStateChange& change) const {
    GallerySessionState next = *this;
    if (change.clearOutgoing) {
        next.outgoing.reset();
    } else if (change.outgoing) {
        next.outgoing = change.outgoing;
    }
    if (change.clearIncoming) {
        next.incoming.reset();
    } else if (change.incoming) {
        next.incoming = change.incoming;
    }
    if (change.clearLocal) {
        next.local.reset();
    } else if (change.local) {
        next.local = change.local;
    }
    next.checkInvariant();
    return next;
}

bool GallerySessionState::canShuffle() const {
    if (incoming) {
        return incoming->supportsShuffle && incoming->items.size() == incoming->itemCount &&
               incoming->itemCount > 1;
    }
    if (local) {
        return !local->preparing && local->items.size() > 1;
    }
    return false;
}

void GallerySessionState::checkInvariant() const {
    if (int(outgoing.has_value()) + int(incoming.has_value()) + int(local.has_value()) > 1) {
        throw GallerySessionInvariantError();
    }
}

QSet<QString> sessionPeerFingerprints(const GallerySessionState& state) {
    QSet<QString> fingerprints;
    if (state.outgoing) {
        fingerprints.insert(state.outgoing->target.fingerprint);
    }
    if (state.incoming) {
        fingerprints.insert(state.incoming->source.fingerprint);
    }
    return fingerprints;
}

QString GallerySessionState::toString() const {
    const auto member = [](const auto& v) { return v ? v->toString() : QStringLiteral("null"); };
    return record("GallerySessionState", {
                                             QStringLiteral("outgoing: ") + member(outgoing),
                                             QStringLiteral("incoming: ") + member(incoming),
                                             QStringLiteral("local: ") + member(local),
                                         });
}

GallerySessionException GallerySessionException::sessionBusy() {
    return {409, "session-busy"};
}
GallerySessionException GallerySessionException::startShowNotAllowed() {
    return {403, "start-show-not-allowed"};
}
GallerySessionException GallerySessionException::initialPresentationInvalid() {
    return {400, "initial-presentation-invalid"};
}
GallerySessionException GallerySessionException::initialItemsInvalid() {
    return {400, "initial-items-invalid"};
}
GallerySessionException GallerySessionException::sessionNotFound() {
    return {404, "session-not-found"};
}
GallerySessionException GallerySessionException::controlShowNotAllowed() {
    return {403, "control-show-not-allowed"};
}
GallerySessionException GallerySessionException::invalidCommand() {
    return {400, "invalid-command"};
}
GallerySessionException GallerySessionException::shuffleUnavailable() {
    return {409, "shuffle-unavailable"};
}

}  // namespace vf
