#include <QTest>

#include "app/session/gallery_commands.h"

using namespace vf;

namespace {
GalleryCommand parse(const QString& text) {
    return galleryCommandFromJson(Json::parse(text.toStdString()));
}
}  // namespace

class TestGalleryCommands : public QObject {
    Q_OBJECT
  private slots:
    void validation_data();
    void validation();
    void foreground_data();
    void foreground();
};

void TestGalleryCommands::validation_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("valid");
    QTest::newRow("next null") << R"({"action":"next","value":null})" << true;
    QTest::newRow("previous any value") << R"({"action":"previous","value":[1]})" << true;
    QTest::newRow("jump integer") << R"({"action":"jump","value":3})" << true;
    QTest::newRow("jump decimal") << R"({"action":"jump","value":2.9})" << true;
    QTest::newRow("jump with itemIndex") << R"({"action":"jump","value":3,"itemIndex":7})" << true;
    QTest::newRow("jump null itemIndex")
        << R"({"action":"jump","value":3,"itemIndex":null})" << true;
    QTest::newRow("jump itemIndex 1.5")
        << R"({"action":"jump","value":3,"itemIndex":1.5})" << false;
    QTest::newRow("jump itemIndex 7.0")
        << R"({"action":"jump","value":3,"itemIndex":7.0})" << false;
    QTest::newRow("jump text") << R"({"action":"jump","value":"3"})" << false;
    QTest::newRow("jump no value") << R"({"action":"jump","itemIndex":2})" << false;
    QTest::newRow("toggleControls") << R"({"action":"toggleControls"})" << true;
    QTest::newRow("toggleControls null") << R"({"action":"toggleControls","value":null})" << true;
    QTest::newRow("toggleControls false")
        << R"({"action":"toggleControls","value":false})" << false;
    QTest::newRow("interval 3") << R"({"action":"interval","value":3})" << true;
    QTest::newRow("interval 60.0") << R"({"action":"interval","value":60.0})" << true;
    QTest::newRow("interval 2.5") << R"({"action":"interval","value":2.5})" << false;
    QTest::newRow("interval 61") << R"({"action":"interval","value":61})" << false;
    QTest::newRow("interval 2") << R"({"action":"interval","value":2})" << false;
    QTest::newRow("interval absent") << R"({"action":"interval"})" << false;
    QTest::newRow("transition fade") << R"({"action":"transition","value":"fade"})" << true;
    QTest::newRow("transition Fade") << R"({"action":"transition","value":"Fade"})" << false;
    QTest::newRow("transition index") << R"({"action":"transition","value":1})" << false;
    QTest::newRow("playing true") << R"({"action":"playing","value":true})" << true;
    QTest::newRow("playing yes") << R"({"action":"playing","value":"yes"})" << false;
    QTest::newRow("playing null") << R"({"action":"playing","value":null})" << false;
    QTest::newRow("loop 1") << R"({"action":"loop","value":1})" << false;
    QTest::newRow("fullscreen false") << R"({"action":"fullscreen","value":false})" << true;
    QTest::newRow("fullscreen absent") << R"({"action":"fullscreen"})" << false;
    QTest::newRow("shuffle true") << R"({"action":"shuffle","value":true})" << true;
    QTest::newRow("shuffle null") << R"({"action":"shuffle","value":null})" << false;
    QTest::newRow("unknown action") << R"({"action":"rewind","value":null})" << false;
    QTest::newRow("missing action") << R"({"value":true})" << false;
    QTest::newRow("action not a text") << R"({"action":1,"value":true})" << false;
    QTest::newRow("not an object") << R"(["next"])" << false;
}

void TestGalleryCommands::validation() {
    QFETCH(QString, command);
    QFETCH(bool, valid);
    QCOMPARE(isValidGalleryCommand(parse(command)), valid);
}

void TestGalleryCommands::foreground_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("playing");
    QTest::addColumn<bool>("fullscreen");
    QTest::addColumn<bool>("needed");
    QTest::newRow("next") << R"({"action":"next","value":null})" << true << true << true;
    QTest::newRow("previous") << R"({"action":"previous","value":null})" << false << false << true;
    QTest::newRow("jump") << R"({"action":"jump","value":2})" << false << false << true;
    QTest::newRow("toggleControls")
        << R"({"action":"toggleControls","value":null})" << true << false << true;
    QTest::newRow("fullscreen on while off")
        << R"({"action":"fullscreen","value":true})" << false << false << true;
    QTest::newRow("fullscreen on while on")
        << R"({"action":"fullscreen","value":true})" << false << true << false;
    QTest::newRow("fullscreen off while on")
        << R"({"action":"fullscreen","value":false})" << false << true << true;
    QTest::newRow("play while stopped")
        << R"({"action":"playing","value":true})" << false << false << true;
    QTest::newRow("play while playing")
        << R"({"action":"playing","value":true})" << true << false << false;
    QTest::newRow("pause") << R"({"action":"playing","value":false})" << true << false << false;
    QTest::newRow("interval") << R"({"action":"interval","value":9})" << false << false << false;
    QTest::newRow("shuffle") << R"({"action":"shuffle","value":true})" << false << false << false;
    QTest::newRow("loop") << R"({"action":"loop","value":true})" << false << false << false;
    QTest::newRow("transition") << R"({"action":"transition","value":"zoom"})" << false << false
                                << false;
}

void TestGalleryCommands::foreground() {
    QFETCH(QString, command);
    QFETCH(bool, playing);
    QFETCH(bool, fullscreen);
    QFETCH(bool, needed);
    GalleryDisplayState state;
    state.playing = playing;
    state.fullscreen = fullscreen;
    QCOMPARE(commandNeedsForeground(parse(command), state), needed);
}

QTEST_GUILESS_MAIN(TestGalleryCommands)
#include "tst_commands.moc"
