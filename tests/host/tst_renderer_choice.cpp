// How Qt Quick draws is decided from what the platform reports: the
// environment, the platform plugin's name and the OpenGL renderer's name.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include "host/renderer_choice.h"

using namespace vf::host;

Q_DECLARE_METATYPE(RendererChoice)

namespace {

QProcessEnvironment environmentWith(const QStringList& assignments) {
    QProcessEnvironment environment;
    for (const QString& assignment : assignments) {
        const qsizetype equals = assignment.indexOf(QLatin1Char('='));
        environment.insert(assignment.left(equals), assignment.mid(equals + 1));
    }
    return environment;
}

const RendererChoice kQtDefault{false};
const RendererChoice kSoftware{true};

const QString kLlvmpipe = QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)");
const QString kIntel = QStringLiteral("Mesa Intel(R) UHD Graphics 620 (KBL GT2)");

}  // namespace

class TestRendererChoice : public QObject {
    Q_OBJECT
  private slots:
    void choice_data();
    void choice();
    void glRendererIsAskedOnlyWhenItDecides_data();
    void glRendererIsAskedOnlyWhenItDecides();
    void keptAnswer_data();
    void keptAnswer();
    void keptAnswerIsNotAskedAgain_data();
    void keptAnswerIsNotAskedAgain();
};

void TestRendererChoice::choice_data() {
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("glRenderer");
    QTest::addColumn<RendererChoice>("expected");

    QTest::newRow("a GPU keeps Qt's defaults")
        << QStringList() << QStringLiteral("xcb") << kIntel << kQtDefault;
    QTest::newRow("a GPU under Wayland")
        << QStringList() << QStringLiteral("wayland")
        << QStringLiteral("AMD Radeon RX 6600 (radeonsi)") << kQtDefault;
    QTest::newRow("llvmpipe") << QStringList() << QStringLiteral("xcb") << kLlvmpipe << kSoftware;
    QTest::newRow("softpipe") << QStringList() << QStringLiteral("wayland")
                              << QStringLiteral("softpipe") << kSoftware;
    QTest::newRow("the classic software rasterizer")
        << QStringList() << QStringLiteral("xcb") << QStringLiteral("Software Rasterizer")
        << kSoftware;
    QTest::newRow("the renderer's case does not matter")
        << QStringList() << QStringLiteral("xcb") << QStringLiteral("LLVMPIPE") << kSoftware;
    QTest::newRow("no OpenGL context could be made")
        << QStringList() << QStringLiteral("xcb") << QString() << kSoftware;
    QTest::newRow("offscreen") << QStringList() << QStringLiteral("offscreen") << QString()
                               << kSoftware;
    QTest::newRow("minimal") << QStringList() << QStringLiteral("minimal") << QString()
                             << kSoftware;
    QTest::newRow("vnc") << QStringList() << QStringLiteral("vnc") << QString() << kSoftware;
    QTest::newRow("the user's backend wins over no GPU")
        << QStringList{QStringLiteral("QT_QUICK_BACKEND=rhi")} << QStringLiteral("xcb") << kLlvmpipe
        << kQtDefault;
    QTest::newRow("the user's graphics API wins over offscreen")
        << QStringList{QStringLiteral("QSG_RHI_BACKEND=opengl")} << QStringLiteral("offscreen")
        << QString() << kQtDefault;
    QTest::newRow("the legacy backend variable counts too")
        << QStringList{QStringLiteral("QMLSCENE_DEVICE=rhi")} << QStringLiteral("xcb") << kLlvmpipe
        << kQtDefault;
    QTest::newRow("a render loop of the user's keeps the software renderer")
        << QStringList{QStringLiteral("QSG_RENDER_LOOP=basic")} << QStringLiteral("xcb")
        << kLlvmpipe << kSoftware;
    QTest::newRow("the user's render loop on a GPU")
        << QStringList{QStringLiteral("QSG_RENDER_LOOP=basic")} << QStringLiteral("xcb") << kIntel
        << kQtDefault;
    QTest::newRow("the user's software backend on a GPU is Qt's to apply")
        << QStringList{QStringLiteral("QT_QUICK_BACKEND=software")} << QStringLiteral("xcb")
        << kIntel << kQtDefault;
    QTest::newRow("the user's software backend and render loop")
        << QStringList{QStringLiteral("QT_QUICK_BACKEND=software"),
                       QStringLiteral("QSG_RENDER_LOOP=basic")}
        << QStringLiteral("offscreen") << QString() << kQtDefault;
    QTest::newRow("an empty variable is not a choice")
        << QStringList{QStringLiteral("QT_QUICK_BACKEND="), QStringLiteral("QSG_RENDER_LOOP=")}
        << QStringLiteral("xcb") << kLlvmpipe << kSoftware;
}

