// The X11 on-top check against a private Xvfb server (local socket only):
// the test plays the window manager by publishing the stacking list itself.
#include <xcb/xcb.h>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <cstdlib>

#include "host/window_stacking.h"

#include "tests/support/skip_missing.h"

using namespace vf::host;

class TestWindowStacking : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void cleanupTestCase();
    void stacking_data();
    void stacking();
    void noStackingListGivesNothing();

  private:
    xcb_atom_t atom(const char* name);
    void setAtoms(xcb_window_t window, const char* property, const QList<xcb_atom_t>& values);
    void setStacking(const QStringList& bottomFirst);
    xcb_window_t createWindow(bool mapped);
    void sync();

    QProcess server_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    QMap<QString, xcb_window_t> windows_;
};

xcb_atom_t TestWindowStacking::atom(const char* name) {
    auto* reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, uint16_t(qstrlen(name)), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return value;
}

void TestWindowStacking::setAtoms(xcb_window_t window, const char* property,
                                  const QList<xcb_atom_t>& values) {
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom(property), XCB_ATOM_ATOM,
                        32, uint32_t(values.size()), values.constData());
}

void TestWindowStacking::setStacking(const QStringList& bottomFirst) {
    QList<xcb_window_t> ids;
    for (const QString& name : bottomFirst) {
        ids.append(windows_.value(name));
    }
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, root_,
                        atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW, 32,
                        uint32_t(ids.size()), ids.constData());
    sync();
}

xcb_window_t TestWindowStacking::createWindow(bool mapped) {
    const xcb_window_t id = xcb_generate_id(connection_);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, id, root_, 10, 10, 100, 80, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    if (mapped) {
        xcb_map_window(connection_, id);
    }
    return id;
}

void TestWindowStacking::sync() {
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

void TestWindowStacking::initTestCase() {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        VF_SKIP_MISSING("Xvfb is not installed");
    }
    // -displayfd 1: the server picks a free display and prints its number.
    server_.start(xvfb,
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                   QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                   QStringLiteral("640x480x24")});
    QVERIFY(server_.waitForStarted(10000));
    QByteArray display;
    QTRY_VERIFY_WITH_TIMEOUT((display += server_.readAllStandardOutput()).contains('\n'), 10000);
    connection_ = xcb_connect((":" + display.trimmed()).constData(), nullptr);
    QVERIFY(connection_ && !xcb_connection_has_error(connection_));
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;

    windows_[QStringLiteral("own")] = createWindow(true);
    windows_[QStringLiteral("ownDialog")] = createWindow(true);
    windows_[QStringLiteral("other")] = createWindow(true);
    windows_[QStringLiteral("unmapped")] = createWindow(false);
    const xcb_window_t dock = windows_[QStringLiteral("dock")] = createWindow(true);
    setAtoms(dock, "_NET_WM_WINDOW_TYPE", {atom("_NET_WM_WINDOW_TYPE_DOCK")});
    const xcb_window_t desktop = windows_[QStringLiteral("desktop")] = createWindow(true);
    setAtoms(desktop, "_NET_WM_WINDOW_TYPE", {atom("_NET_WM_WINDOW_TYPE_DESKTOP")});
    const xcb_window_t tool = windows_[QStringLiteral("tool")] = createWindow(true);
    setAtoms(tool, "_NET_WM_WINDOW_TYPE",
             {atom("_NET_WM_WINDOW_TYPE_NORMAL"), atom("_NET_WM_WINDOW_TYPE_UTILITY")});
    const xcb_window_t hidden = windows_[QStringLiteral("hidden")] = createWindow(true);
    setAtoms(hidden, "_NET_WM_STATE",
             {atom("_NET_WM_STATE_MAXIMIZED_VERT"), atom("_NET_WM_STATE_HIDDEN")});
    const xcb_window_t iconic = windows_[QStringLiteral("iconic")] = createWindow(true);
    const uint32_t wmState[2] = {3, 0};  // IconicState, no icon window
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, iconic, atom("WM_STATE"),
                        atom("WM_STATE"), 32, 2, wmState);
    const xcb_window_t normal = windows_[QStringLiteral("normalTyped")] = createWindow(true);
    setAtoms(normal, "_NET_WM_WINDOW_TYPE", {atom("_NET_WM_WINDOW_TYPE_NORMAL")});
    sync();
}

void TestWindowStacking::cleanupTestCase() {
    if (connection_) {
        xcb_disconnect(connection_);
    }
    if (server_.state() != QProcess::NotRunning) {
        server_.terminate();
        if (!server_.waitForFinished(5000)) {
            server_.kill();
            server_.waitForFinished(5000);
        }
    }
}

void TestWindowStacking::stacking_data() {
    QTest::addColumn<QStringList>("bottomFirst");
    QTest::addColumn<bool>("onTop");
    auto row = [](const char* name, std::initializer_list<const char*> names, bool onTop) {
        QStringList list;
        for (const char* n : names) {
            list << QString::fromLatin1(n);
        }
        QTest::newRow(name) << list << onTop;
    };
    row("own window at the top", {"other", "own"}, true);
    row("another program's window above", {"own", "other"}, false);
    row("a window of another type above", {"own", "normalTyped"}, false);
    row("panels and the desktop are skipped", {"desktop", "own", "dock"}, true);
    row("tool windows are skipped", {"own", "tool"}, true);
    row("hidden windows are skipped", {"own", "hidden"}, true);
    row("iconic windows are skipped", {"own", "iconic"}, true);
    row("unmapped windows are skipped", {"own", "unmapped"}, true);
    row("own dialog above decides: same process", {"other", "own", "ownDialog"}, true);
    row("skipped windows then another program's", {"own", "other", "tool", "dock"}, false);
    row("own window not in the list", {"dock", "hidden"}, false);
    row("empty list", {}, false);
}

void TestWindowStacking::stacking() {
    QFETCH(QStringList, bottomFirst);
    QFETCH(bool, onTop);
    setStacking(bottomFirst);
    const QList<xcb_window_t> ownWindows = {windows_.value(QStringLiteral("own")),
                                            windows_.value(QStringLiteral("ownDialog"))};
    const std::optional<bool> answer =
        x11WindowIsOnTop(connection_, windows_.value(QStringLiteral("own")),
                         [&](quint32 id) { return ownWindows.contains(id); });
    QVERIFY(answer.has_value());
    QCOMPARE(*answer, onTop);
}

void TestWindowStacking::noStackingListGivesNothing() {
    xcb_delete_property(connection_, root_, atom("_NET_CLIENT_LIST_STACKING"));
    sync();
    QVERIFY(!x11WindowIsOnTop(connection_, windows_.value(QStringLiteral("own")), [](quint32) {
                 return true;
             }).has_value());
    QVERIFY(!readX11StackingList(connection_, root_).has_value());
}

QTEST_GUILESS_MAIN(TestWindowStacking)
#include "tst_window_stacking.moc"
