#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace vf::test {

// While alive, a QML or JavaScript warning (a binding loop, a TypeError or
// ReferenceError, an undefined property, a value QML cannot assign, a
// console.warn) fails the running test function, after the warning was
// printed as usual. Every fixture that builds QML views holds one, so a
// screen that warns at run time cannot pass its tests. Guards nest: each
// one alive records the warning, and the test fails once.
class QmlWarningGuard {
  public:
    QmlWarningGuard();
    ~QmlWarningGuard();
    QmlWarningGuard(const QmlWarningGuard&) = delete;
    QmlWarningGuard& operator=(const QmlWarningGuard&) = delete;

    // The QML warnings seen while this guard was alive.
    const QStringList& warnings() const { return warnings_; }

    // Whether a message is one the QML engine or a QML file printed.
    static bool isQmlWarning(QtMsgType type, const QMessageLogContext& context,
                             const QString& message);

  private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message);

    QtMessageHandler previous_ = nullptr;
    QmlWarningGuard* outer_ = nullptr;
    QStringList warnings_;
};

}  // namespace vf::test