void TestRendererChoice::choice() {
    QFETCH(QStringList, environment);
    QFETCH(QString, platform);
    QFETCH(QString, glRenderer);
    QFETCH(RendererChoice, expected);
    const RendererChoice actual =
        chooseRenderer(environmentWith(environment), platform, glRenderer);
    QCOMPARE(actual.software, expected.software);
}

void TestRendererChoice::glRendererIsAskedOnlyWhenItDecides_data() {
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<bool>("needed");

    QTest::newRow("a display of its own") << QStringList() << QStringLiteral("xcb") << true;
    QTest::newRow("wayland") << QStringList() << QStringLiteral("wayland") << true;
    QTest::newRow("offscreen has no GPU") << QStringList() << QStringLiteral("offscreen") << false;
    QTest::newRow("the user chose the backend")
        << QStringList{QStringLiteral("QT_QUICK_BACKEND=software")} << QStringLiteral("xcb")
        << false;
    QTest::newRow("the user chose the graphics API")
        << QStringList{QStringLiteral("QSG_RHI_BACKEND=vulkan")} << QStringLiteral("xcb") << false;
    QTest::newRow("a render loop alone still needs the renderer")
        << QStringList{QStringLiteral("QSG_RENDER_LOOP=threaded")} << QStringLiteral("xcb") << true;
}

void TestRendererChoice::glRendererIsAskedOnlyWhenItDecides() {
    QFETCH(QStringList, environment);
    QFETCH(QString, platform);
    QFETCH(bool, needed);
    QCOMPARE(needsGlRenderer(environmentWith(environment), platform), needed);
}

// An answer is kept for the circumstances it was asked in: a start with
// another display, session, driver variable or machine fact asks again, and
// so does one that finds a damaged entry.
void TestRendererChoice::keptAnswer_data() {
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QStringList>("facts");
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QString>("glRenderer");

    const QStringList x11{QStringLiteral("DISPLAY=:0"), QStringLiteral("XDG_SESSION_TYPE=x11")};
    const QStringList gpu{QStringLiteral("devices=dri/card0:rw,dri/renderD128:rw"),
                          QStringLiteral("boot=1")};
    const QByteArray entry =
        rendererCacheEntry(rendererCacheKey(environmentWith(x11), gpu), kIntel);
    QTest::newRow("the same circumstances") << x11 << gpu << entry << true << kIntel;
    QTest::newRow("another variable changes nothing")
        << (x11 + QStringList{QStringLiteral("LANG=de_DE.UTF-8")}) << gpu << entry << true
        << kIntel;
    QTest::newRow("another display")
        << QStringList{QStringLiteral("DISPLAY=:1"), QStringLiteral("XDG_SESSION_TYPE=x11")} << gpu
        << entry << false << QString();
    QTest::newRow("a wayland session") << QStringList{QStringLiteral("WAYLAND_DISPLAY=wayland-0"),
                                                      QStringLiteral("XDG_SESSION_TYPE=wayland")}
                                       << gpu << entry << false << QString();
    QTest::newRow("OpenGL forced onto the CPU")
        << (x11 + QStringList{QStringLiteral("LIBGL_ALWAYS_SOFTWARE=1")}) << gpu << entry << false
        << QString();
    QTest::newRow("a device node no longer usable")
        << x11
        << QStringList{QStringLiteral("devices=dri/card0:rw,dri/renderD128:-"),
                       QStringLiteral("boot=1")}
        << entry << false << QString();
    QTest::newRow("the machine restarted")
        << x11
        << QStringList{QStringLiteral("devices=dri/card0:rw,dri/renderD128:rw"),
                       QStringLiteral("boot=2")}
        << entry << false << QString();
    QTest::newRow("no context was made: kept as such")
        << x11 << QStringList()
        << rendererCacheEntry(rendererCacheKey(environmentWith(x11), {}), QString()) << true
        << QString();
    QTest::newRow("damaged") << x11 << gpu << entry.left(entry.size() / 2) << false << QString();
    QTest::newRow("a name that is no text")
        << x11 << gpu
        << QByteArray(R"({"key":")" + rendererCacheKey(environmentWith(x11), gpu).toUtf8() +
                      R"(","glRenderer":5})")
        << false << QString();
}

