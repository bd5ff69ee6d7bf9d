#include "app/ui/showtab/show_targets.h"

#include <QHash>
#include <algorithm>

#include "app/base/log_text.h"

namespace vf {

QString ShowTarget::name() const {
    if (paired) {
        return shownPeerText(paired->displayName());
    }
    return shownPeerText(device.alias);
}

QList<DeviceType> hiddenDeviceTypes(int mask) {
    QList<DeviceType> types;
    for (int i = 0; i < kDeviceTypeCount; ++i) {
        if (mask & (1 << i)) {
            types.append(static_cast<DeviceType>(i));
        }
    }
    return types;
}

void toggleDeviceTypeInList(QList<DeviceType>& types, DeviceType type) {
    if (!types.removeOne(type)) {
        types.append(type);
    }
}

namespace {

void sortByRank(QList<ShowTarget>& targets, const QHash<QString, int>& positions) {
    auto rank = [&positions](const ShowTarget& target) {
        return target.paired ? positions.value(target.paired->fingerprint, kUnpairedTargetRank)
                             : kUnpairedTargetRank;
    };
    std::stable_sort(
        targets.begin(), targets.end(),
        [&rank](const ShowTarget& a, const ShowTarget& b) { return rank(a) < rank(b); });
}

}  // namespace

ShowTargets partitionShowTargets(const QList<Device>& nearby, const QList<FavoriteDevice>& paired,
                                 const ShowTargetFilter& filter, const Device& thisDevice,
                                 int configuredPort) {
    QHash<QString, const FavoriteDevice*> byFingerprint;
    QHash<QString, int> positions;
    for (int i = 0; i < paired.size(); ++i) {
        byFingerprint.insert(paired.at(i).fingerprint, &paired.at(i));
        positions.insert(paired.at(i).fingerprint, i);
    }

    ShowTargets targets;
    for (const Device& device : nearby) {
        ShowTarget target{device, std::nullopt, false};
        if (const FavoriteDevice* record = byFingerprint.value(device.fingerprint)) {
            target.paired = *record;
        }
        const bool typeShown = !filter.hiddenTypes.contains(device.deviceType);
        const bool shown =
            typeShown && (target.paired ? !target.paired->hideDevice : !filter.hideUnpaired);
        (shown ? targets.visible : targets.hidden).append(std::move(target));
    }
    sortByRank(targets.visible, positions);
    sortByRank(targets.hidden, positions);

    targets.thisDevice.device = thisDevice;
    targets.thisDevice.device.port = configuredPort;
    targets.thisDevice.isThisDevice = true;
    targets.thisDeviceHidden = filter.hiddenTypes.contains(DeviceType::ThisDevice);
    return targets;
}

}  // namespace vf
