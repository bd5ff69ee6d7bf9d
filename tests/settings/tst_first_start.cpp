#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <nlohmann/json.hpp>

#include "app/identity/security_identity.h"
#include "app/settings/key_value_store.h"
#include "app/settings/persistence_service.h"
#include "tests/support/memory_store.h"
#include "tests/support/test_helpers.h"

using namespace vf;

namespace {

int g_identities = 0;
StoredSecurityContext fakeIdentity() {
    ++g_identities;
    const QString n = QString::number(g_identities);
    return StoredSecurityContext{QStringLiteral("KEY") + n, QStringLiteral("CERT") + n,
                                 QStringLiteral("fp") + n};
}

struct LocaleLog {
    QStringList calls;
};

PersistenceHooks hooksFor(test::MemoryStore* store, LocaleLog& log) {
    PersistenceHooks h;
    if (store) {
        h.openStore = [store] { return std::unique_ptr<KeyValueStore>(store); };
    }
    h.locale = LocaleHooks{[&log](QString tag) -> QCoro::Task<> {
                               log.calls << QStringLiteral("raw:") + tag;
                               co_return;
                           },
                           [&log]() -> QCoro::Task<> {
                               log.calls << QStringLiteral("device");
                               co_return;
                           },
                           [](AppLocale) -> QCoro::Task<> { co_return; }};
    h.createIdentity = &fakeIdentity;
    h.defaultAlias = [] { return QStringLiteral("host-1"); };
    return h;
}

QStringList fileKeys(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray bytes = f.readAll();
    const auto j = nlohmann::ordered_json::parse(bytes.constBegin(), bytes.constEnd());
    QStringList keys;
    for (auto it = j.begin(); it != j.end(); ++it) {
        keys << QString::fromStdString(it.key());
    }
    return keys;
}

}  // namespace

class TestFirstStart : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
        // The names the host sets; they name the support folder.
        QCoreApplication::setApplicationName(QStringLiteral("Vistafold"));
        QCoreApplication::setOrganizationName(QStringLiteral("Tarnwell"));
    }
    void firstStartWritesTheListedKeysInOrder();
    void secondStartWritesNothing();
    void olderStoreGetsWelcomeCompleted();
    void partialIdentityIsReplacedWhole();
    void emptyAliasIsKept();
    void storedLocaleIsAppliedBeforeWrites();
    void fileAndFolderAreOwnerOnly();
    void unreadableStoreIsMovedAside_data();
    void unreadableStoreIsMovedAside();
    void storeNestedToTheLimitIsRead();
};

void TestFirstStart::firstStartWritesTheListedKeysInOrder() {
    test::TemporaryHome home;
    LocaleLog log;
    PersistenceHooks hooks = hooksFor(nullptr, log);
    hooks.createIdentity = {};  // the real identity
    auto service = test::runTask(initPersistence(hooks));
    const QString path = settingsFilePath();
    QVERIFY(path.startsWith(home.path() + QStringLiteral("/.local/share/Tarnwell/Vistafold/")));
    QCOMPARE(fileKeys(path), (QStringList{keys::version, keys::primaryColor, keys::welcomeCompleted,
                                          keys::key, keys::cert, keys::fingerprint, keys::alias}));
    QCOMPARE(*service->readInt(keys::version), 1);
    QCOMPARE(*service->readInt(keys::primaryColor), qint64(4290133195));
    QCOMPARE(service->readWelcomeCompleted(), false);
    const StoredSecurityContext id = service->readSecurityContext();
    QCOMPARE(certificateFingerprint(id.certificate), id.certificateHash);
    QCOMPARE(service->readAlias(), QStringLiteral("host-1"));
    QCOMPARE(log.calls, QStringList{QStringLiteral("device")});
}

void TestFirstStart::secondStartWritesNothing() {
    LocaleLog log;
    auto* first = new test::MemoryStore;
    auto firstService = test::runTask(initPersistence(hooksFor(first, log)));
    auto* second = new test::MemoryStore;
    for (const QString& k : first->keys()) {
        second->put(k, *first->value(k));
    }
    auto secondService = test::runTask(initPersistence(hooksFor(second, log)));
    QVERIFY(second->writes.isEmpty());
    QCOMPARE(secondService->readSecurityContext(), firstService->readSecurityContext());
}

void TestFirstStart::olderStoreGetsWelcomeCompleted() {
    LocaleLog log;
    auto* store = new test::MemoryStore;
    store->put(keys::version, qint64(1));
    store->put(keys::key, QStringLiteral("k"));
    store->put(keys::cert, QStringLiteral("c"));
    store->put(keys::fingerprint, QStringLiteral("f"));
    store->put(keys::alias, QStringLiteral("a"));
    auto service = test::runTask(initPersistence(hooksFor(store, log)));
    QCOMPARE(store->writtenKeys(), QStringList{keys::welcomeCompleted});
    QCOMPARE(service->readWelcomeCompleted(), true);
}

