/*
 * Steers catalog loading by hand to check what the locale settings show before, during and after a
 * build. A test loader notes each request and can hold a language back or fail it, so a switch can
 * be stopped halfway, looked at and then finished. The usual course is to start a task, let
 * processEvents() carry it as far as it can go, release the language and complete the task with
 * runTask. Tests of the free functions put their own process-wide settings in place and pass null
 * at the end to drop them.
 */
#include <QCoroSignal>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>

#include "app/i18n/catalog_loader.h"
#include "app/i18n/i18n_startup.h"
#include "app/i18n/locale_settings.h"
#include "app/i18n/locale_switching.h"
#include "tests/support/test_helpers.h"

using namespace vf;

Q_DECLARE_METATYPE(vf::AppLocale)

namespace {

// Opens once; what waits for it resumes once.
class Gate : public QObject {
    Q_OBJECT
  public:
    bool open = false;
    void openNow() {
        // Set before the signal goes out, and it stays set. A load that starts after the release
        // sees the flag and goes straight on instead of waiting for a signal that has already
        // passed.
        open = true;
        emit opened();
    }
  signals:
    void opened();
};

// Serves the compiled-in catalogs, holding back the languages it is told to
// hold until they are released, and failing those it is told to fail.
class GateLoader : public CatalogLoader {
  public:
    // Requests in the order they arrive, with repeats and failed ones included, so tests can check
    // both how often and in what order languages were read.
    QList<AppLocale> requests;
    QList<AppLocale> failing;

    // Has to be called before the load it should stop. Calling it again puts a new, closed gate in
    // place, while a load already waiting stays with the old one.
    void hold(AppLocale locale) { gates_[locale] = std::make_shared<Gate>(); }
    // at() throws for a language that was never held, so a release that matches no hold shows up
    // at once.
    void release(AppLocale locale) { gates_.at(locale)->openNow(); }

    QCoro::Task<std::shared_ptr<const CatalogData>> load(AppLocale locale) override {
        // Noted before any waiting, so a held request counts as made.
        requests << locale;
        if (const auto it = gates_.find(locale); it != gates_.end() && !it->second->open) {
            // The coroutine keeps its own share of the gate while suspended. Without it, a second
            // hold() for the language could destroy the object whose signal is awaited.
            const std::shared_ptr<Gate> gate = it->second;
            co_await qCoro(gate.get(), &Gate::opened);
        }
        // Looked up after the wait, so what counts is the state of the list at the release, not at
        // the request. The exception is kept in the task and reaches whoever awaits it.
        if (failing.contains(locale)) {
            throw std::runtime_error("catalog unit missing");
        }
        co_return readCatalogResource(locale);
    }

  private:
    std::map<AppLocale, std::shared_ptr<Gate>> gates_;
};

// The settings own the loader and the device source; the raw pointers only let a test reach them
// afterwards. Members are initialised in the order declared, so both pointers must stand before
// settings, whose initialiser wraps them.
struct Fixture {
    GateLoader* loader = new GateLoader;
    FixedDeviceLocales* device = new FixedDeviceLocales;
    LocaleSettings settings{std::unique_ptr<CatalogLoader>(loader),
                            std::unique_ptr<DeviceLocaleSource>(device)};
};

int count(const QList<AppLocale>& list, AppLocale locale) {
    return static_cast<int>(std::count(list.begin(), list.end(), locale));
}

}  // namespace

class TestLocaleSettings : public QObject {
    Q_OBJECT
  private slots:
    void startsWithEnglishOnly();
    void switchWaitsForItsCatalog();
    void switchDuringPreloadBuildsOnce();
    void pluralResolverRebuildsTheCatalog();
    void storedTags_data();
    void storedTags();
    void deviceLocales_data();
    void deviceLocales();
    void failedBuildReachesEveryWaiter();
    void lastAvailableCatalogWins();
    void displayNamesAfterPreload();
    void processWideEntryPoints();
    void startupInstallsFallbackResolvers();
    void currentLanguageGetsItsRuleFirst_data();
    void currentLanguageGetsItsRuleFirst();
};

