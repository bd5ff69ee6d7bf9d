/*
 * Checks the language dialog and the accent colour dialog against real settings in memory.
 * LanguageRig replaces tray, asset reading, save dialog and file writing with callbacks that
 * append to one list, so a test can compare both what happened and in what order. AccentRig looks
 * past the settings state into the store, because the colour tests depend on whether a value is
 * present at all and not merely on what is shown. The current language is shared by the whole
 * process, so tests that depend on it reset it first.
 */
#include <QSignalSpy>
#include <QTest>

#include "app/i18n/locale_settings.h"
#include "app/settings/persistence_service.h"
#include "app/ui/settings/accent_color_form.h"
#include "app/ui/settings/language_form.h"
#include "tests/support/paired_store.h"
#include "tests/support/scripted_screens.h"

using namespace vf;

namespace {

// The language dialog over real settings in memory, with a scripted save
// dialog and file write.
struct LanguageRig {
    // The callbacks capture the rig's address, so a rig must not be moved, and the form, declared
    // last, is destroyed before the fields they use.
    AppContainer container;
    test::PairedStore data;
    std::shared_ptr<test::ScriptedScreens> screens =
        std::make_shared<test::ScriptedScreens>(container);
    // One list for the four callbacks, so their order relative to each other can be compared.
    QStringList calls;
    QString trayError;
    // Unset stands for a save dialog that was cancelled.
    std::optional<QString> savePath = QStringLiteral("/tmp/chosen.json");
    QString writeError;
    std::unique_ptr<LanguageForm> form;

    LanguageRig() {
        LanguageForm::Parts parts;
        parts.settings = data.settings;
        parts.screens = screens;
        parts.initTray = [this] {
            // Reads the language at the moment of the call. An entry such as tray:ja thus proves
            // that the new language was already in the settings when the tray was set up.
            const auto locale = data.settings->state().locale;
            calls << QStringLiteral("tray:") +
                         (locale ? appLocaleTag(*locale) : QStringLiteral("system"));
            if (!trayError.isEmpty()) {
                throw std::runtime_error(trayError.toStdString());
            }
        };
        parts.readAsset = [this](QString path) -> std::optional<QByteArray> {
            calls << QStringLiteral("read:") + path;
            // Returns the path itself as the file's content, so the later write entry shows which
            // asset the written bytes came from.
            return path.toUtf8();
        };
        parts.chooseSavePath = [this](QString name) -> QCoro::Task<std::optional<QString>> {
            calls << QStringLiteral("save dialog:") + name;
            co_return savePath;
        };
        parts.writeFile = [this](QString path, QByteArray bytes) {
            // Recorded before the possible throw, so a failed write still shows up in the list.
            calls << QStringLiteral("write:%1:%2").arg(path, QString::fromUtf8(bytes));
            if (!writeError.isEmpty()) {
                throw std::runtime_error(writeError.toStdString());
            }
        };
        form = std::make_unique<LanguageForm>(std::move(parts));
    }
};

// The accent dialog over real settings in memory.
struct AccentRig {
    test::PairedStore data;
    std::unique_ptr<AccentColorForm> form;

    explicit AccentRig(std::optional<quint32> stored) {
        // Stored before the form is created, so the form finds it as the opening value. An unset
        // colour leaves the key out of the store.
        test::runTask(data.settings->setPrimaryColor(stored));
        form = std::make_unique<AccentColorForm>(data.settings, nullptr);
    }
    // Reads the store itself, not the settings state, so a colour that was published but never
    // written is noticed. The value is 64 bits wide because an opaque colour such as 0xFF2196F3
    // exceeds a signed 32-bit integer. If the store held another type, std::get would throw and
    // fail the test.
    std::optional<qint64> storedValue() const {
        const auto v = data.store->value(keys::primaryColor);
        if (!v) {
            return std::nullopt;
        }
        return std::get<qint64>(*v);
    }
};

}  // namespace

class TestSettingsDialogs : public QObject {
    Q_OBJECT
  private slots:
    void languageAsset_data();
    void languageAsset();
    void nativeNamesAppearOnceLoaded();
    void chooseLanguage_data();
    void chooseLanguage();
    void exportLanguageFile_data();
    void exportLanguageFile();
    void dynamicToggle_data();
    void dynamicToggle();
    void cancelRestoresExactly_data();
    void cancelRestoresExactly();
    void outsideKeepsTheLastColour();
    void paste_data();
    void paste();
};

