#include "app/ui/shell/qml_app_screens.h"

#include <QMetaEnum>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>

#include "app/base/logging.h"
#include "app/base/signal_wait.h"
#include "app/desktop/app_lifecycle.h"
#include "app/desktop/desktop_integration.h"
#include "app/ui/shell/page_kinds.h"

namespace vf {

namespace {

template <class Kind>
QString kindName(Kind kind) {
    const char* key = QMetaEnum::fromType<Kind>().valueToKey(static_cast<int>(kind));
    return key ? QString::fromLatin1(key) : QString::number(static_cast<int>(kind));
}

// The URL of the dialog of that kind, as the root view's dialog host names
// it; empty when it names none.
QUrl dialogUrl(QQuickItem* root, DialogKind kind) {
    QVariant url;
    QMetaObject::invokeMethod(root, "dialogUrl", Q_RETURN_ARG(QVariant, url),
                              Q_ARG(QVariant, static_cast<int>(kind)));
    return url.toUrl();
}

// Pushes the page of that kind on the root navigator; false when the root
// view knows no page of that kind.
bool pushPage(QQuickItem* root, PageKind kind, const QVariantMap& properties) {
    QVariant opened;
    QMetaObject::invokeMethod(root, "openPage", Q_RETURN_ARG(QVariant, opened),
                              Q_ARG(QVariant, static_cast<int>(kind)), Q_ARG(QVariant, properties));
    if (!opened.toBool()) {
        loggers::screens().warning(QStringLiteral("Could not open page ") + kindName(kind));
        return false;
    }
    return true;
}

// Takes the result of a dialog's `done` signal.
class DialogResult : public QObject {
    Q_OBJECT
  public:
    DialogResult(std::shared_ptr<std::optional<QVariant>> result, QString kind, QObject* parent)
        : QObject(parent), result_(std::move(result)), kind_(std::move(kind)) {}

  public slots:
    // The popup's opening transition has ended: from now on its controls
    // take input where they are drawn.
    void noteOpened() const {
        loggers::screens().fine(QStringLiteral("Dialog ") + kind_ + QStringLiteral(" opened"));
    }

    void take(const QVariant& value) {
        if (!taken_) {
            taken_ = true;
            loggers::screens().fine(QStringLiteral("Dialog ") + kind_ + QStringLiteral(" closed"));
            if (value.isValid() && !value.isNull()) {
                *result_ = value;
            }
            emit taken();
        }
    }

  signals:
    void taken();

