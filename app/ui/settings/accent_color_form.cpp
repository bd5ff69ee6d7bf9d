#include "app/ui/settings/accent_color_form.h"

#include <QClipboard>
#include <QGuiApplication>

#include "app/base/detached_task.h"
#include "app/base/logging.h"
#include "app/settings/settings_notifier.h"

namespace vf {

std::optional<quint32> parseColorCode(const QString& text) {
    QString code = text;
    if (code.startsWith(QLatin1Char('#'))) {
        code.remove(0, 1);
    }
    if (code.size() != 6) {
        return std::nullopt;
    }
    for (const QChar c : code) {
        if (!c.isDigit() && !(c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'))) {
            return std::nullopt;
        }
    }
    return 0xFF000000u | code.toUInt(nullptr, 16);
}

quint32 shownAccent(std::optional<quint32> stored, std::optional<quint32> platform) {
    return stored.value_or(platform.value_or(kDefaultAccent));
}

QString colorCode(quint32 argb) {
    return QStringLiteral("%1").arg(argb & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

const QList<quint32>& accentPalette() {
    // The primary shades of the material palette, then the default accent.
    static const QList<quint32> palette{
        0xFFF44336, 0xFFE91E63, 0xFF9C27B0, 0xFF673AB7, 0xFF3F51B5, 0xFF2196F3,    0xFF03A9F4,
        0xFF00BCD4, 0xFF009688, 0xFF4CAF50, 0xFF8BC34A, 0xFFCDDC39, 0xFFFFEB3B,    0xFFFFC107,
        0xFFFF9800, 0xFFFF5722, 0xFF795548, 0xFF607D8B, 0xFF9E9E9E, kDefaultAccent};
    return palette;
}

AccentColorForm::AccentColorForm(std::shared_ptr<SettingsNotifier> settings,
                                 PlatformAccent platform, QObject* parent)
    : QObject(parent),
      settings_(std::move(settings)),
      platform_(std::move(platform)),
      initial_(settings_ ? settings_->state().primaryColor : std::nullopt) {
    if (settings_) {
        connect(settings_.get(), &SettingsNotifier::changed, this, [this] { changes_.notify(); });
    }
    changes_.track();
}

QColor AccentColorForm::shownColor() const {
    const std::optional<quint32> stored = settings_ ? settings_->state().primaryColor : initial_;
    return QColor::fromRgba(shownAccent(stored, platform_ ? platform_() : std::nullopt));
}

QString AccentColorForm::code() const {
    return colorCode(shownColor().rgba());
}

bool AccentColorForm::dynamic() const {
    return !settings_ || !settings_->state().primaryColor;
}

QVariantList AccentColorForm::palette() const {
    QVariantList list;
    for (quint32 argb : accentPalette()) {
        list << QVariant::fromValue(QColor::fromRgba(argb));
    }
    return list;
}

int AccentColorForm::paletteIndex() const {
    return static_cast<int>(accentPalette().indexOf(shownColor().rgba()));
}

QCoro::Task<> AccentColorForm::store(std::optional<quint32> argb) {
    if (!settings_) {
        co_return;
    }
    const std::shared_ptr<SettingsNotifier> settings = settings_;
    co_await settings->setPrimaryColor(argb);
}

void AccentColorForm::pick(const QColor& color) {
    if (color.isValid()) {
        runDetached(store(0xFF000000u | (color.rgba() & 0xFFFFFFu)),
                    QStringLiteral("Storing the accent"));
    }
}

void AccentColorForm::toggleDynamic() {
    runDetached(store(dynamic() ? std::optional<quint32>(kDefaultAccent) : std::nullopt),
                QStringLiteral("Storing the accent"));
}

void AccentColorForm::restore() {
    runDetached(store(initial_), QStringLiteral("Storing the accent"));
}

bool AccentColorForm::paste(const QString& text) {
    const std::optional<quint32> argb = parseColorCode(text);
    if (!argb) {
        return false;
    }
    runDetached(store(*argb), QStringLiteral("Storing the accent"));
    return true;
}

void AccentColorForm::copyCode() const {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->setText(code());
    }
}

}  // namespace vf
