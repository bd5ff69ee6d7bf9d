/*
 * Converts between the app's locales, text tags and QLocale, and chooses the app locale for a
 * device. The name table supplies the language codes, with the two Chinese entries handled
 * separately because they share a language and differ in script. For a device, each preferred
 * locale becomes a tag, the tag is split by a pattern, and its parts are scored against every app
 * locale. Whatever cannot be matched ends at kBaseAppLocale.
 */
#include "app/i18n/app_locale.h"

#include <QRegularExpression>

namespace vf {

namespace {

// The tag of a platform locale: its language code, then its script and
// territory codes when it has them.
QString platformLocaleTag(const QLocale& locale) {
    QString tag = QLocale::languageToCode(locale.language());
    if (locale.script() != QLocale::AnyScript) {
        tag += QLatin1Char('-') + QLocale::scriptToCode(locale.script());
    }
    if (locale.territory() != QLocale::AnyTerritory) {
        tag += QLatin1Char('-') + QLocale::territoryToCode(locale.territory());
    }
    return tag;
}

}  // namespace

const QList<AppLocale>& allAppLocales() {
    // Built once, on first use. The cast relies on the enum values running from 0 to
    // kAppLocaleCount - 1 without gaps.
    static const QList<AppLocale> locales = [] {
        QList<AppLocale> l;
        for (int i = 0; i < kAppLocaleCount; ++i) {
            l << static_cast<AppLocale>(i);
        }
        return l;
    }();
    return locales;
}

QString appLocaleName(AppLocale locale) {
    // The names must stand in the order of the enum. Too many of them would not compile, but too
    // few would leave null entries at the end.
    static const char* const names[kAppLocaleCount] = {
        "en", "ar", "cs", "de", "el", "es", "fi", "fr", "id", "it",     "ja",
        "ko", "nl", "pl", "pt", "ro", "ru", "sv", "tr", "uk", "zhHans", "zhHant"};
    const int i = static_cast<int>(locale);
    return (i >= 0 && i < kAppLocaleCount) ? QString::fromLatin1(names[i]) : QStringLiteral("en");
}

QString appLocaleLanguageCode(AppLocale locale) {
    switch (locale) {
        case AppLocale::zhHans:
        case AppLocale::zhHant:
            return QStringLiteral("zh");
        default:
            // For the other locales the name is itself the language code.
            return appLocaleName(locale);
    }
}

QString appLocaleScriptCode(AppLocale locale) {
    switch (locale) {
        case AppLocale::zhHans:
            return QStringLiteral("Hans");
        case AppLocale::zhHant:
            return QStringLiteral("Hant");
        default:
            return QString();
    }
}

QString appLocaleTag(AppLocale locale) {
    const QString script = appLocaleScriptCode(locale);
    return script.isEmpty() ? appLocaleLanguageCode(locale)
                            : appLocaleLanguageCode(locale) + QLatin1Char('-') + script;
}

// Compares the exact text, so "zh-Hant" is found but "zh_Hant" is not; parseLocaleTag is the
// lenient way in.
std::optional<AppLocale> appLocaleFromTag(const QString& tag) {
    for (AppLocale l : allAppLocales()) {
        if (appLocaleTag(l) == tag) {
            return l;
        }
    }
    return std::nullopt;
}

QString appLocaleToString(AppLocale locale) {
    return QStringLiteral("AppLocale.") + appLocaleName(locale);
}

// Both Chinese locales give "ZH", so the result does not identify a locale.
QString localeShortCode(AppLocale locale) {
    return appLocaleLanguageCode(locale).toUpper();
}

QLocale toPlatformLocale(AppLocale locale) {
    const QString script = appLocaleScriptCode(locale);
    return QLocale(QLocale::codeToLanguage(appLocaleLanguageCode(locale)),
                   script.isEmpty() ? QLocale::AnyScript : QLocale::codeToScript(script),
                   QLocale::AnyTerritory);
}

QList<QLocale> supportedLocales() {
    QList<QLocale> locales;
    locales.reserve(kAppLocaleCount);
    for (AppLocale l : allAppLocales()) {
        locales << toPlatformLocale(l);
    }
    return locales;
}

// Language counts most and script decides between locales that share it. For "zh", "Hant", "TW",
// zhHans scores 4 for the language alone and zhHant 4 + 3 = 7, so zhHant wins.
AppLocale bestMatchingLocale(const QString& language, const QString& script,
                             const QString& country) {
    // No language has a country code of its own.
    const QString valueCountry;
    AppLocale best = kBaseAppLocale;
    int bestScore = -1;
    for (AppLocale l : allAppLocales()) {
        const QString valueScript = appLocaleScriptCode(l);
        int score = 0;
        if (appLocaleLanguageCode(l) == language) {
            score += 4;
            if (!script.isEmpty() && script == valueScript) {
                score += 3;
            }
        }
        if (!country.isEmpty() && country == valueCountry) {
            score += 2;
        }
        if (valueScript == script && valueCountry == country) {
            score += 1;
        }
        // Only a higher score replaces the best, so a tie goes to the earlier locale: "zh" without
        // script or country scores 4 for both Chinese entries and gives zhHans.
        if (score > bestScore) {
            best = l;
            bestScore = score;
        }
    }
    // An unsupported language with no script or country still scores 1 on locales without a
    // script; the threshold keeps that from counting as a match.
    return bestScore < 2 ? kBaseAppLocale : best;
}

AppLocale parseLocaleTag(const QString& tag) {
    static const QRegularExpression pattern(
        QStringLiteral("^(?:([a-z]{2,3})|\\[([^\\]]+)\\])(?:[_-]([A-Za-z]{4}))?"
                       "(?:[_-](?:([A-Z]{2}|[0-9]{3})|\\[([^\\]]+)\\]))?$"));
    const QRegularExpressionMatch match = pattern.match(tag);
    if (!match.hasMatch()) {
        return kBaseAppLocale;
    }
    // The bracketed alternatives take up group numbers too, which is why language, script and
    // country are groups 1, 3 and 4.
    return bestMatchingLocale(match.captured(1), match.captured(3), match.captured(4));
}

AppLocale findDeviceLocale(const QList<QLocale>& preferredLocales) {
    for (const QLocale& preferred : preferredLocales) {
        const AppLocale match = parseLocaleTag(platformLocaleTag(preferred));
        // The base locale can mean either a real match or none, so the language is checked next.
        // Danish followed by German moves on and gives German, while English followed by German
        // stops at the base locale.
        if (match != kBaseAppLocale) {
            return match;
        }
        if (QLocale::languageToCode(preferred.language()) == QLatin1String("en")) {
            return kBaseAppLocale;
        }
    }
    return kBaseAppLocale;
}

}  // namespace vf