void TestRendererChoice::keptAnswer() {
    QFETCH(QStringList, environment);
    QFETCH(QStringList, facts);
    QFETCH(QByteArray, entry);
    QFETCH(bool, kept);
    QFETCH(QString, glRenderer);
    const std::optional<QString> answer =
        cachedGlRenderer(entry, rendererCacheKey(environmentWith(environment), facts));
    QCOMPARE(answer.has_value(), kept);
    if (kept) {
        QCOMPARE(*answer, glRenderer);
    }
}

// With an answer kept for these circumstances the probe starts no child and
// gives that answer; without one it asks a child, and a child that failed
// (here: on a display that does not exist) answers nothing and leaves
// nothing kept, so that the next start asks again.
void TestRendererChoice::keptAnswerIsNotAskedAgain_data() {
    QTest::addColumn<bool>("entryKept");
    QTest::newRow("an answer kept") << true;
    QTest::newRow("none kept") << false;
}

void TestRendererChoice::keptAnswerIsNotAskedAgain() {
    QFETCH(bool, entryKept);
    QTemporaryDir cache;
    QVERIFY(cache.isValid());
    const QList<QByteArray> names{"XDG_CACHE_HOME",   "QT_QPA_PLATFORM", "DISPLAY",
                                  "QT_QUICK_BACKEND", "QMLSCENE_DEVICE", "QSG_RHI_BACKEND"};
    QList<std::optional<QByteArray>> saved;
    for (const QByteArray& name : names) {
        saved << (qEnvironmentVariableIsSet(name.constData())
                      ? std::optional<QByteArray>(qgetenv(name.constData()))
                      : std::nullopt);
    }
    const auto restore = qScopeGuard([&] {
        for (qsizetype i = 0; i < names.size(); ++i) {
            saved[i] ? qputenv(names[i].constData(), *saved[i]) : qunsetenv(names[i].constData());
        }
    });
    qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("DISPLAY", ":987");
    for (const char* name : {"QT_QUICK_BACKEND", "QMLSCENE_DEVICE", "QSG_RHI_BACKEND"}) {
        qunsetenv(name);
    }
    char name[] = "tst_renderer_choice";
    char* argv[] = {name, nullptr};
    const QString key =
        rendererCacheKey(QProcessEnvironment::systemEnvironment(), rendererCacheFacts(1, argv));
    if (entryKept) {
        QVERIFY(QDir().mkpath(QFileInfo(rendererCachePath()).absolutePath()));
        QFile file(rendererCachePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(rendererCacheEntry(key, kIntel));
        file.close();
    }
    {
        GlRendererProbe probe(1, argv);
        QCOMPARE(probe.result(), entryKept ? kIntel : QString());
    }
    QFile file(rendererCachePath());
    QCOMPARE(file.exists(), entryKept);
    if (entryKept) {
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(cachedGlRenderer(file.readAll(), key), std::optional<QString>(kIntel));
    }
}

QTEST_GUILESS_MAIN(TestRendererChoice)
#include "tst_renderer_choice.moc"
