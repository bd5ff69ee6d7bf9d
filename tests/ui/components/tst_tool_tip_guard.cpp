// The shared tooltip leaves with its control: when the control or a
// container hides, turns disabled or fades out while the pointer still
// rests on it, and when the navigator shows another page. A control shown
// disabled keeps its tooltip.
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <memory>

#include "app/ui/components/tool_tip_guard.h"
#include "app/ui/shell/app_root.h"

namespace {

constexpr char kView[] = R"(
import QtQuick
import QtQuick.Controls
import Vistafold

Item {
    id: root
    width: 400
    height: 300
    readonly property QtObject tip: root.ToolTip.toolTip
    ToolTipGuard {
        toolTip: root.ToolTip.toolTip
        navigator: stack
    }
    StackView {
        id: stack
        objectName: "stack"
        anchors.fill: parent
        initialItem: Item {
            Item {
                objectName: "bar"
                anchors.fill: parent
                ToolButton {
                    objectName: "button"
                    x: 20
                    y: 20
                    width: 48
                    height: 48
                    hoverEnabled: true
                    ToolTip.visible: hovered
                    ToolTip.text: "Close"
                }
                ToolButton {
                    objectName: "disabledButton"
                    x: 120
                    y: 20
                    width: 48
                    height: 48
                    enabled: false
                    hoverEnabled: true
                    // A disabled control's tooltip says why.
                    HoverHandler {
                        id: disabledHover
                    }
                    ToolTip.visible: disabledHover.hovered
                    ToolTip.text: "Shuffle is not supported"
                }
            }
        }
    }
    Menu {
        id: menu
        objectName: "menu"
        MenuItem {
            text: "Rename"
        }
    }
    Component {
        id: page
        Rectangle {
            color: "black"
        }
    }
    function openMenu() {
        menu.popup(200, 200);
    }
    function pushPage(immediate) {
        stack.push(page, {}, immediate ? StackView.Immediate : StackView.PushTransition);
    }
}
)";

}  // namespace

class TestToolTipGuard : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void tooltipLeavesWithItsControl_data();
    void tooltipLeavesWithItsControl();
    void disabledControlKeepsItsTooltip();

  private:
    QObject* tip() const { return root_->property("tip").value<QObject*>(); }
    bool tipShown() const { return tip() && tip()->property("visible").toBool(); }
    QQuickItem* named(const char* name) const {
        return root_->findChild<QQuickItem*>(QString::fromLatin1(name));
    }
    void hover(const char* name) {
        QQuickItem* item = named(name);
        // From elsewhere: the pointer may rest there from the last case.
        QTest::mouseMove(window_.get(), QPoint(390, 290));
        QTest::mouseMove(window_.get(), item->mapToScene(QPointF(24, 24)).toPoint());
    }

    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<QQuickWindow> window_;
    std::unique_ptr<QQuickItem> root_;
};

void TestToolTipGuard::init() {
    // The module's types live in the application library.
    const vf::ToolTipGuard linked;
    Q_UNUSED(linked);
    engine_ = std::make_unique<QQmlEngine>();
    engine_->addImportPath(QString::fromLatin1(vf::kQmlImportPath));
    QQmlComponent component(engine_.get());
    component.setData(QByteArray(kView), QUrl(QStringLiteral("qrc:/test/Tips.qml")));
    root_.reset(qobject_cast<QQuickItem*>(component.create()));
    QVERIFY2(root_, qPrintable(component.errorString()));
    window_ = std::make_unique<QQuickWindow>();
    window_->resize(400, 300);
    root_->setParentItem(window_->contentItem());
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void TestToolTipGuard::cleanup() {
    root_.reset();
    window_.reset();
    engine_.reset();
}

void TestToolTipGuard::tooltipLeavesWithItsControl_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("its bar turns disabled") << QStringLiteral("disable");
    QTest::newRow("its bar starts to fade out") << QStringLiteral("fade");
    QTest::newRow("its bar hides") << QStringLiteral("hide");
    QTest::newRow("another page, with a transition") << QStringLiteral("page");
    QTest::newRow("another page at once") << QStringLiteral("page at once");
    QTest::newRow("its control is pressed") << QStringLiteral("press");
    QTest::newRow("a menu opens") << QStringLiteral("menu");
}

void TestToolTipGuard::tooltipLeavesWithItsControl() {
    QFETCH(QString, change);
    hover("button");
    QTRY_VERIFY(tip() && tip()->property("opened").toBool());
    QQuickItem* bar = named("bar");
    if (change == QStringLiteral("disable")) {
        bar->setEnabled(false);
    } else if (change == QStringLiteral("fade")) {
        bar->setOpacity(0.9);
    } else if (change == QStringLiteral("hide")) {
        bar->setVisible(false);
    } else if (change == QStringLiteral("press")) {
        QTest::mousePress(window_.get(), Qt::LeftButton, {},
                          named("button")->mapToScene(QPointF(24, 24)).toPoint());
    } else if (change == QStringLiteral("menu")) {
        QMetaObject::invokeMethod(root_.get(), "openMenu");
    } else {
        QMetaObject::invokeMethod(root_.get(), "pushPage",
                                  Q_ARG(QVariant, change == QStringLiteral("page at once")));
    }
    // Closing (its fade-out may still run), at once.
    QVERIFY(!tip()->property("opened").toBool());
    QTRY_VERIFY(!tipShown());
}

void TestToolTipGuard::disabledControlKeepsItsTooltip() {
    hover("disabledButton");
    QTRY_VERIFY(tipShown());
    QTest::qWait(300);
    QVERIFY(tipShown());
    QCOMPARE(tip()->property("text").toString(), QStringLiteral("Shuffle is not supported"));
}

QTEST_MAIN(TestToolTipGuard)
#include "tst_tool_tip_guard.moc"
