#include "tests/support/shell_fixture.h"

#include <QCoreApplication>

#include <QQmlComponent>
#include <QTest>

#include "app/ui/shell/app_root.h"

namespace vf::test {

ShellFixture::ShellFixture(ThemeInputs inputs, QSize size) {
    engine.addImportPath(QString::fromLatin1(kQmlImportPath));
    shell = new AppShell([]() -> QCoro::Task<> { co_return; }, &window, &engine, clock);
    theme = new Theme(&engine);
    theme->setAnimationMs(0);
    theme->setInputs(inputs);
    screens = std::make_unique<QmlAppScreens>(shell);
    window.resize(size);
}

ShellFixture::~ShellFixture() {
    // The root (and the dialogs it holds) before the engine. A dialog still
    // open ends its waiting task once its items are gone: the events that
    // carry that out run here, so no task is left waiting when the engine goes.
    root.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

bool ShellFixture::load() {
    QQmlComponent component(&engine, QUrl(QString::fromLatin1(kAppRootUrl)));
    auto* item = qobject_cast<QQuickItem*>(component.create());
    if (!item) {
        qWarning("%s", qPrintable(component.errorString()));
        return false;
    }
    root.reset(item);
    item->setParentItem(window.contentItem());
    window.show();
    window.requestActivate();
    return QTest::qWaitForWindowExposed(&window);
}

QObject* ShellFixture::find(const QString& objectName) const {
    // Popups are not items: they hang below the root as QObjects.
    if (root) {
        if (QObject* found = root->findChild<QObject*>(objectName)) {
            return found;
        }
    }
    return window.contentItem()->findChild<QObject*>(objectName);
}

QQuickItem* ShellFixture::item(const QString& objectName) const {
    return qobject_cast<QQuickItem*>(find(objectName));
}

QQuickItem* ShellFixture::shown(const QString& objectName, QQuickItem* below) const {
    QQuickItem* item = below ? below : window.contentItem();
    if (!item->isVisible()) {
        return nullptr;
    }
    if (item->objectName() == objectName) {
        return item;
    }
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = shown(objectName, child)) {
            return found;
        }
    }
    return nullptr;
}

void ShellFixture::click(QQuickItem* item) {
    QVERIFY(item);
    QTest::mouseClick(&window, Qt::LeftButton, {},
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

QRectF sceneRect(const QQuickItem* item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

}  // namespace vf::test