// Without a chosen language the English asset and file name are expected, the same as for en.
void TestSettingsDialogs::languageAsset_data() {
    QTest::addColumn<std::optional<AppLocale>>("locale");
    QTest::addColumn<QString>("asset");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("none") << std::optional<AppLocale>() << QStringLiteral("assets/i18n/en.json")
                          << QStringLiteral("Vistafold (en).json");
    QTest::newRow("en") << std::optional<AppLocale>(AppLocale::en)
                        << QStringLiteral("assets/i18n/en.json")
                        << QStringLiteral("Vistafold (en).json");
    QTest::newRow("zh-Hant") << std::optional<AppLocale>(AppLocale::zhHant)
                             << QStringLiteral("assets/i18n/zh-Hant.json")
                             << QStringLiteral("Vistafold (zh-Hant).json");
    QTest::newRow("ar") << std::optional<AppLocale>(AppLocale::ar)
                        << QStringLiteral("assets/i18n/ar.json")
                        << QStringLiteral("Vistafold (ar).json");
}

void TestSettingsDialogs::languageAsset() {
    QFETCH(std::optional<AppLocale>, locale);
    QFETCH(QString, asset);
    QFETCH(QString, fileName);
    QCOMPARE(translationAssetPath(locale), asset);
    QCOMPARE(translationFileName(QStringLiteral("Vistafold"), locale), fileName);
    // The asset is compiled in under the catalogs' resource folder.
    QVERIFY(QFile::exists(QStringLiteral(":/") + asset.mid(7)));
}

void TestSettingsDialogs::nativeNamesAppearOnceLoaded() {
    // Puts the shared language state back to its start, so the names are not loaded yet whatever
    // ran before. The call at the end does the same for the tests that follow.
    replaceLocaleSettings(nullptr);
    LanguageRig rig;
    QStringList labels = rig.form->labels();
    // Row 0 is System, so a language sits at its enum value plus one and the list is one longer
    // than the languages offered.
    QCOMPARE(labels.size(), 23);
    QCOMPARE(labels.at(0), QStringLiteral("System"));
    QCOMPARE(labels.at(1), QStringLiteral("English"));
    QCOMPARE(labels.at(static_cast<int>(AppLocale::ja) + 1), QString());  // not loaded yet
    QCOMPARE(nativeLanguageName(AppLocale::ar), QString());
    // Connected before the preload, so an early signal is not lost. At least one is asked for,
    // which leaves room for names that arrive in several steps.
    QSignalSpy relabelled(rig.form.get(), &LanguageForm::labelsChanged);
    rig.form->preload();
    QTRY_VERIFY(relabelled.size() >= 1);
    labels = rig.form->labels();
    QCOMPARE(labels.at(static_cast<int>(AppLocale::ja) + 1), QStringLiteral("日本語"));
    QCOMPARE(labels.at(static_cast<int>(AppLocale::zhHant) + 1), QStringLiteral("繁體中文"));
    // The free function gives the loaded name as well, so the names are not private to this form.
    QCOMPARE(nativeLanguageName(AppLocale::ar), QStringLiteral("العربية"));
    replaceLocaleSettings(nullptr);
}

void TestSettingsDialogs::chooseLanguage_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("trayError");
    QTest::addColumn<std::optional<AppLocale>>("stored");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("Japanese, then the tray in it")
        << static_cast<int>(AppLocale::ja) + 1 << QString()
        << std::optional<AppLocale>(AppLocale::ja) << QStringList{QStringLiteral("tray:ja")};
    QTest::newRow("a failing tray is ignored")
        << static_cast<int>(AppLocale::ar) + 1 << QStringLiteral("no tray")
        << std::optional<AppLocale>(AppLocale::ar) << QStringList{QStringLiteral("tray:ar")};
    QTest::newRow("System removes the language") << 0 << QString() << std::optional<AppLocale>()
                                                 << QStringList{QStringLiteral("tray:system")};
}

void TestSettingsDialogs::chooseLanguage() {
    QFETCH(int, index);
    QFETCH(QString, trayError);
    QFETCH(std::optional<AppLocale>, stored);
    QFETCH(QStringList, calls);
    LanguageRig rig;
    // Starts from German, a language no row chooses, so each row is a real change and the System
    // row has something to remove.
    test::runTask(rig.data.settings->setLocale(AppLocale::de));
    rig.trayError = trayError;
    QSignalSpy chosen(rig.form.get(), &LanguageForm::chosen);
    // Starts the change without waiting for it; the chosen signal marks its end and is expected
    // even when the tray throws.
    rig.form->choose(index);
    QTRY_COMPARE(chosen.size(), 1);
    QCOMPARE(rig.data.settings->state().locale, stored);
    QCOMPARE(rig.calls, calls);
    // Row and stored language have to agree again: ja is found at its enum value plus one, and no
    // language at row 0.
    QCOMPARE(rig.form->selectedIndex(), index);
}