void TestLocaleSettings::startsWithEnglishOnly() {
    Fixture f;
    QCOMPARE(f.settings.catalogLocales(), QList<AppLocale>{AppLocale::en});
    QVERIFY(f.settings.loadingLocales().isEmpty());
    QCOMPARE(f.settings.currentLocale(), AppLocale::en);
    QVERIFY(!f.settings.followDeviceLocale());
    // Compares addresses: the current translations are the stored English catalog itself, not a
    // copy.
    QCOMPARE(&f.settings.currentTranslations(), f.settings.catalog(AppLocale::en).get());
    QVERIFY(f.settings.catalog(AppLocale::en)->metadata().overrides.isEmpty());
    // German has not been loaded, and the synchronous build throws instead of fetching it; the
    // last check of this test confirms that the loader was not asked.
    QVERIFY_THROWS_EXCEPTION(std::logic_error, f.settings.buildCatalogSync(AppLocale::de));

    f.device->setTags({QStringLiteral("en-US")});
    QCOMPARE(test::runTask(f.settings.useDeviceLocale()), AppLocale::en);
    QVERIFY(f.settings.followDeviceLocale());
    // The language does not change here, yet naming one explicitly ends the following of the
    // device. The flag is therefore updated even when a switch has nothing to load.
    QCOMPARE(test::runTask(f.settings.switchLocale(AppLocale::en)), AppLocale::en);
    QVERIFY(!f.settings.followDeviceLocale());
    // English needs no loader: neither of the two switches to it caused a request.
    QVERIFY(f.loader->requests.isEmpty());
}

void TestLocaleSettings::switchWaitsForItsCatalog() {
    Fixture f;
    f.loader->hold(AppLocale::de);
    QSignalSpy applied(&f.settings, &LocaleSettings::localeApplied);
    auto task = f.settings.switchLocale(AppLocale::de);
    // Lets the switch run until it meets the closed gate. The checks that follow describe this
    // middle state: the old language stays in use, German is listed as loading, and no signal has
    // been sent.
    QCoreApplication::processEvents();
    QCOMPARE(f.settings.currentLocale(), AppLocale::en);
    QCOMPARE(f.settings.loadingLocales(), QList<AppLocale>{AppLocale::de});
    QVERIFY(!f.settings.catalog(AppLocale::de));
    QCOMPARE(f.settings.currentTranslations().text("cancel"), QStringLiteral("Cancel"));
    QCOMPARE(applied.count(), 0);

    f.loader->release(AppLocale::de);
    // The task is moved because it cannot be copied. It finishes only once the released catalog is
    // stored and German is current, which the lines below rely on.
    QCOMPARE(test::runTask(std::move(task)), AppLocale::de);
    QVERIFY(f.settings.catalog(AppLocale::de));
    QVERIFY(f.settings.loadingLocales().isEmpty());
    QCOMPARE(f.settings.currentLocale(), AppLocale::de);
    QCOMPARE(f.settings.currentTranslations().locale(), AppLocale::de);
    QCOMPARE(applied.count(), 1);
    QCOMPARE(f.loader->requests, QList<AppLocale>{AppLocale::de});
}

void TestLocaleSettings::switchDuringPreloadBuildsOnce() {
    Fixture f;
    f.loader->hold(AppLocale::fr);
    bool storedWhenApplied = false;
    // Records the state at the moment of the signal, not afterwards. A listener that reads the new
    // catalog from its handler depends on the catalog being stored before localeApplied is sent.
    connect(&f.settings, &LocaleSettings::localeApplied, this, [&](AppLocale l) {
        storedWhenApplied = l == AppLocale::fr && f.settings.catalog(AppLocale::fr) != nullptr;
    });
    auto preload = f.settings.preloadAllLocales();
    QCoreApplication::processEvents();
    QCOMPARE(f.settings.loadingLocales(), QList<AppLocale>{AppLocale::fr});
    // French is already being loaded for the preload, so this switch joins that build. The count
    // of 1 further down would be 2 if it started its own.
    auto switching = f.settings.switchLocale(AppLocale::fr);
    QCoreApplication::processEvents();
    QCOMPARE(f.settings.currentLocale(), AppLocale::en);

    f.loader->release(AppLocale::fr);
    QCOMPARE(test::runTask(std::move(switching)), AppLocale::fr);
    test::runTask(std::move(preload));
    QVERIFY(storedWhenApplied);
    QCOMPARE(count(f.loader->requests, AppLocale::fr), 1);
    QCOMPARE(f.settings.catalogLocales(), allAppLocales());
    QCOMPARE(f.settings.currentLocale(), AppLocale::fr);
}

