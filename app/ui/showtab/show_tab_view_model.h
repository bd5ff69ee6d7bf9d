#pragma once

#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>

#include "app/base/clock.h"
#include "app/net/peers/favorite_device.h"
#include "app/net/peers/wire_records.h"
#include "app/settings/settings_state.h"
#include "app/ui/components/property_changes.h"
#include "app/ui/showtab/show_targets.h"
#include "app/ui/showtab/show_targets_model.h"

namespace vf {

// The show tab's paddings for a window and tab width.
struct ShowTabLayout {
    Q_GADGET
    QML_VALUE_TYPE(showTabLayout)
    Q_PROPERTY(qreal sidePadding MEMBER sidePadding)
    Q_PROPERTY(qreal topPadding MEMBER topPadding)
    Q_PROPERTY(qreal bottomPadding MEMBER bottomPadding)
  public:
    static constexpr double kWideFrom = 700;
    // The entries keep this margin on each side inside the list's padding.
    static constexpr double kEntryMargin = 16;

    qreal sidePadding = 0;
    qreal topPadding = 0;
    qreal bottomPadding = 0;

    // The list's side padding leaves, with the entries' margins, a centred
    // column at most 500 wide; top and bottom 8 from a 700-wide window.
    static ShowTabLayout forWidths(double windowWidth, double tabWidth);

    friend bool operator==(const ShowTabLayout&, const ShowTabLayout&) = default;
};

// The show tab: the targets a show can be started
// on, split into the shown and the hidden ones, the example card while
// nothing is shown or a scan runs, the hidden section, the filter menu's
// types, pull-to-refresh and the start of a show on a tapped target.
//
// Start-up makes one per engine, as a child of the engine, and feeds it the
// watched inputs.
class ShowTabViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
    Q_PROPERTY(bool scanning READ scanning NOTIFY scanningChanged)
    Q_PROPERTY(vf::ShowTargetsModel* visibleTargets READ visibleTargets CONSTANT)
    Q_PROPERTY(vf::ShowTargetsModel* hiddenTargets READ hiddenTargets CONSTANT)
    Q_PROPERTY(bool hasVisibleTargets READ hasVisibleTargets NOTIFY hasVisibleTargetsChanged)
    Q_PROPERTY(bool exampleCardShown READ exampleCardShown NOTIFY exampleCardShownChanged)
    Q_PROPERTY(int exampleCardAnimationMs READ exampleCardAnimationMs NOTIFY cardAnimationChanged)
    Q_PROPERTY(
        bool hiddenTargetsExpanded READ hiddenTargetsExpanded NOTIFY hiddenTargetsExpandedChanged)
    Q_PROPERTY(QList<int> hiddenTypes READ hiddenTypeValues NOTIFY hiddenTypesChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
  public:
    // The example card's switch while targets were and are shown.
    static constexpr int kCardAnimationMs = 350;
    // From opening the hidden section to scrolling to the list's end.
    static constexpr int kScrollDelayMs = 350;

    struct Parts {
        std::shared_ptr<Clock> clock;
        // Starts the working selection on the device, or on this device
        // with none.
        std::function<QCoro::Task<>(std::optional<Device>)> startShow;
        // A forced smart scan, awaited by pull-to-refresh.
        std::function<QCoro::Task<>()> refreshNearby;
        // Stores the mask of the hidden device types.
        std::function<QCoro::Task<>(QList<DeviceType>)> setHideDeviceTypes;
        // The platform's handler of web addresses; its result is ignored.
        std::function<void(QUrl)> openUrl;
    };

    explicit ShowTabViewModel(Parts parts, QObject* parent = nullptr);

    // The view model made for `engine`; an inert one when start-up made none.
    static ShowTabViewModel* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    bool loaded() const { return loaded_; }
    bool scanning() const { return scanning_; }
    ShowTargetsModel* visibleTargets() { return &visibleModel_; }
    ShowTargetsModel* hiddenTargets() { return &hiddenModel_; }
    const ShowTargets& targets() const { return targets_; }
    bool hasVisibleTargets() const { return targets_.hasVisibleTargets(); }
    bool exampleCardShown() const { return exampleCardShown_; }
    int exampleCardAnimationMs() const { return cardAnimationMs_; }
    bool hiddenTargetsExpanded() const { return hiddenExpanded_; }
    const QList<DeviceType>& hiddenTypes() const { return menuTypes_; }
    QList<int> hiddenTypeValues() const;
    bool refreshing() const { return refreshing_; }

    // The watched inputs; each change rebuilds the tab.
    void setLibraryLoaded(bool loaded);
    void setNearbyDevices(QList<Device> devices, bool scanning);
    void setPairedDevices(QList<FavoriteDevice> paired);
    void setFilterSettings(int hideDeviceTypes, bool hideUnpaired, int port);
    void setThisDevice(Device device);

    Q_INVOKABLE vf::ShowTabLayout layout(qreal windowWidth, qreal tabWidth) const {
        return ShowTabLayout::forWidths(windowWidth, tabWidth);
    }
    // A tap on the tile at `row` of the shown (false) or the hidden list.
    Q_INVOKABLE void startShow(bool hiddenList, int row);
    QCoro::Task<> startShowTask(bool hiddenList, int row);
    // The expand icon; 350 ms after opening the section scrollToEndRequested.
    Q_INVOKABLE void toggleHiddenTargets();
    // A filter menu entry: the type leaves or joins the hidden types at once,
    // then the whole list is stored.
    Q_INVOKABLE void toggleHiddenType(int type);
    QCoro::Task<> toggleHiddenTypeTask(int type);
    // Pull-to-refresh: refreshing until the refresh ends.
    Q_INVOKABLE void refresh();
    QCoro::Task<> refreshTask();
    Q_INVOKABLE void openGuide();

  signals:
    void loadedChanged();
    void scanningChanged();
    void hasVisibleTargetsChanged();
    void exampleCardShownChanged();
    void hiddenTargetsExpandedChanged();
    void hiddenTypesChanged();
    void refreshingChanged();
    // Emitted before `changed` whenever the switch's duration changes, so
    // that the switch runs with the new one.
    void cardAnimationChanged();
    void scrollToEndRequested();

  private:
    void rebuild();

    Parts parts_;
    ShowTargetsModel visibleModel_;
    ShowTargetsModel hiddenModel_;
    ShowTargets targets_;
    QList<Device> nearby_;
    QList<FavoriteDevice> paired_;
    Device thisDevice_;
    int hideMask_ = kDefaultHideDeviceTypes;
    bool hideUnpaired_ = false;
    int port_ = kDefaultPort;
    bool loaded_ = false;
    bool scanning_ = false;
    bool exampleCardShown_ = true;
    int cardAnimationMs_ = 0;
    // Visible targets at the end of the previous build.
    int lastVisibleTargetCount_ = 0;
    bool hiddenExpanded_ = false;
    bool refreshing_ = false;
    QList<DeviceType> menuTypes_;
    std::unique_ptr<Timer> scrollTimer_;
    PropertyChanges changes_{this};
};

}  // namespace vf
