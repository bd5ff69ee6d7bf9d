#include "app/ui/showtab/show_tab_view_model.h"

#include <QDesktopServices>
#include <QPointer>
#include <exception>

#include "app/base/logging.h"
#include "app/ui/components/content_insets.h"
#include "app/ui/components/engine_singleton.h"
#include "build_constants.h"

namespace vf {

ShowTabLayout ShowTabLayout::forWidths(double windowWidth, double tabWidth) {
    ShowTabLayout layout;
    const ContentInsets column = ContentInsets::forWidth(tabWidth);
    layout.sidePadding = column.padding(-kEntryMargin, 0, 0, kEntryMargin).left();
    const bool wide = windowWidth >= kWideFrom;
    layout.topPadding = wide ? 8 : 0;
    layout.bottomPadding = wide ? 8 : 0;
    return layout;
}

ShowTabViewModel::ShowTabViewModel(Parts parts, QObject* parent)
    : QObject(parent), parts_(std::move(parts)) {
    if (!parts_.clock) {
        parts_.clock = systemClock();
    }
    if (!parts_.openUrl) {
        parts_.openUrl = [](QUrl url) { QDesktopServices::openUrl(url); };
    }
    rebuild();
    changes_.track();
}

ShowTabViewModel* ShowTabViewModel::create(QQmlEngine* engine, QJSEngine*) {
    return engineSingleton<ShowTabViewModel>(engine);
}

QList<int> ShowTabViewModel::hiddenTypeValues() const {
    QList<int> values;
    for (DeviceType type : menuTypes_) {
        values.append(deviceTypeIndex(type));
    }
    return values;
}

void ShowTabViewModel::setLibraryLoaded(bool loaded) {
    loaded_ = loaded;
    rebuild();
}

void ShowTabViewModel::setNearbyDevices(QList<Device> devices, bool scanning) {
    nearby_ = std::move(devices);
    scanning_ = scanning;
    rebuild();
}

void ShowTabViewModel::setPairedDevices(QList<FavoriteDevice> paired) {
    paired_ = std::move(paired);
    rebuild();
}

void ShowTabViewModel::setFilterSettings(int hideDeviceTypes, bool hideUnpaired, int port) {
    hideMask_ = hideDeviceTypes;
    hideUnpaired_ = hideUnpaired;
    port_ = port;
    rebuild();
}

void ShowTabViewModel::setThisDevice(Device device) {
    thisDevice_ = std::move(device);
    rebuild();
}

void ShowTabViewModel::rebuild() {
    menuTypes_ = hiddenDeviceTypes(hideMask_);
    targets_ =
        partitionShowTargets(nearby_, paired_, {menuTypes_, hideUnpaired_}, thisDevice_, port_);

    QList<ShowTarget> visible = targets_.visible;
    QList<ShowTarget> hidden = targets_.hidden;
    (targets_.thisDeviceHidden ? hidden : visible).append(targets_.thisDevice);
    visibleModel_.setTargets(std::move(visible));
    hiddenModel_.setTargets(std::move(hidden));

    // The card comes and goes with an animation only while targets were
    // shown in the previous build and still are; otherwise at once.
    exampleCardShown_ = !targets_.hasVisibleTargets() || scanning_;
    const int animationMs =
        lastVisibleTargetCount_ > 0 && targets_.hasVisibleTargets() ? kCardAnimationMs : 0;
    lastVisibleTargetCount_ = targets_.visibleCount();
    if (animationMs != cardAnimationMs_) {
        cardAnimationMs_ = animationMs;
        emit cardAnimationChanged();
    }
    changes_.notify();
}

void ShowTabViewModel::startShow(bool hiddenList, int row) {
    startShowTask(hiddenList, row);
}

QCoro::Task<> ShowTabViewModel::startShowTask(bool hiddenList, int row) {
    const QList<ShowTarget>& rows = (hiddenList ? hiddenModel_ : visibleModel_).targets();
    if (row < 0 || row >= rows.size() || !parts_.startShow) {
        co_return;
    }
    const ShowTarget& target = rows.at(row);
    std::optional<Device> device =
        target.isThisDevice ? std::nullopt : std::optional<Device>(target.device);
    const auto startShow = parts_.startShow;
    try {
        co_await startShow(std::move(device));
    } catch (const std::exception& e) {
        loggers::showTab().warning(QStringLiteral("Starting a show failed"),
                                   QString::fromUtf8(e.what()));
    }
}

void ShowTabViewModel::toggleHiddenTargets() {
    hiddenExpanded_ = !hiddenExpanded_;
    scrollTimer_.reset();
    if (hiddenExpanded_) {
        scrollTimer_ = parts_.clock->callAfter(kScrollDelayMs, [this] {
            scrollTimer_.reset();
            emit scrollToEndRequested();
        });
    }
    changes_.notify();
}

void ShowTabViewModel::toggleHiddenType(int type) {
    toggleHiddenTypeTask(type);
}

QCoro::Task<> ShowTabViewModel::toggleHiddenTypeTask(int type) {
    if (type < 0 || type >= kDeviceTypeCount) {
        co_return;
    }
    toggleDeviceTypeInList(menuTypes_, static_cast<DeviceType>(type));
    changes_.notify();
    if (!parts_.setHideDeviceTypes) {
        co_return;
    }
    const auto store = parts_.setHideDeviceTypes;
    try {
        co_await store(menuTypes_);
    } catch (const std::exception& e) {
        loggers::showTab().warning(QStringLiteral("Storing the hidden device types failed"),
                                   QString::fromUtf8(e.what()));
    }
}

void ShowTabViewModel::refresh() {
    refreshTask();
}

QCoro::Task<> ShowTabViewModel::refreshTask() {
    if (refreshing_) {
        co_return;
    }
    refreshing_ = true;
    changes_.notify();
    QPointer<ShowTabViewModel> self(this);
    if (parts_.refreshNearby) {
        const auto refreshNearby = parts_.refreshNearby;
        try {
            co_await refreshNearby();
        } catch (const std::exception& e) {
            loggers::showTab().warning(QStringLiteral("Refresh failed"),
                                       QString::fromUtf8(e.what()));
        }
    }
    if (!self) {
        co_return;
    }
    refreshing_ = false;
    changes_.notify();
}

void ShowTabViewModel::openGuide() {
    parts_.openUrl(QUrl(QStringLiteral(VF_URL_GUIDE)));
}

}  // namespace vf
