#include "app/desktop/app_screens.h"

#include "app/base/log_text.h"
#include "app/base/logging.h"

namespace vf {

void AppScreens::showErrorSnackBar(const QString& text) {
    loggers::screens().warning(sanitizeLogText(text));
}

void AppScreens::showInfoSnackBar(const QString& text, std::optional<SnackBarAction> /*action*/) {
    loggers::screens().info(sanitizeLogText(text));
}

QCoro::Task<bool> AppScreens::showMessageDialog(QString title, QString message, QString /*button*/,
                                                bool /*destructive*/) {
    loggers::screens().info(sanitizeLogText(title + QStringLiteral(": ") + message));
    co_return false;
}

QCoro::Task<std::optional<bool>> AppScreens::showConfirmDialog(QString title, QString message) {
    loggers::screens().info(sanitizeLogText(title + QStringLiteral(": ") + message));
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> AppScreens::showTextInputDialog(QString title,
                                                                    QString /*initialText*/,
                                                                    QString /*hint*/,
                                                                    bool /*digitsOnly*/) {
    loggers::screens().info(sanitizeLogText(title));
    co_return std::nullopt;
}

const Provider<AppScreens> appScreensProvider{
    "appScreensProvider", [](AppContainer&) { return std::make_shared<AppScreens>(); }};

}  // namespace vf
