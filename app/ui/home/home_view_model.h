#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <functional>
#include <memory>

#include <QCoroTask>

#include "app/ui/components/property_changes.h"
#include "app/ui/home/home_tab.h"

namespace vf {

class AppScreens;

// The home page's decisions: the current destination, the
// compact or wide layout, the server entry, the floating button and the
// drawer's and panel's navigation. The page lays out what it says.
//
// Start-up makes one per engine, as a child of the engine, and feeds it the
// watched inputs (services started, server running, the recent zoom).
class HomeViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int currentTab READ currentTab NOTIFY currentTabChanged)
    Q_PROPERTY(bool compact READ compact NOTIFY compactChanged)
    Q_PROPERTY(bool started READ started NOTIFY startedChanged)
    Q_PROPERTY(bool showServerEntry READ showServerEntry NOTIFY showServerEntryChanged)
    Q_PROPERTY(bool recentSelectionMode READ recentSelectionMode WRITE setRecentSelectionMode NOTIFY
                   recentSelectionModeChanged)
    Q_PROPERTY(int recentZoom READ recentZoom NOTIFY recentZoomChanged)
    Q_PROPERTY(int bottomBarIndex READ bottomBarIndex NOTIFY bottomBarIndexChanged)
    Q_PROPERTY(QString fabAction READ fabAction NOTIFY fabActionChanged)
    Q_PROPERTY(QString fabTooltipKey READ fabTooltipKey NOTIFY fabTooltipKeyChanged)
  public:
    // Below this width the page uses the compact layout.
    static constexpr double kCompactBelow = 700;
    // The side panel's width before the start side's view padding.
    static constexpr int kPanelWidth = 220;

    struct Parts {
        std::shared_ptr<HomeTabNotifier> tabs;
        std::shared_ptr<AppScreens> screens;
        // Stops and starts the server with the settings' name and port;
        // throws on failure.
        std::function<QCoro::Task<>()> restartServer;
        // A quick scan; with true it also checks the paired devices.
        std::function<QCoro::Task<>(bool)> quickScan;
        // Stores the recent tab's zoom.
        std::function<QCoro::Task<>(int)> setRecentZoom;
    };

    explicit HomeViewModel(Parts parts, QObject* parent = nullptr);

    // The view model made for `engine`; an inert one when start-up made none.
    static HomeViewModel* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    int currentTab() const { return static_cast<int>(tab_); }
    bool compact() const { return compact_; }
    bool started() const { return started_; }
    bool showServerEntry() const { return started_ && !serverRunning_; }
    bool recentSelectionMode() const { return recentSelectionMode_; }
    int recentZoom() const { return recentZoom_; }
    // The bottom bar holds the first three destinations.
    int bottomBarIndex() const { return currentTab() > 2 ? 0 : currentTab(); }
    // "quickOptions", "zoomIn", "zoomOut", "addDevice" or "" (no button).
    QString fabAction() const;
    QString fabTooltipKey() const;

    // The watched inputs.
    void setStarted(bool started);
    void setServerRunning(bool running);
    void setRecentZoomValue(int zoom);
    void setRecentSelectionMode(bool on);

    // The page's width; a width that is not a number counts as wide. In the
    // compact layout settings and about are routes, so a narrowed window
    // moves back to show after the frame.
    Q_INVOKABLE void setViewWidth(double width);
    // 0 to 4; any other index is ignored. Show starts a quick scan.
    Q_INVOKABLE void selectHomeTab(int index);
    // The drawer's and the panel's choice: 5 is the server entry. In drawer
    // mode settings and about answer the route to push ("settings" or
    // "about") and leave the tab unchanged; otherwise the answer is "".
    Q_INVOKABLE QString openHomeDestination(int index, bool drawerMode);
    // The floating button: zooms the recent tab itself; answers the dialog
    // that the page opens ("quickOptions", "addDevice") or "".
    Q_INVOKABLE QString triggerFab();
    // Asks, then restarts the server, reports it and runs a quick scan; any
    // failure becomes an error snack bar with its text.
    Q_INVOKABLE void confirmAndStartServer();
    QCoro::Task<> confirmAndStartServerTask();

  signals:
    void currentTabChanged();
    void compactChanged();
    void startedChanged();
    void showServerEntryChanged();
    void recentSelectionModeChanged();
    void recentZoomChanged();
    void bottomBarIndexChanged();
    void fabActionChanged();
    void fabTooltipKeyChanged();

  private:
    void resetCompactRoute();

    Parts parts_;
    HomeTab tab_ = HomeTab::show;
    bool compact_ = false;
    bool started_ = false;
    bool serverRunning_ = false;
    bool recentSelectionMode_ = false;
    int recentZoom_ = 0;
    bool resetScheduled_ = false;
    PropertyChanges changes_{this};
};

}  // namespace vf
