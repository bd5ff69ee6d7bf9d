#include "app/ui/settings/about_view_model.h"

#include <QDate>
#include <QVariantMap>

#include "app/base/package_info.h"
#include "app/ui/components/engine_singleton.h"
#include "build_constants.h"

namespace vf {

QString aboutIconAsset(double devicePixelRatio) {
    const double pixels = devicePixelRatio * 256;
    if (pixels <= 256) {
        return QStringLiteral("assets/img/app_icon-256.png");
    }
    if (pixels > 512) {
        return QStringLiteral("assets/img/app_icon-1024.png");
    }
    return QStringLiteral("assets/img/app_icon-512.png");
}

QString makerLine(int year, const QString& maker) {
    return QStringLiteral("© ") + QString::number(year) + QLatin1Char(' ') + maker;
}

const QList<LicensedComponent>& licensedComponents() {
    // The libraries the program links, as the distribution ships them; each
    // package's copyright file holds its licence text.
    static const QList<LicensedComponent> components{
        {QStringLiteral("Qt 6"), QStringLiteral("LGPL-3.0"),
         QStringLiteral("/usr/share/doc/libqt6core6/copyright")},
        {QStringLiteral("QCoro"), QStringLiteral("MIT"),
         QStringLiteral("/usr/share/doc/libqcoro6core0/copyright")},
        {QStringLiteral("OpenSSL"), QStringLiteral("Apache-2.0"),
         QStringLiteral("/usr/share/doc/libssl3/copyright")},
        {QStringLiteral("Boost.Beast"), QStringLiteral("BSL-1.0"),
         QStringLiteral("/usr/share/doc/libboost1.74-dev/copyright")},
        {QStringLiteral("nlohmann/json"), QStringLiteral("MIT"),
         QStringLiteral("/usr/share/doc/nlohmann-json3-dev/copyright")},
        {QStringLiteral("Avahi"), QStringLiteral("LGPL-2.1"),
         QStringLiteral("/usr/share/doc/libavahi-client3/copyright")},
        {QStringLiteral("libuuid"), QStringLiteral("BSD-3-Clause"),
         QStringLiteral("/usr/share/doc/libuuid1/copyright")},
    };
    return components;
}

AboutViewModel::AboutViewModel(Parts parts, QObject* parent)
    : QObject(parent), parts_(std::move(parts)) {}

AboutViewModel* AboutViewModel::create(QQmlEngine* engine, QJSEngine* scriptEngine) {
    Q_UNUSED(scriptEngine)
    return engineSingleton<AboutViewModel>(engine);
}

QString AboutViewModel::versionText() const {
    return packageInfoFrom(QString(), QString(), parts_.productVersion).version;
}

QString AboutViewModel::websiteHost() const {
    return QUrl(QStringLiteral(VF_URL_WEBSITE)).host();
}

QVariantList AboutViewModel::licenses() const {
    QVariantList list;
    for (const LicensedComponent& c : licensedComponents()) {
        QVariantMap row;
        row.insert(QStringLiteral("name"), c.name);
        row.insert(QStringLiteral("license"), c.license);
        list << row;
    }
    return list;
}

QUrl AboutViewModel::iconSource(double devicePixelRatio) const {
    // "assets/img/…" lies under qrc:/img/.
    return QUrl(QStringLiteral("qrc:/") + aboutIconAsset(devicePixelRatio).mid(7));
}

QString AboutViewModel::makerText() const {
    const int year = parts_.year > 0 ? parts_.year : QDate::currentDate().year();
    return makerLine(year, QStringLiteral(VF_MAKER_LEGAL_NAME));
}

QString AboutViewModel::licenseText(int index) const {
    if (index < 0 || index >= licensedComponents().size() || !parts_.readText) {
        return {};
    }
    return parts_.readText(licensedComponents().at(index).textPath);
}

void AboutViewModel::open(const char* url) const {
    if (parts_.openUrl) {
        parts_.openUrl(QUrl(QString::fromUtf8(url)));
    }
}

void AboutViewModel::openWebsite() const {
    open(VF_URL_WEBSITE);
}

void AboutViewModel::openTerms() const {
    open(VF_URL_TERMS);
}

void AboutViewModel::openPrivacy() const {
    open(VF_URL_PRIVACY);
}

}  // namespace vf