void TestSettingsDialogs::exportLanguageFile_data() {
    QTest::addColumn<std::optional<AppLocale>>("locale");
    QTest::addColumn<std::optional<QString>>("savePath");
    QTest::addColumn<QString>("writeError");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QStringList>("errors");
    QTest::newRow("system: the English file")
        << std::optional<AppLocale>() << std::optional<QString>(QStringLiteral("/tmp/x.json"))
        << QString()
        << QStringList{QStringLiteral("read:assets/i18n/en.json"),
                       QStringLiteral("save dialog:Vistafold (en).json"),
                       QStringLiteral("write:/tmp/x.json:assets/i18n/en.json")}
        << QStringList{};
    QTest::newRow("Traditional Chinese")
        << std::optional<AppLocale>(AppLocale::zhHant)
        << std::optional<QString>(QStringLiteral("/tmp/y.json")) << QString()
        << QStringList{QStringLiteral("read:assets/i18n/zh-Hant.json"),
                       QStringLiteral("save dialog:Vistafold (zh-Hant).json"),
                       QStringLiteral("write:/tmp/y.json:assets/i18n/zh-Hant.json")}
        << QStringList{};
    // The asset is read before the user is asked for a path, so cancelling leaves the read and the
    // dialog in the list but no write.
    QTest::newRow("save dialog cancelled: nothing written")
        << std::optional<AppLocale>() << std::optional<QString>() << QString()
        << QStringList{QStringLiteral("read:assets/i18n/en.json"),
                       QStringLiteral("save dialog:Vistafold (en).json")}
        << QStringList{};
    QTest::newRow("a failed write: its text")
        << std::optional<AppLocale>() << std::optional<QString>(QStringLiteral("/ro/x.json"))
        << QStringLiteral("Read-only file system")
        << QStringList{QStringLiteral("read:assets/i18n/en.json"),
                       QStringLiteral("save dialog:Vistafold (en).json"),
                       QStringLiteral("write:/ro/x.json:assets/i18n/en.json")}
        << QStringList{QStringLiteral("Read-only file system")};
}

// With no language stored, the exported file depends on the current one, so the shared state is
// reset to keep an earlier test's language out. Errors of the write end up as text on the screens
// and do not leave the task.
void TestSettingsDialogs::exportLanguageFile() {
    QFETCH(std::optional<AppLocale>, locale);
    QFETCH(std::optional<QString>, savePath);
    QFETCH(QString, writeError);
    QFETCH(QStringList, calls);
    QFETCH(QStringList, errors);
    replaceLocaleSettings(nullptr);  // English is current
    LanguageRig rig;
    test::runTask(rig.data.settings->setLocale(locale));
    rig.savePath = savePath;
    rig.writeError = writeError;
    test::runTask(rig.form->exportLanguageFileTask());
    QCOMPARE(rig.calls, calls);
    QCOMPARE(rig.screens->errors, errors);
}

void TestSettingsDialogs::dynamicToggle_data() {
    QTest::addColumn<std::optional<quint32>>("stored");
    QTest::addColumn<std::optional<qint64>>("after");
    // Dynamic means that no colour is stored. Switching it off stores the default explicitly, and
    // switching it on removes whatever is stored.
    QTest::newRow("none: the default stored")
        << std::optional<quint32>() << std::optional<qint64>(0xFFB63CCB);
    QTest::newRow("stored: removed")
        << std::optional<quint32>(0xFF2196F3) << std::optional<qint64>();
    // Presence decides, not the value: a stored default still counts as a chosen colour, so the
    // toggle removes it.
    QTest::newRow("the default: removed")
        << std::optional<quint32>(0xFFB63CCB) << std::optional<qint64>();
}

void TestSettingsDialogs::dynamicToggle() {
    QFETCH(std::optional<quint32>, stored);
    QFETCH(std::optional<qint64>, after);
    AccentRig rig(stored);
    QCOMPARE(rig.form->dynamic(), !stored.has_value());
    rig.form->toggleDynamic();
    QTRY_COMPARE(rig.storedValue(), after);
    QCOMPARE(rig.form->dynamic(), !after.has_value());
    // With nothing stored the default is shown. A custom colour is not remembered, so after
    // removing 0xFF2196F3 the form shows 0xFFB63CCB.
    QCOMPARE(rig.form->shownColor().rgba(), quint32(after.value_or(0xFFB63CCB)));
}