void TestFirstStart::partialIdentityIsReplacedWhole() {
    LocaleLog log;
    auto* store = new test::MemoryStore;
    store->put(keys::version, qint64(1));
    store->put(keys::welcomeCompleted, true);
    store->put(keys::alias, QStringLiteral("a"));
    store->put(keys::key, QStringLiteral("old key"));
    store->put(keys::fingerprint, QStringLiteral("old fp"));
    auto service = test::runTask(initPersistence(hooksFor(store, log)));
    QCOMPARE(store->writtenKeys(), (QStringList{keys::key, keys::cert, keys::fingerprint}));
    const StoredSecurityContext id = service->readSecurityContext();
    QVERIFY(id.privateKey != QStringLiteral("old key"));
    QVERIFY(id.certificateHash != QStringLiteral("old fp"));
    QCOMPARE(id.certificate, QStringLiteral("CERT") + id.privateKey.mid(3));
}

void TestFirstStart::emptyAliasIsKept() {
    LocaleLog log;
    auto* store = new test::MemoryStore;
    store->put(keys::alias, QString());
    auto service = test::runTask(initPersistence(hooksFor(store, log)));
    QVERIFY(!store->writtenKeys().contains(keys::alias));
    QCOMPARE(service->readAlias(), QString());
}

void TestFirstStart::storedLocaleIsAppliedBeforeWrites() {
    LocaleLog log;
    auto* store = new test::MemoryStore;
    store->put(keys::locale, QStringLiteral("de"));
    test::runTask(initPersistence(hooksFor(store, log)));
    QCOMPARE(log.calls, QStringList{QStringLiteral("raw:de")});
}

void TestFirstStart::fileAndFolderAreOwnerOnly() {
    test::TemporaryHome home;
    LocaleLog log;
    test::runTask(initPersistence(hooksFor(nullptr, log)));
    // Nothing for the group or others; the owner reads and writes (and enters the folder).
    const QFileInfo file(settingsFilePath());
    QCOMPARE(file.permissions() & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QFileInfo dir(file.absolutePath());
    QCOMPARE(dir.permissions() & 0x7077,
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void TestFirstStart::unreadableStoreIsMovedAside_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("not JSON") << QByteArray("{ not json");
    // Deep enough to exhaust the stack of a recursive reader.
    QTest::newRow("objects 60,000 deep")
        << QByteArray(R"({"a":)").repeated(60000) + "1" + QByteArray("}").repeated(60000);
    QTest::newRow("a key 65 deep") << R"({"alias":"x","deep":)" + QByteArray("[").repeated(64) +
                                          QByteArray("]").repeated(64) + "}";
}

void TestFirstStart::unreadableStoreIsMovedAside() {
    QFETCH(QByteArray, content);
    test::TemporaryHome home;
    const QString path = settingsFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();

    test::LogCapture capture(LogLevel::info);
    LocaleLog log;
    auto service = test::runTask(initPersistence(hooksFor(nullptr, log)));
    QCOMPARE(service->readAlias(), QStringLiteral("host-1"));  // a fresh first start
    const QStringList aside =
        QDir(QFileInfo(path).absolutePath())
            .entryList({QStringLiteral("settings.json.unreadable-*")}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    QFile kept(QFileInfo(path).absolutePath() + QLatin1Char('/') + aside[0]);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), content);
    QVERIFY(capture.contains(
        QStringLiteral("[WARNING] [Init] The settings file could not be read and was moved to ")));
    QVERIFY(capture.contains(aside[0]));
    QVERIFY(fileKeys(path).contains(keys::fingerprint));
}

void TestFirstStart::storeNestedToTheLimitIsRead() {
    test::TemporaryHome home;
    const QString path = settingsFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The object and 63 arrays: 64 levels.
    f.write(R"({"alias":"Den","deep":)" + QByteArray("[").repeated(63) +
            QByteArray("]").repeated(63) + "}");
    f.close();

    LocaleLog log;
    auto service = test::runTask(initPersistence(hooksFor(nullptr, log)));
    QCOMPARE(service->readAlias(), QStringLiteral("Den"));
    QVERIFY(QDir(QFileInfo(path).absolutePath())
                .entryList({QStringLiteral("settings.json.unreadable-*")}, QDir::Files)
                .isEmpty());
    QVERIFY(fileKeys(path).contains(QStringLiteral("deep")));
}

QTEST_GUILESS_MAIN(TestFirstStart)
#include "tst_first_start.moc"
