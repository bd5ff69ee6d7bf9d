#pragma once

#include <QCoroTask>
#include <QStringList>
#include <memory>
#include <optional>
#include <stdexcept>

#include "app/base/async_completion.h"
#include "app/desktop/platform_color_scheme.h"
#include "app/desktop/show_endings.h"
#include "app/desktop/tray_icon.h"
#include "app/desktop/window_manager.h"

namespace vf::test {

// A main window that records what was done to it; any operation named in
// `failing` throws.
class FakeWindowManager : public WindowManager {
  public:
    bool visible = false;
    bool minimized = false;
    bool active = false;
    bool fullScreen = false;
    bool positions = true;
    bool prevent = false;
    bool destroyed = false;
    QSize minimum;
    QSize windowSize{500, 600};
    QPoint windowPosition{10, 10};
    std::optional<bool> darkFrame;
    QStringList calls;
    QStringList failing;

    bool isVisible() const override { return visible; }
    bool isMinimized() const override { return minimized; }
    bool isActive() const override { return active; }
    bool isFullScreen() const override { return fullScreen; }
    void show() override {
        step(QStringLiteral("show"));
        minimized = false;
        visible = true;
        active = true;
    }
    void restore() override {
        step(QStringLiteral("restore"));
        minimized = false;
    }
    void focus() override { step(QStringLiteral("focus")); }
    void hide() override {
        step(QStringLiteral("hide"));
        visible = false;
        active = false;
    }
    void minimize() override {
        step(QStringLiteral("minimize"));
        minimized = true;
        visible = true;
        active = false;
    }
    void setMinimumSize(QSize size) override {
        step(QStringLiteral("setMinimumSize"));
        minimum = size;
    }
    void setSize(QSize size) override {
        step(QStringLiteral("setSize"));
        windowSize = size;
    }
    QSize size() const override { return windowSize; }
    bool positionsSupported() const override { return positions; }
    void setPosition(QPoint position) override {
        step(QStringLiteral("setPosition"));
        windowPosition = position;
    }
    QPoint position() const override { return windowPosition; }
    void setPreventClose(bool on) override {
        step(QStringLiteral("setPreventClose"));
        prevent = on;
    }
    bool preventClose() const override { return prevent; }
    void destroy() override {
        step(QStringLiteral("destroy"));
        destroyed = true;
        visible = false;
    }
    void setDarkFrame(bool dark) override {
        step(QStringLiteral("setDarkFrame"));
        darkFrame = dark;
    }

  private:
    void step(const QString& name) {
        calls << name;
        if (failing.contains(name)) {
            throw std::runtime_error(name.toStdString() + " failed");
        }
    }
};

class FakeDisplays : public DisplayQuery {
  public:
    QList<DisplayInfo> displays;  // the first is the primary one
    DisplayInfo primary() const override {
        if (displays.isEmpty()) {
            throw std::runtime_error("No display");
        }
        return displays.first();
    }
    QList<DisplayInfo> all() const override { return displays; }
};

class FakeTray : public TrayIcon {
  public:
    bool host = true;
    bool failInstall = false;
    bool shown = false;
    int installs = 0;
    int removals = 0;
    int menuPopUps = 0;
    QList<TrayMenuItem> menu;
    QString iconPath, tooltip;

    bool hostAvailable() const override { return host; }
    void install(const QString& icon, const QList<TrayMenuItem>& items,
                 const QString& tip) override {
        if (failInstall) {
            throw std::runtime_error("no tray");
        }
        ++installs;
        iconPath = icon;
        menu = items;
        tooltip = tip;
        shown = true;
    }
    void remove() override {
        ++removals;
        shown = false;
    }
    bool installed() const override { return shown; }
    void popUpMenu() override { ++menuPopUps; }
    void click() { emit clicked(); }
};

class FakeColorScheme : public PlatformColorScheme {
  public:
    void switchTo(bool dark) { setDark(dark); }
};

// Shows that end as scripted; every end is recorded in order
// ("outgoingSession:noscan", …). The names in `failing` throw.
class FakeShows : public ShowEndings {
  public:
    RunningShows shows;
    bool outgoingEnds = true;  // endOutgoingShow's answer
    QStringList failing;
    QStringList ended;
    std::shared_ptr<AsyncCompletion> holdOutgoingEnd;  // set: endOutgoingShow waits for it

    RunningShows running() const override { return shows; }
    QCoro::Task<bool> endOutgoingShow() override {
        ended << QStringLiteral("outgoingShow");
        if (holdOutgoingEnd) {
            co_await holdOutgoingEnd->waitIgnoringFailure();
        }
        if (outgoingEnds) {
            shows.outgoing = false;
        }
        co_return outgoingEnds;
    }
    QCoro::Task<> endOutgoingSession(EndSessionOptions options) override {
        record(QStringLiteral("outgoingSession"), options.scan);
        co_return;
    }
    QCoro::Task<> endIncomingSession(EndSessionOptions options) override {
        record(QStringLiteral("incomingSession"), options.scan);
        co_return;
    }
    QCoro::Task<> endLocalShow() override {
        ended << QStringLiteral("localShow");
        if (failing.contains(QStringLiteral("localShow"))) {
            throw std::runtime_error("localShow failed");
        }
        co_return;
    }

  private:
    void record(const QString& name, bool scan) {
        ended << name + (scan ? QStringLiteral(":scan") : QStringLiteral(":noscan"));
        if (failing.contains(name)) {
            throw std::runtime_error(name.toStdString() + " failed");
        }
    }
};

// A display of 1920 × 1080 with a 40-pixel panel at the bottom.
inline DisplayInfo fullHdWithPanel() {
    return DisplayInfo{QSize(1920, 1080), QPoint(0, 0), QSize(1920, 1040)};
}

}  // namespace vf::test