void TestLocaleSettings::pluralResolverRebuildsTheCatalog() {
    Fixture f;
    QSignalSpy stored(&f.settings, &LocaleSettings::catalogStored);
    // Japanese is not loaded yet, so the installation first has it read and stored and then stores
    // it again with the resolver. That makes two signals but one request, as the second build
    // works from data already read.
    test::runTask(f.settings.installPluralResolver(AppLocale::ja, &fallbackPluralResolver));
    QCOMPARE(stored.count(), 2);  // built plain, then with the resolver
    QCOMPARE(stored.at(0).at(0).value<AppLocale>(), AppLocale::ja);
    QCOMPARE(f.loader->requests, QList<AppLocale>{AppLocale::ja});
    // Holding this pointer keeps the first catalog alive after it is replaced. Its address
    // therefore cannot be reused, and the comparison of pointers below really tells two objects
    // apart.
    const auto ja = f.settings.catalog(AppLocale::ja);
    QVERIFY(ja->metadata().cardinalResolver);
    QVERIFY(ja->metadata().overrides.isEmpty());
    QCOMPARE(ja->metadata().locale, AppLocale::ja);

    // A second installation replaces the catalog by yet another object.
    test::runTask(f.settings.installPluralResolver(AppLocale::ja, &fallbackPluralResolver));
    QVERIFY(f.settings.catalog(AppLocale::ja) != ja);
    QCOMPARE(f.loader->requests.size(), 1);
}

void TestLocaleSettings::storedTags_data() {
    QTest::addColumn<QString>("tag");
    QTest::addColumn<AppLocale>("expected");
    // A supported tag gives its own language. One without a catalog, or text that is no tag at
    // all, ends in English instead of an error.
    QTest::newRow("zh-Hant") << QStringLiteral("zh-Hant") << AppLocale::zhHant;
    QTest::newRow("de") << QStringLiteral("de") << AppLocale::de;
    QTest::newRow("unsupported") << QStringLiteral("sr-Latn-RS") << AppLocale::en;
    QTest::newRow("garbage") << QStringLiteral("{}") << AppLocale::en;
}

void TestLocaleSettings::storedTags() {
    QFETCH(QString, tag);
    QFETCH(AppLocale, expected);
    Fixture f;
    // Starts from French with following switched on. An expected result of English then proves
    // that the stored tag was acted on, and the flag has something to lose.
    f.device->setTags({QStringLiteral("fr-FR")});
    test::runTask(f.settings.useDeviceLocale());
    QCOMPARE(test::runTask(f.settings.setLocaleRaw(tag)), expected);
    QCOMPARE(f.settings.currentLocale(), expected);
    QVERIFY(!f.settings.followDeviceLocale());
}

void TestLocaleSettings::deviceLocales_data() {
    QTest::addColumn<QStringList>("tags");
    QTest::addColumn<AppLocale>("expected");
    QTest::newRow("only unsupported") << QStringList{QStringLiteral("nb")} << AppLocale::en;
    // The list is in order of preference and is searched past entries without a catalog: sr-RS is
    // skipped and fr-FR gives French. English is the answer only when no entry fits, or when the
    // list is empty.
    QTest::newRow("unsupported first")
        << QStringList{QStringLiteral("sr-RS"), QStringLiteral("fr-FR")} << AppLocale::fr;
    QTest::newRow("Taiwan") << QStringList{QStringLiteral("zh-TW")} << AppLocale::zhHant;
    QTest::newRow("none") << QStringList{} << AppLocale::en;
}

void TestLocaleSettings::deviceLocales() {
    QFETCH(QStringList, tags);
    QFETCH(AppLocale, expected);
    Fixture f;
    f.device->setTags(tags);
    QCOMPARE(test::runTask(f.settings.useDeviceLocale()), expected);
    QCOMPARE(f.settings.currentLocale(), expected);
    // Following stays on even when English was only the last resort, so the choice still counts as
    // the device's.
    QVERIFY(f.settings.followDeviceLocale());
}

void TestLocaleSettings::failedBuildReachesEveryWaiter() {
    test::LogCapture log;
    Fixture f;
    f.loader->hold(AppLocale::ja);
    f.loader->failing << AppLocale::ja;
    // Two callers wait for one build: the switch starts it and the second call joins. Both tasks
    // must end with the exception, so a failure cannot leave one of them waiting.
    auto first = f.settings.switchLocale(AppLocale::ja);
    auto second = f.settings.loadCatalogOnce(AppLocale::ja);
    QCoreApplication::processEvents();
    f.loader->release(AppLocale::ja);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, test::runTask(std::move(first), 5000));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, test::runTask(std::move(second), 5000));
    // A failed build leaves no trace as loading or as stored, and the language in use is
    // untouched. That is what allows the later request to start afresh.
    QVERIFY(f.settings.loadingLocales().isEmpty());
    QVERIFY(!f.settings.catalog(AppLocale::ja));
    QCOMPARE(f.settings.currentLocale(), AppLocale::en);
    QVERIFY(log.contains(QStringLiteral("Could not load the catalog of ja")));

    // A later request tries again.
    f.loader->failing.clear();
    // The gate was opened above and stays open, so this attempt does not wait. The total of 2 is
    // one failed read shared by both waiters plus this one.
    QCOMPARE(test::runTask(f.settings.switchLocale(AppLocale::ja)), AppLocale::ja);
    QCOMPARE(count(f.loader->requests, AppLocale::ja), 2);
}

