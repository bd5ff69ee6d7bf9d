/*
 * Checks the fixed names and indexes of device types, what is reported about the running machine,
 * the default alias and the splitting of a version text. The functions are called directly and the
 * tests share no state, but thisPlatform holds only on Linux.
 */
#include <QTest>

#include "app/base/device_info.h"
#include "app/base/package_info.h"

using namespace vf;

class TestDeviceInfo : public QObject {
    Q_OBJECT
  private slots:
    void decodeNames_data();
    void decodeNames();
    void textForm();
    void thisPlatform();
    void defaultAlias_data();
    void defaultAlias();
    void packageInfoSplitsVersion();
};

void TestDeviceInfo::decodeNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("index");
    QTest::newRow("android") << QStringLiteral("android") << 0;
    QTest::newRow("linux") << QStringLiteral("linux") << 4;
    QTest::newRow("thisDevice") << QStringLiteral("thisDevice") << 6;
    // Names must match exactly: a capital letter, an empty text or a leading space all fall to
    // index 5 instead of raising an error.
    QTest::newRow("capital W") << QStringLiteral("Windows") << 5;
    QTest::newRow("empty") << QString() << 5;
    QTest::newRow("padded") << QStringLiteral(" mac") << 5;
}

void TestDeviceInfo::decodeNames() {
    QFETCH(QString, name);
    QFETCH(int, index);
    QCOMPARE(deviceTypeIndex(deviceTypeFromName(name)), index);
}

void TestDeviceInfo::textForm() {
    QCOMPARE(deviceTypeToString(DeviceType::ThisDevice), QStringLiteral("DeviceType.thisDevice"));
    // Goes through all indexes below the count, so a type whose name cannot be read back fails
    // here. The name without its prefix is what gets decoded, not the longer text checked above.
    for (int i = 0; i < kDeviceTypeCount; ++i) {
        const auto t = static_cast<DeviceType>(i);
        QCOMPARE(deviceTypeFromName(deviceTypeName(t)), t);
    }
}

void TestDeviceInfo::thisPlatform() {
    QVERIFY(isDesktopPlatform());
    QVERIFY(isCurrentPlatformIn({Platform::Linux}));
    // The list means any of these; naming two other platforms must still give false.
    QVERIFY(!isCurrentPlatformIn({Platform::Android, Platform::IOS}));
    const DeviceInfo info = loadDeviceRawInfo();
    QCOMPARE(info.deviceType, DeviceType::Linux);
    QCOMPARE(info.deviceModel, QStringLiteral("Linux"));
}

void TestDeviceInfo::defaultAlias_data() {
    QTest::addColumn<QString>("hostName");
    QTest::addColumn<QString>("alias");
    QTest::newRow("named") << QStringLiteral("kitchen-pc") << QStringLiteral("kitchen-pc");
    QTest::newRow("empty") << QString() << QStringLiteral("My Device");
}

void TestDeviceInfo::defaultAlias() {
    QFETCH(QString, hostName);
    QFETCH(QString, alias);
    // The host name comes in through a function, so the result does not depend on the machine; an
    // empty name gives the fixed alias.
    QCOMPARE(defaultDeviceAlias([&] { return hostName; }), alias);
}

void TestDeviceInfo::packageInfoSplitsVersion() {
    // The text is split at the plus sign: 1.0.2 before it, build 7 after it.
    const PackageInfo p = packageInfoFrom(QStringLiteral("Vistafold"), QStringLiteral("Vistafold"),
                                          QStringLiteral("1.0.2+7"));
    QCOMPARE(p.version, QStringLiteral("1.0.2"));
    QCOMPARE(p.buildNumber, QStringLiteral("7"));
    // Without a plus sign there is no build number, and the field stays empty.
    QCOMPARE(packageInfoFrom({}, {}, QStringLiteral("2.0")).buildNumber, QString());
}

QTEST_GUILESS_MAIN(TestDeviceInfo)
#include "tst_device_info.moc"