void TestSettingsDialogs::cancelRestoresExactly_data() {
    QTest::addColumn<std::optional<quint32>>("initial");
    // No colour and the default look alike in the dialog but differ in the store, so both are
    // needed to show that Cancel restores exactly.
    QTest::newRow("none stays none") << std::optional<quint32>();
    QTest::newRow("a custom colour") << std::optional<quint32>(0xFF123456);
    QTest::newRow("the default") << std::optional<quint32>(0xFFB63CCB);
}

void TestSettingsDialogs::cancelRestoresExactly() {
    QFETCH(std::optional<quint32>, initial);
    AccentRig rig(initial);
    const std::optional<qint64> before = rig.storedValue();
    // A drag on the wheel: every step stored at once.
    for (const QColor& c : {QColor(255, 0, 0), QColor(250, 10, 0), QColor(240, 30, 5)}) {
        rig.form->pick(c);
        // Waits for a step to arrive before the next one, so no step is skipped. QColor is opaque
        // by default, so (250, 10, 0) is stored as 0xFFFA0A00.
        QTRY_COMPARE(rig.data.settings->state().primaryColor, std::optional<quint32>(c.rgba()));
    }
    rig.form->restore();
    QTRY_COMPARE(rig.data.settings->state().primaryColor, initial);
    QCOMPARE(rig.storedValue(), before);
    // For an opening state without a colour the key itself must be gone; writing the default in
    // its place would end the dynamic mode.
    QCOMPARE(rig.data.store->contains(keys::primaryColor), initial.has_value());
}

void TestSettingsDialogs::outsideKeepsTheLastColour() {
    AccentRig rig(std::nullopt);
    QCOMPARE(rig.form->shownColor().rgba(), quint32(0xFFB63CCB));  // nothing stored yet
    QVERIFY(!rig.data.store->contains(keys::primaryColor));
    rig.form->pick(QColor(0, 200, 100));
    // Taken out of the rig and destroyed right after the pick, so the write has to finish without
    // the form.
    auto form = std::move(rig.form);
    form.reset();  // the dialog went without Cancel
    // The colour (0, 200, 100) in hexadecimal with full alpha: 200 is C8 and 100 is 64.
    QTRY_COMPARE(rig.storedValue(), std::optional<qint64>(0xFF00C864));
}

// Accepted are exactly six hex digits after at most one #, in either case, and full alpha is
// added: 00ff7f becomes 0xFF00FF7F. Eight digits with their own alpha are refused.
void TestSettingsDialogs::paste_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<quint32>>("colour");
    QTest::newRow("six digits") << QStringLiteral("1A2B3C") << std::optional<quint32>(0xFF1A2B3C);
    QTest::newRow("with #, lower case")
        << QStringLiteral("#00ff7f") << std::optional<quint32>(0xFF00FF7F);
    QTest::newRow("five digits") << QStringLiteral("12345") << std::optional<quint32>();
    QTest::newRow("seven digits") << QStringLiteral("1234567") << std::optional<quint32>();
    QTest::newRow("with alpha") << QStringLiteral("#FF123456") << std::optional<quint32>();
    QTest::newRow("not hex") << QStringLiteral("GG0000") << std::optional<quint32>();
    // Removing one # leaves #12345, which is six characters long, as is +12345 in the next row.
    // Checking the length alone would accept both, so each character has to be a hex digit.
    QTest::newRow("two #") << QStringLiteral("##12345") << std::optional<quint32>();
    QTest::newRow("a sign") << QStringLiteral("+12345") << std::optional<quint32>();
    QTest::newRow("empty") << QString() << std::optional<quint32>();
}

void TestSettingsDialogs::paste() {
    QFETCH(QString, text);
    QFETCH(std::optional<quint32>, colour);
    QCOMPARE(parseColorCode(text), colour);
    // The opening colour occurs in no row, so an accepted paste always changes it and a refused
    // one visibly leaves it alone.
    AccentRig rig(0xFF445566);
    // The return value tells whether the text was a colour. On a refusal the settings and the code
    // shown in the form stay at 0xFF445566.
    QCOMPARE(rig.form->paste(text), colour.has_value());
    QTRY_COMPARE(rig.data.settings->state().primaryColor,
                 std::optional<quint32>(colour.value_or(0xFF445566)));
    QCOMPARE(rig.form->code(), colorCode(colour.value_or(0xFF445566)));
}

// QColor is a plain value type that works without a GUI application, so the colour tests need no
// display either.
QTEST_GUILESS_MAIN(TestSettingsDialogs)
#include "tst_settings_dialogs.moc"
