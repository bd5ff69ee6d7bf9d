#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>

#include "app/i18n/catalog_loader.h"
#include "app/i18n/locale_settings.h"
#include "app/i18n/translation_provider.h"
#include "app/ui/shell/app_root.h"
#include "tests/support/qml_warning_guard.h"
#include "tests/support/test_helpers.h"

using namespace vf;

namespace {

const char* const kView = R"(
import QtQuick
import Vistafold
Text {
    text: Tr.catalog.text("cancel")
    textFormat: Text.PlainText
}
)";

}  // namespace

// `Tr` in QML: one provider per engine, over the process's locale settings.
class TestTr : public QObject {
    Q_OBJECT
  private slots:
    void isTheEnginesProviderOverTheLocaleSettings();
};

void TestTr::isTheEnginesProviderOverTheLocaleSettings() {
    // Fresh settings over the compiled-in catalogs.
    replaceLocaleSettings(
        std::make_unique<LocaleSettings>(std::make_unique<ResourceCatalogLoader>()));
    {
        test::QmlWarningGuard qmlWarnings;
        QQmlEngine engine;
        engine.addImportPath(QString::fromLatin1(kQmlImportPath));
        QQmlComponent component(&engine);
        component.setData(kView, QUrl(QStringLiteral("qrc:/test/View.qml")));
        std::unique_ptr<QObject> view(component.create());
        QVERIFY2(view, qPrintable(component.errorString()));
        // The module registers its types when first imported.
        const int trType = qmlTypeId("Vistafold", 1, 0, "Tr");
        QVERIFY(trType >= 0);
        auto* provider = engine.singletonInstance<TranslationProvider*>(trType);
        QVERIFY(provider);
        QCOMPARE(provider->parent(), &engine);
        QCOMPARE(engine.singletonInstance<TranslationProvider*>(trType), provider);

        test::runTask(localeSettings().switchLocale(AppLocale::de));
        QCOMPARE(provider->catalog()->locale(), AppLocale::de);
        QCOMPARE(view->property("text").toString(), QStringLiteral("Abbrechen"));
    }
    replaceLocaleSettings(nullptr);
}

QTEST_MAIN(TestTr)
#include "tst_tr.moc"
