// The settings file on a disk that fails: a full file system (a small
// tmpfs) keeps the old file and reports the failure once; a damaged file is
// read from its last good copy.
//
// The program runs itself again in a mount namespace of its own
// (`unshare --mount`, needs root), so that each case can mount a tmpfs that
// no one else sees and that goes with the process.

#include <sys/mount.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <vector>

#include "app/settings/key_value_store.h"
#include "app/settings/persistence_service.h"
#include "tests/support/locale_hooks.h"
#include "tests/support/test_helpers.h"

using namespace vf;

namespace {

constexpr const char* kInOwnMounts = "VF_SETTINGS_FILE_TEST_MOUNTS";

// A tmpfs of `kib` KiB on a temporary folder, unmounted when it goes.
class SmallDisk {
  public:
    explicit SmallDisk(int kib) {
        const QByteArray options = "size=" + QByteArray::number(kib) + "k,mode=0700";
        mounted_ = ::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", 0,
                           options.constData()) == 0;
        if (!mounted_) {
            error_ = QString::fromLocal8Bit(std::strerror(errno));
        }
    }
    ~SmallDisk() {
        if (mounted_) {
            ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
        }
    }
    bool mounted() const { return mounted_; }
    QString error() const { return error_; }
    QString file(const QString& name) const { return dir_.path() + QLatin1Char('/') + name; }

    // Writes a filler file until the file system refuses more.
    void fill() const {
        QFile filler(file(QStringLiteral("filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            return;
        }
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
    }
    // The names in the folder other than the filler.
    QStringList names() const {
        QStringList list = QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden);
        list.removeAll(QStringLiteral("filler"));
        return list;
    }

  private:
    QTemporaryDir dir_;
    bool mounted_ = false;
    QString error_;
};

QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

StoredSecurityContext fakeIdentity() {
    return StoredSecurityContext{QStringLiteral("KEY"), QStringLiteral("CERT"),
                                 QStringLiteral("fp")};
}

enum class Change { setNewKey, setKnownKey, remove, clear };

QCoro::Task<> apply(KeyValueStore& store, Change change) {
    const QString portKey = QStringLiteral("port");
    const QString aliasKey = QStringLiteral("alias");
    const QString attic = QStringLiteral("Attic");
    switch (change) {
        case Change::setNewKey:
            co_await store.setValue(portKey, qint64(5000));
            break;
        case Change::setKnownKey:
            co_await store.setValue(aliasKey, attic);
            break;
        case Change::remove:
            co_await store.remove(aliasKey);
            break;
        case Change::clear:
            co_await store.clear();
            break;
    }
}

}  // namespace

class TestSettingsFile : public QObject {
    Q_OBJECT
  private slots:
    void fullDiskKeepsTheFileAndTellsOnce_data();
    void fullDiskKeepsTheFileAndTellsOnce();
    void firstStartOnAFullDiskFails();
    void damagedFileIsReadFromItsCopy_data();
    void damagedFileIsReadFromItsCopy();
};

void TestSettingsFile::fullDiskKeepsTheFileAndTellsOnce_data() {
    QTest::addColumn<Change>("change");
    QTest::newRow("a new key") << Change::setNewKey;
    QTest::newRow("a known key") << Change::setKnownKey;
    QTest::newRow("a removal") << Change::remove;
    QTest::newRow("clearing") << Change::clear;
}

void TestSettingsFile::fullDiskKeepsTheFileAndTellsOnce() {
    QFETCH(Change, change);
    SmallDisk disk(64);
    QVERIFY2(disk.mounted(), qPrintable(disk.error()));
    const QString path = disk.file(QStringLiteral("settings.json"));
    std::unique_ptr<JsonFileStore> store = JsonFileStore::open(path);
    test::runTask(store->setValue(QStringLiteral("alias"), QStringLiteral("Den")));
    test::runTask(store->setValue(QStringLiteral("key"), QString(3000, QLatin1Char('k'))));
    const QByteArray before = bytesOf(path);
    const QStringList namesBefore = disk.names();
    QStringList told;
    store->onFirstWriteFailure([&told](const QString& reason) { told << reason; });

    disk.fill();
    for (int i = 0; i < 3; ++i) {
        QVERIFY_THROWS_EXCEPTION(StoreError, test::runTask(apply(*store, change)));
        QCOMPARE(bytesOf(path), before);
        QCOMPARE(disk.names(), namesBefore);  // no temporary file left behind
    }
    QCOMPARE(told.size(), 1);
    QVERIFY2(told[0].contains(QStringLiteral("No space left on device")), qPrintable(told[0]));

    store.reset();
    const std::unique_ptr<JsonFileStore> reopened = JsonFileStore::open(path);
    QCOMPARE(std::get<QString>(*reopened->value(QStringLiteral("key"))).size(), 3000);
}