void TestLocaleSettings::lastAvailableCatalogWins() {
    Fixture f;
    f.loader->hold(AppLocale::de);
    f.loader->hold(AppLocale::fr);
    // German is asked for first but arrives last. A language takes effect when its catalog is
    // there, so the order of arrival decides: French after its release, then German, although
    // French was the later request.
    auto toGerman = f.settings.switchLocale(AppLocale::de);
    auto toFrench = f.settings.switchLocale(AppLocale::fr);
    f.loader->release(AppLocale::fr);
    test::runTask(std::move(toFrench));
    QCOMPARE(f.settings.currentLocale(), AppLocale::fr);
    f.loader->release(AppLocale::de);
    test::runTask(std::move(toGerman));
    QCOMPARE(f.settings.currentLocale(), AppLocale::de);
}

void TestLocaleSettings::displayNamesAfterPreload() {
    Fixture f;
    // A language's own name comes from its catalog. Until that is loaded the tag stands in for it,
    // except for English, whose catalog is there from the start.
    QCOMPARE(f.settings.localeDisplayName(AppLocale::de), QStringLiteral("de"));
    QCOMPARE(f.settings.localeDisplayName(AppLocale::zhHant), QStringLiteral("zh-Hant"));
    QCOMPARE(f.settings.localeDisplayName(AppLocale::en), QStringLiteral("English"));
    test::runTask(f.settings.preloadAllLocales());
    QCOMPARE(f.settings.localeDisplayName(AppLocale::de), QStringLiteral("Deutsch"));
    QCOMPARE(f.settings.localeDisplayName(AppLocale::cs), QStringLiteral("čeština"));
    QCOMPARE(f.settings.localeDisplayName(AppLocale::zhHant), QStringLiteral("繁體中文"));
    // The languages after English, in list order and once each. mid(1) relies on English being the
    // first entry of allAppLocales().
    QCOMPARE(f.loader->requests, allAppLocales().mid(1));
    // The preloaded catalogs answer with their own texts.
    QCOMPARE(f.settings.catalog(AppLocale::de)->text("cancel"), QStringLiteral("Abbrechen"));
}

void TestLocaleSettings::processWideEntryPoints() {
    auto* device = new FixedDeviceLocales({QStringLiteral("sv-SE")});
    // No loader is passed, yet Portuguese and the others below get their catalogs, so the settings
    // supply a loader of their own in that case.
    replaceLocaleSettings(
        std::make_unique<LocaleSettings>(nullptr, std::unique_ptr<DeviceLocaleSource>(device)));
    QCOMPARE(currentLocale(), AppLocale::en);
    test::runTask(vf::setLocaleRaw(QStringLiteral("pt-BR")));
    QCOMPARE(currentLocale(), AppLocale::pt);
    QCOMPARE(currentTranslations().locale(), AppLocale::pt);
    // Both accessors lead to the same object, so texts read through either follow a switch
    // together.
    QCOMPARE(&globalTranslations(), &currentTranslations());
    QVERIFY(!localeSettings().followDeviceLocale());
    test::runTask(vf::useDeviceLocale());
    QCOMPARE(currentLocale(), AppLocale::sv);
    QVERIFY(localeSettings().followDeviceLocale());
    test::runTask(vf::switchLocale(AppLocale::uk));
    QCOMPARE(currentLocale(), AppLocale::uk);
    QCOMPARE(localeDisplayName(AppLocale::uk), QStringLiteral("Українська"));
    replaceLocaleSettings(nullptr);
    // After null the next access finds settings in their starting state, with English current, and
    // nothing of the Ukrainian switch remains.
    QCOMPARE(currentLocale(), AppLocale::en);
}

