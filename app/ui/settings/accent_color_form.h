#pragma once

#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>

#include "app/ui/components/property_changes.h"

namespace vf {

class SettingsNotifier;

// The accent every scheme falls back to when nothing else gives one.
inline constexpr quint32 kDefaultAccent = 0xFFB63CCB;

// The colour the accent indicator and the picker show: the stored one, else
// the platform's, else the default accent.
quint32 shownAccent(std::optional<quint32> stored, std::optional<quint32> platform);

// A pasted colour code: six hexadecimal digits, with or without a leading
// "#", as an opaque ARGB value; none for anything else.
std::optional<quint32> parseColorCode(const QString& text);
// The code shown and copied: RRGGBB in upper case.
QString colorCode(quint32 argb);

// The palette's swatches, in their order (opaque ARGB).
const QList<quint32>& accentPalette();

// The accent colour dialog: every change is stored at once, so the window
// recolours while the user picks; Cancel puts back the accent stored when
// the dialog opened. Made by the settings page for one opening.
class AccentColorForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the settings page")
    Q_PROPERTY(QColor shownColor READ shownColor NOTIFY shownColorChanged)
    Q_PROPERTY(QString code READ code NOTIFY codeChanged)
    Q_PROPERTY(bool dynamic READ dynamic NOTIFY dynamicChanged)
    Q_PROPERTY(QVariantList palette READ palette CONSTANT)
    Q_PROPERTY(int paletteIndex READ paletteIndex NOTIFY paletteIndexChanged)
  public:
    using PlatformAccent = std::function<std::optional<quint32>()>;

    AccentColorForm(std::shared_ptr<SettingsNotifier> settings, PlatformAccent platform,
                    QObject* parent = nullptr);

    std::optional<quint32> initialColor() const { return initial_; }
    QColor shownColor() const;
    QString code() const;
    bool dynamic() const;
    QVariantList palette() const;
    // The swatch of the shown colour, or -1.
    int paletteIndex() const;

    // A colour from the palette or the wheel, stored at once (opaque).
    Q_INVOKABLE void pick(const QColor& color);
    // Stores the default accent when none is stored, else removes it.
    Q_INVOKABLE void toggleDynamic();
    // Cancel: the accent of the opening, exactly (none removes the key).
    Q_INVOKABLE void restore();
    // Ctrl+V: a valid code is picked; anything else changes nothing.
    Q_INVOKABLE bool paste(const QString& text);
    // Ctrl+C: the code on the clipboard.
    Q_INVOKABLE void copyCode() const;

    QCoro::Task<> store(std::optional<quint32> argb);

  signals:
    void shownColorChanged();
    void codeChanged();
    void dynamicChanged();
    void paletteIndexChanged();

  private:
    std::shared_ptr<SettingsNotifier> settings_;
    PlatformAccent platform_;
    std::optional<quint32> initial_;
    PropertyChanges changes_{this};
};

}  // namespace vf
