#include "tests/support/qml_warning_guard.h"

#include <QRegularExpression>
#include <QTest>

namespace vf::test {

namespace {

QmlWarningGuard* g_innermost = nullptr;

}  // namespace

QmlWarningGuard::QmlWarningGuard() : outer_(g_innermost) {
    g_innermost = this;
    previous_ = qInstallMessageHandler(&QmlWarningGuard::handle);
}

QmlWarningGuard::~QmlWarningGuard() {
    g_innermost = outer_;
    // Qt Test puts its own handler back when it stops logging; only a
    // handler that is still ours is replaced.
    const QtMessageHandler current = qInstallMessageHandler(previous_);
    if (current != &QmlWarningGuard::handle) {
        qInstallMessageHandler(current);
    }
}

bool QmlWarningGuard::isQmlWarning(QtMsgType type, const QMessageLogContext& context,
                                   const QString& message) {
    if (type != QtWarningMsg && type != QtCriticalMsg) {
        return false;
    }
    const QByteArray category(context.category ? context.category : "");
    if (category == "qml" || category == "js" || category.startsWith("qt.qml")) {
        return true;
    }
    // The engine's own warnings name the file, and mostly the line, first:
    // "qrc:/…/Page.qml:35:9: QML Image: Binding loop detected …", or
    // "qrc:/…/Thumb.qml: Cannot instantiate bound component …".
    static const QRegularExpression located(
        QStringLiteral(R"(^(qrc:|file:|<Unknown File>)[^ ]*?(:\d+(:\d+)?)?: )"));
    static const QRegularExpression engineTexts(QStringLiteral(
        R"(Binding loop detected|TypeError:|ReferenceError:|Unable to assign|is not defined|)"
        R"(Cannot read property|Cannot assign|QQmlComponent:|QQmlExpression:)"));
    return located.match(message).hasMatch() || engineTexts.match(message).hasMatch();
}

void QmlWarningGuard::handle(QtMsgType type, const QMessageLogContext& context,
                             const QString& message) {
    QmlWarningGuard* guard = g_innermost;
    // The handler below every guard prints the message (or ignores it).
    QmlWarningGuard* outermost = guard;
    while (outermost && outermost->outer_) {
        outermost = outermost->outer_;
    }
    if (outermost && outermost->previous_) {
        outermost->previous_(type, context, message);
    }
    if (!guard || !isQmlWarning(type, context, message)) {
        return;
    }
    for (QmlWarningGuard* seen = guard; seen; seen = seen->outer_) {
        seen->warnings_ << message;
    }
    if (QTest::currentTestFunction()) {
        QTest::qFail(qPrintable(QStringLiteral("QML warning: ") + message), context.file,
                     context.line);
    }
}

}  // namespace vf::test
