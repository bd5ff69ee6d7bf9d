#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <functional>

namespace vf {

// The application icon for a display's pixel ratio: ratio × 256 at most 256
// gives "assets/img/app_icon-256.png", above 512 "…-1024.png", else "…-512.png".
QString aboutIconAsset(double devicePixelRatio);
// "© <year> <maker>": not translated.
QString makerLine(int year, const QString& maker);

// A third-party component the build ships, with where its licence text
// lies on the system.
struct LicensedComponent {
    QString name;
    QString license;
    QString textPath;
};
const QList<LicensedComponent>& licensedComponents();

// The about page and its licences page.
class AboutViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString versionText READ versionText CONSTANT)
    Q_PROPERTY(QString websiteHost READ websiteHost CONSTANT)
    Q_PROPERTY(QVariantList licenses READ licenses CONSTANT)
  public:
    struct Parts {
        QString productVersion;
        int year = 0;
        std::function<void(QUrl)> openUrl;
        // A licence text file's contents, or empty.
        std::function<QString(QString)> readText;
    };

    explicit AboutViewModel(Parts parts, QObject* parent = nullptr);
    static AboutViewModel* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    // The product version before "+"; empty while unknown.
    QString versionText() const;
    QString websiteHost() const;
    // Each component as {name, license}.
    QVariantList licenses() const;

    // The icon's resource URL for the ratio.
    Q_INVOKABLE QUrl iconSource(double devicePixelRatio) const;
    // The maker line of the current year.
    Q_INVOKABLE QString makerText() const;
    // The licence text of the component at `index`.
    Q_INVOKABLE QString licenseText(int index) const;
    Q_INVOKABLE void openWebsite() const;
    Q_INVOKABLE void openTerms() const;
    Q_INVOKABLE void openPrivacy() const;

  private:
    void open(const char* url) const;

    Parts parts_;
};

}  // namespace vf
