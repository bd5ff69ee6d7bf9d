// A QML singleton is the view model start-up made for the engine; a model
// start-up forgot is reported by name, so a dead screen does not go
// unnoticed.
#include <QQmlEngine>
#include <QTest>

#include "app/base/logging.h"
#include "app/ui/components/engine_singleton.h"
#include "app/ui/settings/about_view_model.h"

using namespace vf;

class TestEngineSingleton : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void theInstalledModelIsTheSingleton();
    void aMissingModelIsReportedByName();

  private:
    QList<LogRecord> warnings_;
};

void TestEngineSingleton::init() {
    warnings_.clear();
    logging::setListener([this](const LogRecord& record) {
        if (record.level == LogLevel::warning) {
            warnings_ << record;
        }
    });
}

void TestEngineSingleton::cleanup() {
    logging::setListener({});
}

void TestEngineSingleton::theInstalledModelIsTheSingleton() {
    QQmlEngine engine;
    auto* installed = new AboutViewModel(AboutViewModel::Parts{}, &engine);
    QCOMPARE(engineSingleton<AboutViewModel>(&engine), installed);
    QCOMPARE(warnings_.size(), 0);
}

void TestEngineSingleton::aMissingModelIsReportedByName() {
    QQmlEngine engine;
    AboutViewModel* inert = engineSingleton<AboutViewModel>(&engine);
    QVERIFY(inert);
    QCOMPARE(warnings_.size(), 1);
    QVERIFY2(warnings_.first().message.contains(QLatin1String("AboutViewModel")),
             qPrintable(warnings_.first().message));
    // The inert model stays the engine's: reported once.
    QCOMPARE(engineSingleton<AboutViewModel>(&engine), inert);
    QCOMPARE(warnings_.size(), 1);
}

QTEST_MAIN(TestEngineSingleton)
#include "tst_engine_singleton.moc"