void TestSettingsFile::firstStartOnAFullDiskFails() {
    SmallDisk disk(64);
    QVERIFY2(disk.mounted(), qPrintable(disk.error()));
    disk.fill();
    const QString path = disk.file(QStringLiteral("settings.json"));
    PersistenceHooks hooks;
    hooks.openStore = [path] { return std::unique_ptr<KeyValueStore>(JsonFileStore::open(path)); };
    hooks.locale = test::noLocale();
    hooks.createIdentity = &fakeIdentity;
    hooks.defaultAlias = [] { return QStringLiteral("host"); };
    // No start with an identity that only exists in memory.
    QVERIFY_THROWS_EXCEPTION(StoreError, test::runTask(initPersistence(hooks)));
    QVERIFY(disk.names().isEmpty());
}

// "intact", "missing", "len-1" (one byte short) or a share of the length in
// percent ("0%", "50%").
void damage(const QString& path, const QString& how) {
    if (how == QStringLiteral("intact")) {
        return;
    }
    if (how == QStringLiteral("missing")) {
        QFile::remove(path);
        return;
    }
    QFile file(path);
    const qint64 size = file.size();
    const qint64 keep =
        how == QStringLiteral("len-1") ? size - 1 : size * how.chopped(1).toInt() / 100;
    file.resize(keep);
}

void TestSettingsFile::damagedFileIsReadFromItsCopy_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("copy");
    QTest::addColumn<bool>("kept");  // else a start as new
    for (const char* cut : {"0%", "1%", "10%", "50%", "90%", "len-1"}) {
        QTest::addRow("file cut to %s", cut)
            << QString::fromLatin1(cut) << QStringLiteral("intact") << true;
    }
    QTest::newRow("file missing") << QStringLiteral("missing") << QStringLiteral("intact") << true;
    QTest::newRow("copy cut, file intact")
        << QStringLiteral("intact") << QStringLiteral("50%") << true;
    QTest::newRow("both cut") << QStringLiteral("50%") << QStringLiteral("90%") << false;
    QTest::newRow("file cut, copy empty")
        << QStringLiteral("len-1") << QStringLiteral("0%") << false;
    QTest::newRow("file cut, no copy")
        << QStringLiteral("10%") << QStringLiteral("missing") << false;
}

void TestSettingsFile::damagedFileIsReadFromItsCopy() {
    QFETCH(QString, file);
    QFETCH(QString, copy);
    QFETCH(bool, kept);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    {
        std::unique_ptr<JsonFileStore> store = JsonFileStore::open(path);
        test::runTask(store->setValue(QStringLiteral("alias"), QStringLiteral("Den")));
        test::runTask(store->setValue(QStringLiteral("fingerprint"), QStringLiteral("ab12")));
        test::runTask(store->setValue(QStringLiteral("devices"),
                                      QStringList{QStringLiteral("{\"alias\":\"Attic\"}")}));
    }
    const QString backup = backupPathOf(path);
    QCOMPARE(bytesOf(backup), bytesOf(path));
    damage(path, file);
    damage(backup, copy);

    test::LogCapture log(LogLevel::info);
    const std::unique_ptr<JsonFileStore> reopened = JsonFileStore::open(path);
    const std::optional<StoreValue> fingerprint = reopened->value(QStringLiteral("fingerprint"));
    QCOMPARE(fingerprint.has_value(), kept);
    QCOMPARE(reopened->startedOverUnreadable(), !kept);
    const bool fromCopy = kept && file != QStringLiteral("intact");
    QCOMPARE(log.contains(QStringLiteral("[WARNING] [Init] The settings were read from their last "
                                         "good copy")),
             fromCopy);
    QCOMPARE(log.contains(QStringLiteral("Neither the settings file nor its last good copy")),
             !kept);
    if (kept) {
        QCOMPARE(std::get<QStringList>(*reopened->value(QStringLiteral("devices"))).size(), 1);
        // The file is whole again, without the copy.
        QFile::remove(backup);
        QCOMPARE(std::get<QString>(*JsonFileStore::open(path)->value(QStringLiteral("alias"))),
                 QStringLiteral("Den"));
    }
}

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet(kInOwnMounts)) {
        // Again, in a mount namespace of its own.
        ::setenv(kInOwnMounts, "1", 1);
        std::vector<char*> command{const_cast<char*>("unshare"), const_cast<char*>("--mount"),
                                   const_cast<char*>("--propagation"),
                                   const_cast<char*>("private")};
        for (int i = 0; i < argc; ++i) {
            command.push_back(argv[i]);
        }
        command.push_back(nullptr);
        ::execvp("unshare", command.data());
        std::fprintf(stderr, "cannot run unshare: %s\n", std::strerror(errno));
        return 1;
    }
    QCoreApplication app(argc, argv);
    TestSettingsFile test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settings_file.moc"