void TestLocaleSettings::startupInstallsFallbackResolvers() {
    auto* loader = new GateLoader;
    replaceLocaleSettings(std::make_unique<LocaleSettings>(std::unique_ptr<CatalogLoader>(loader)));
    test::runTask(installStartupPluralResolvers());
    // Listed in the order the requests are expected, because it is compared with the request list
    // as a whole. These are the languages that get a resolver at start-up.
    const QList<AppLocale> fallback{
        AppLocale::el, AppLocale::fi, AppLocale::id, AppLocale::ja,     AppLocale::ko,
        AppLocale::nl, AppLocale::pt, AppLocale::tr, AppLocale::zhHans, AppLocale::zhHant};
    QCOMPARE(loader->requests, fallback);
    for (AppLocale l : allAppLocales()) {
        const auto catalog = localeSettings().catalog(l);
        if (fallback.contains(l)) {
            QVERIFY(catalog && catalog->metadata().cardinalResolver);
        } else {
            QVERIFY(keepsBuiltInPluralRule(l));
            // English is built but has no resolver. The other languages with a built-in rule have
            // no catalog at this point, since start-up does not read what it need not change.
            QVERIFY(l == AppLocale::en ? !catalog->metadata().cardinalResolver : !catalog);
        }
    }
    // No warning is written in normal use: every language has a rule.
    test::LogCapture log;
    test::runTask(localeSettings().preloadAllLocales());
    for (AppLocale l : allAppLocales()) {
        localeSettings().catalog(l)->plural("photoCount", 2);
    }
    QVERIFY2(log.lines().isEmpty(), qPrintable(log.lines().join(QLatin1Char('\n'))));
    replaceLocaleSettings(nullptr);
}

void TestLocaleSettings::currentLanguageGetsItsRuleFirst_data() {
    QTest::addColumn<AppLocale>("current");
    QTest::addColumn<QList<AppLocale>>("readFirst");
    // readFirst holds what the loader is asked for by the switch and the current-language step
    // together. Japanese appears once although it is both loaded and given a resolver.
    QTest::newRow("built-in rule: nothing read") << AppLocale::en << QList<AppLocale>{};
    QTest::newRow("built-in rule, another language")
        << AppLocale::de << QList<AppLocale>{AppLocale::de};
    QTest::newRow("fallback rule: its catalog only")
        << AppLocale::ja << QList<AppLocale>{AppLocale::ja};
    QTest::newRow("the last language") << AppLocale::zhHant << QList<AppLocale>{AppLocale::zhHant};
}

// Before the first frame only the language in effect gets its rule (the
// screens take its catalog when they are made); the others follow, each
// read once, the current one not rebuilt.
void TestLocaleSettings::currentLanguageGetsItsRuleFirst() {
    QFETCH(AppLocale, current);
    QFETCH(QList<AppLocale>, readFirst);
    auto* loader = new GateLoader;
    replaceLocaleSettings(std::make_unique<LocaleSettings>(std::unique_ptr<CatalogLoader>(loader)));
    // The switch comes first because the next step acts on whichever language is current at the
    // time.
    test::runTask(vf::switchLocale(current));
    test::runTask(installCurrentPluralResolver());
    QCOMPARE(loader->requests, readFirst);
    // Kept to compare identity at the end; holding it also rules out a new catalog at the same
    // address.
    const std::shared_ptr<const TextCatalog> first = localeSettings().catalog(current);
    QCOMPARE(bool(first->metadata().cardinalResolver), !keepsBuiltInPluralRule(current));

    test::runTask(installStartupPluralResolvers());
    // Builds the full expected order: what was read first, then the remaining languages that need
    // a resolver. With Japanese current that is 1 + 9 = 10 requests; with German it is 1 + 10 =
    // 11, as German itself needs no resolver but was read for the switch.
    QList<AppLocale> all = readFirst;
    for (AppLocale l : allAppLocales()) {
        if (!keepsBuiltInPluralRule(l) && l != current) {
            all << l;
        }
        const auto catalog = localeSettings().catalog(l);
        // A missing catalog counts as one without a resolver, so languages with a built-in rule
        // pass whether or not they were loaded.
        QCOMPARE(catalog && catalog->metadata().cardinalResolver, !keepsBuiltInPluralRule(l));
    }
    QCOMPARE(loader->requests, all);
    // The same object as before the second step: a current language that already has its rule is
    // passed over, so references taken from its catalog in between stay good.
    QCOMPARE(localeSettings().catalog(current), first);
    replaceLocaleSettings(nullptr);
}

QTEST_GUILESS_MAIN(TestLocaleSettings)
#include "tst_locale_settings.moc"
