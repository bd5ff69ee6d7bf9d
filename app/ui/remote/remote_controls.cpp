#include "app/ui/remote/remote_controls.h"

#include <algorithm>
#include <cmath>

#include "app/base/device_info.h"
#include "app/session/display_state.h"
#include "app/session/gallery_commands.h"
#include "app/session/session_records.h"
#include "app/ui/slideshow/slideshow_view_rules.h"

namespace vf {

RemoteControls remoteControlsOf(const OutgoingGallerySession& show) {
    RemoteControls controls;
    const qsizetype n = show.items.size();
    controls.itemCount = static_cast<int>(n);
    if (const auto shown = shownSlide(show.state, n)) {
        controls.position = shown->position;
        controls.itemIndex = shown->itemIndex;
    }
    const bool several = n >= 2;
    controls.controllable = show.canSourceControl && show.peerReachable;
    controls.navigable = controls.controllable && !show.shuffleSending;
    controls.nonMobileTarget = isNonMobileDeviceType(show.target.deviceType);
    controls.transportEnabled = controls.navigable && several;
    controls.running = show.state.playing && several;
    controls.optionsEnabled = controls.controllable;
    controls.shuffleSupported = show.supportsShuffle;
    controls.shuffleEnabled =
        controls.navigable && show.supportsShuffle && show.shuffleReady && several;
    controls.thumbnailsEnabled = controls.navigable;
    controls.tapEnabled = controls.navigable;
    controls.doubleTapEnabled = controls.navigable && controls.nonMobileTarget;
    if (!show.peerReachable) {
        controls.statusKey = QStringLiteral("reconnecting");
    } else if (controls.controllable) {
        controls.statusKey = QStringLiteral("connected");
    } else {
        controls.statusKey = QStringLiteral("remoteControlDisabled");
    }
    return controls;
}

QSizeF remotePreviewSize(double columnWidth, double roomHeight) {
    const double width = std::max(0.0, columnWidth);
    const double full = width / kRemotePreviewAspect;
    const double height = std::min(full, std::max(roomHeight, kRemotePreviewMinHeight));
    return {height * kRemotePreviewAspect, height};
}

QSizeF remotePreviewSize(double columnWidth, double visibleHeight, const QList<double>& lines,
                         double endMargin) {
    double below = 0;
    for (const double line : lines) {
        below += line;
    }
    const QSizeF fitted = remotePreviewSize(columnWidth, visibleHeight - below - endMargin);
    if (fitted.height() + below <= visibleHeight + 0.5) {
        return fitted;
    }
    const double full = std::max(0.0, columnWidth) / kRemotePreviewAspect;
    // From all the lines but the end margin down to none of them.
    for (qsizetype shown = lines.size(); shown >= 0; --shown) {
        const double height = visibleHeight - below;
        if (height >= kRemotePreviewFoldMinHeight && height <= full) {
            return {height * kRemotePreviewAspect, height};
        }
        if (shown > 0) {
            below -= lines.at(shown - 1);
        }
    }
    return fitted;
}

std::optional<QString> remoteFlingAction(double velocity) {
    if (std::abs(velocity) < kRemoteFlingSpeed) {
        return std::nullopt;
    }
    return velocity >= 0 ? galleryAction::previous : galleryAction::next;
}

bool remoteSlideDirection(bool forward, int oldPosition, const QString& oldItemKey, int newPosition,
                          const QString& newItemKey, int itemCount) {
    if (oldPosition == newPosition) {
        // Another photo at the same position (a new order) is no step up.
        return oldItemKey == newItemKey && forward;
    }
    SlideDirection direction{oldPosition, forward};
    direction.advanceTo(newPosition, itemCount);
    return direction.forward;
}

}  // namespace vf
