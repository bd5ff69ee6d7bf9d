#pragma once

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <memory>

#include "app/ui/shell/app_shell.h"
#include "app/ui/shell/qml_app_screens.h"
#include "app/ui/theme/theme.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qml_warning_guard.h"

namespace vf::test {

// The root view as start-up builds it, in a window of its own: a theme
// without animation, a shell on a fake clock whose services do nothing, and
// the QML screens over it. A QML warning while it lives fails the test.
class ShellFixture {
  public:
    explicit ShellFixture(ThemeInputs inputs = {}, QSize size = {900, 640});
    ~ShellFixture();

    // Builds the root view and shows the window; false (with the reason as a
    // test warning) when the view cannot be built.
    bool load();

    // The item (or popup) with the object name, below the window's content
    // and overlay; null when none.
    QObject* find(const QString& objectName) const;
    QQuickItem* item(const QString& objectName) const;
    // The shown item of that name, through the item tree (a Repeater's
    // delegates are not QObject children); hidden subtrees, such as a page
    // below the one pushed over it, are passed over. Null when none.
    QQuickItem* shown(const QString& objectName, QQuickItem* below = nullptr) const;

    // A left click in the middle of the item; fails the test without one.
    void click(QQuickItem* item);

    // First: it outlives the engine and the views, whose teardown it watches.
    QmlWarningGuard qmlWarnings;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    QQmlEngine engine;
    QQuickWindow window;
    AppShell* shell = nullptr;
    Theme* theme = nullptr;
    std::unique_ptr<QmlAppScreens> screens;
    std::unique_ptr<QQuickItem> root;
};

// The item's box in the window's coordinates.
QRectF sceneRect(const QQuickItem* item);

}  // namespace vf::test