  private:
    std::shared_ptr<std::optional<QVariant>> result_;
    QString kind_;
    bool taken_ = false;
};

}  // namespace

QmlAppScreens::QmlAppScreens(AppShell* shell) : shell_(shell) {}

bool QmlAppScreens::screenStackAvailable() const {
    return shell_ && shell_->rootItem();
}

void QmlAppScreens::showErrorSnackBar(const QString& text) {
    if (!screenStackAvailable()) {
        AppScreens::showErrorSnackBar(text);
        return;
    }
    shell_->snackBar()->showError(text);
}

void QmlAppScreens::showInfoSnackBar(const QString& text, std::optional<SnackBarAction> action) {
    if (!screenStackAvailable()) {
        AppScreens::showInfoSnackBar(text, std::move(action));
        return;
    }
    shell_->snackBar()->showInfo(text, std::move(action));
}

QCoro::Task<bool> QmlAppScreens::showMessageDialog(QString title, QString message, QString button,
                                                   bool destructive) {
    QVariantMap properties;
    properties.insert(QStringLiteral("title"), title);
    properties.insert(QStringLiteral("message"), message);
    properties.insert(QStringLiteral("confirmLabel"), button);
    properties.insert(QStringLiteral("destructive"), destructive);
    const std::optional<QVariant> result =
        co_await openDialog(DialogKind::Message, std::move(properties));
    co_return result && result->toBool();
}

QCoro::Task<std::optional<bool>> QmlAppScreens::showConfirmDialog(QString title, QString message) {
    QVariantMap properties;
    properties.insert(QStringLiteral("title"), title);
    properties.insert(QStringLiteral("text"), message);
    const std::optional<QVariant> result =
        co_await openDialog(DialogKind::Confirm, std::move(properties));
    if (!result) {
        co_return std::nullopt;
    }
    co_return result->toBool();
}

QCoro::Task<std::optional<QString>> QmlAppScreens::showTextInputDialog(QString title,
                                                                       QString initialText,
                                                                       QString hint,
                                                                       bool digitsOnly) {
    QVariantMap properties;
    properties.insert(QStringLiteral("title"), title);
    properties.insert(QStringLiteral("initialText"), initialText);
    properties.insert(QStringLiteral("hint"), hint);
    properties.insert(QStringLiteral("digitsOnly"), digitsOnly);
    const std::optional<QVariant> result =
        co_await openDialog(DialogKind::TextInput, std::move(properties));
    if (!result) {
        co_return std::nullopt;
    }
    co_return result->toString().trimmed();
}

void QmlAppScreens::popToFirstScreen() {
    if (shell_) {
        shell_->popToFirst();
    }
}

void QmlAppScreens::openPairRequestPage(const FavoriteDevice& pending) {
    QQuickItem* root = shell_ ? shell_->rootItem() : nullptr;
    if (!root || !pairRequestPageFactory_) {
        AppScreens::openPairRequestPage(pending);
        return;
    }
    QObject* model = pairRequestPageFactory_(pending);
    if (!model) {
        return;
    }
    // The page holds its model; it goes with the page.
    QJSEngine::setObjectOwnership(model, QJSEngine::JavaScriptOwnership);
    const QVariantMap properties{{QStringLiteral("model"), QVariant::fromValue(model)}};
    if (!pushPage(root, PageKind::PairRequest, properties)) {
        delete model;
    }
}

QCoro::Task<std::optional<QVariant>> QmlAppScreens::openDialog(DialogKind kind,
                                                               QVariantMap properties) {
    QQuickItem* root = shell_ ? shell_->rootItem() : nullptr;
    QQmlEngine* engine = root ? qmlEngine(root) : nullptr;
    if (!engine) {
        loggers::screens().info(QStringLiteral("No screen for dialog ") + kindName(kind));
        co_return std::nullopt;
    }
    const QUrl url = dialogUrl(root, kind);
    if (url.isEmpty()) {
        loggers::screens().warning(QStringLiteral("Could not open dialog ") + kindName(kind),
                                   QStringLiteral("the root view names no dialog of this kind"));
        co_return std::nullopt;
    }
    QQmlComponent component(engine, url);
    // Qt crashes when asked to create from a component in error.
    QObject* dialog = nullptr;
    if (component.isReady()) {
        properties.insert(QStringLiteral("parent"), QVariant::fromValue(root));
        dialog = component.createWithInitialProperties(properties, qmlContext(root));
    }
    if (!dialog) {
        loggers::screens().warning(QStringLiteral("Could not open dialog ") + kindName(kind),
                                   component.errorString());
        co_return std::nullopt;
    }
    // The dialog lives as long as the root view at most.
    QJSEngine::setObjectOwnership(dialog, QJSEngine::CppOwnership);
    dialog->setParent(root);
    auto result = std::make_shared<std::optional<QVariant>>();
    auto* taker = new DialogResult(result, kindName(kind), dialog);
    QObject::connect(dialog, SIGNAL(opened()), taker, SLOT(noteOpened()));
    QObject::connect(dialog, SIGNAL(done(QVariant)), taker, SLOT(take(QVariant)));
    QMetaObject::invokeMethod(dialog, "open");

    QPointer<QObject> guard(dialog);
    SignalWait wait(std::nullopt);
    wait.endOn(taker, &DialogResult::taken);
    const bool answered = co_await wait.ended();
    if (guard) {
        guard->deleteLater();
    }
    if (!answered) {
        co_return std::nullopt;
    }
    co_return *result;
}

QCoro::Task<> QmlAppScreens::bringWindowForward() {
    if (DesktopIntegration* desktop = desktopIntegration()) {
        desktop->lifecycle().activateAppWindow(false);
    }
    co_return;
}

QCoro::Task<> QmlAppScreens::bringWindowForwardOnce() {
    if (DesktopIntegration* desktop = desktopIntegration()) {
        co_await desktop->lifecycle().activateAppWindowOnce();
    }
}

std::optional<ScreenMetrics> QmlAppScreens::screenMetrics() const {
    QQuickItem* root = shell_ ? shell_->rootItem() : nullptr;
    QQuickWindow* window = root ? root->window() : nullptr;
    if (!window) {
        return std::nullopt;
    }
    ScreenMetrics metrics{double(window->width()), double(window->height()),
                          window->devicePixelRatio()};
    if (const QScreen* screen = window->screen()) {
        // The size the window takes when a show makes it full screen.
        metrics.screenWidth = screen->geometry().width();
        metrics.screenHeight = screen->geometry().height();
    }
    return metrics;
}

void QmlAppScreens::openSlideshowScreen(bool isIncoming) {
    QQuickItem* root = shell_ ? shell_->rootItem() : nullptr;
    if (!root) {
        AppScreens::openSlideshowScreen(isIncoming);
        return;
    }
    const QVariantMap properties{{QStringLiteral("incoming"), isIncoming}};
    pushPage(root, PageKind::Slideshow, properties);
}

void QmlAppScreens::openRemoteControlScreen() {
    QQuickItem* root = shell_ ? shell_->rootItem() : nullptr;
    if (!root) {
        AppScreens::openRemoteControlScreen();
        return;
    }
    pushPage(root, PageKind::RemoteControl, QVariantMap());
}

namespace {

QCoro::Task<std::optional<QVariant>> openOn(std::shared_ptr<QmlAppScreens> screens, DialogKind kind,
                                            QVariantMap properties) {
    if (!screens) {
        co_return std::nullopt;
    }
    co_return co_await screens->openDialog(kind, std::move(properties));
}

}  // namespace

DialogOpener dialogOpenerOf(const std::shared_ptr<AppScreens>& screens) {
    std::shared_ptr<QmlAppScreens> qml = std::dynamic_pointer_cast<QmlAppScreens>(screens);
    return [qml](DialogKind kind, QVariantMap properties) {
        return openOn(qml, kind, std::move(properties));
    };
}

}  // namespace vf

#include "qml_app_screens.moc"
