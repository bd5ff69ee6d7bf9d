#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include "app/i18n/catalog_loader.h"
#include "app/i18n/locale_settings.h"
#include "app/i18n/translation_provider.h"
#include "tests/support/qml_warning_guard.h"
#include "tests/support/test_helpers.h"

using namespace vf;

namespace {

// The compiled-in catalogs, with a few German texts of the test's own.
class GermanTextsLoader : public CatalogLoader {
  public:
    QCoro::Task<std::shared_ptr<const CatalogData>> load(AppLocale locale) override {
        if (locale != AppLocale::de) {
            co_return readCatalogResource(locale);
        }
        co_return parseCatalogData(R"({"locale": "de", "languageName": "Deutsch",
            "pluralForms": ["one", "other"], "texts": {
              "commonSection": {"cancel": "Abbrechen"},
              "noticesSection": {"pairedWith": "Mit {name} gekoppelt"},
              "albumSelectionSection": {"photoCount": {"one": "{n} Foto", "other": "{n} Fotos"}}
            }})");
    }
};

const char* const kView = R"(
import QtQuick
Item {
    property string languageName: Tr.catalog.languageName
    property string paired: Tr.catalog.format("pairedWith", {name: "TV {n} %1"})
    property string photos: Tr.catalog.plural("photoCount", 2)
    property string germanName: Tr.localeDisplayNames[3]
    Text {
        objectName: "cancelLabel"
        text: Tr.catalog.text("cancel")
        textFormat: Text.PlainText
    }
}
)";

struct Fixture {
    test::QmlWarningGuard qmlWarnings;
    FixedDeviceLocales* device = new FixedDeviceLocales;
    LocaleSettings settings{std::make_unique<GermanTextsLoader>(),
                            std::unique_ptr<DeviceLocaleSource>(device)};
    TranslationProvider provider{settings};
    QQmlEngine engine;
    std::unique_ptr<QObject> view;

    Fixture() {
        engine.rootContext()->setContextProperty(QStringLiteral("Tr"), &provider);
        QQmlComponent component(&engine);
        component.setData(kView, QUrl(QStringLiteral("qrc:/test/View.qml")));
        view.reset(component.create());
        if (!view) {
            qFatal("%s", qPrintable(component.errorString()));
        }
    }

    QString cancelLabel() const {
        return view->findChild<QQuickItem*>(QStringLiteral("cancelLabel"))
            ->property("text")
            .toString();
    }
    QString viewText(const char* name) const { return view->property(name).toString(); }
};

}  // namespace

class TestTranslationProvider : public QObject {
    Q_OBJECT
  private slots:
    void boundTextsFollowASwitch();
    void sameCatalogDoesNotRebuild();
    void rebuiltCatalogArrivesWithTheNextChange();
    void followsTheDeviceOnlyWhenAsked();
    void displayNamesAppearAfterPreload();
};

void TestTranslationProvider::boundTextsFollowASwitch() {
    Fixture f;
    QCOMPARE(f.cancelLabel(), QStringLiteral("Cancel"));
    QCOMPARE(f.viewText("languageName"), QStringLiteral("English"));
    QCOMPARE(f.viewText("paired"), QStringLiteral("Paired with TV {n} %1"));
    QCOMPARE(f.viewText("photos"), QStringLiteral("2 photos"));

    QSignalSpy changed(&f.provider, &TranslationProvider::catalogChanged);
    test::runTask(f.settings.switchLocale(AppLocale::de));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(f.cancelLabel(), QStringLiteral("Abbrechen"));
    QCOMPARE(f.viewText("languageName"), QStringLiteral("Deutsch"));
    QCOMPARE(f.viewText("paired"), QStringLiteral("Mit TV {n} %1 gekoppelt"));
    QCOMPARE(f.viewText("photos"), QStringLiteral("2 Fotos"));
    QCOMPARE(f.provider.catalog()->locale(), AppLocale::de);
    QCOMPARE(f.provider.catalogView()->localeTag(), QStringLiteral("de"));

    test::runTask(f.settings.switchLocale(AppLocale::en));
    QCOMPARE(f.cancelLabel(), QStringLiteral("Cancel"));
}

void TestTranslationProvider::sameCatalogDoesNotRebuild() {
    Fixture f;
    QSignalSpy changed(&f.provider, &TranslationProvider::catalogChanged);
    test::runTask(f.settings.switchLocale(AppLocale::en));
    QCOMPARE(changed.count(), 0);
    test::runTask(f.settings.switchLocale(AppLocale::de));
    CatalogView* german = f.provider.catalogView();
    test::runTask(f.settings.setLocaleRaw(QStringLiteral("de-AT")));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(f.provider.catalogView(), german);
}

void TestTranslationProvider::rebuiltCatalogArrivesWithTheNextChange() {
    Fixture f;
    test::runTask(f.settings.switchLocale(AppLocale::de));
    const auto held = f.provider.catalog();
    test::runTask(f.settings.installPluralResolver(AppLocale::de, &fallbackPluralResolver));
    QCOMPARE(f.provider.catalog(), held);
    QCOMPARE(&f.settings.currentTranslations(), f.settings.catalog(AppLocale::de).get());
    QVERIFY(&f.settings.currentTranslations() != held.get());

    QSignalSpy changed(&f.provider, &TranslationProvider::catalogChanged);
    test::runTask(f.settings.switchLocale(AppLocale::de));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(f.provider.catalog(), f.settings.catalog(AppLocale::de));
    QCOMPARE(f.cancelLabel(), QStringLiteral("Abbrechen"));
}

void TestTranslationProvider::followsTheDeviceOnlyWhenAsked() {
    Fixture f;
    f.device->setTags({QStringLiteral("de-DE"), QStringLiteral("fr-FR")});
    QCOMPARE(f.settings.currentLocale(), AppLocale::en);  // not following yet

    QCOMPARE(test::runTask(f.settings.useDeviceLocale()), AppLocale::de);
    f.device->setTags({QStringLiteral("fr-FR"), QStringLiteral("de-DE")});
    QTRY_COMPARE(f.settings.currentLocale(), AppLocale::fr);
    QVERIFY(f.settings.followDeviceLocale());
    QCOMPARE(f.provider.catalog()->locale(), AppLocale::fr);

    test::runTask(f.settings.switchLocale(AppLocale::de));
    f.device->setTags({QStringLiteral("ja-JP")});
    QTest::qWait(20);
    QCOMPARE(f.settings.currentLocale(), AppLocale::de);
    QCOMPARE(f.cancelLabel(), QStringLiteral("Abbrechen"));
}

void TestTranslationProvider::displayNamesAppearAfterPreload() {
    Fixture f;
    QCOMPARE(f.viewText("germanName"), QStringLiteral("de"));
    QCOMPARE(f.provider.localeDisplayNames().at(21), QStringLiteral("zh-Hant"));
    f.provider.preloadAllLocales();
    QTRY_COMPARE(f.settings.catalogLocales().size(), 22);
    QCOMPARE(f.viewText("germanName"), QStringLiteral("Deutsch"));
    QCOMPARE(f.provider.localeDisplayNames().at(21), QStringLiteral("繁體中文"));
    QCOMPARE(f.provider.localeShortCode(20), QStringLiteral("ZH"));
}

QTEST_MAIN(TestTranslationProvider)
#include "tst_translation_provider.moc"
