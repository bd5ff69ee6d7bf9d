// Every piece of the screenshot gallery built and shown on the offscreen
// platform: a piece whose QML prints a warning while it is built or shown
// (a binding loop, a TypeError, an undefined property, a value QML cannot
// assign) fails here, so the screens stay clean of them.
#include <QCoreApplication>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

namespace {

struct Piece {
    QString name;
    QStringList arguments;
};

struct Outcome {
    bool finished = false;
    int exitCode = -1;
    QString output;
};

QList<Piece> galleryPieces() {
    QList<Piece> rows;
    const QStringList pieces{
        // Dialogs and snack bars.
        QStringLiteral("message"), QStringLiteral("confirm"), QStringLiteral("text-input"),
        QStringLiteral("error-bar"), QStringLiteral("info-bar-action"),
        QStringLiteral("components"),
        // Devices and pairing.
        QStringLiteral("devices-empty"), QStringLiteral("devices-three"),
        QStringLiteral("devices-drag"), QStringLiteral("rename"), QStringLiteral("delete"),
        QStringLiteral("add-device"), QStringLiteral("address-failed"), QStringLiteral("pair-page"),
        QStringLiteral("pair-page-compact"), QStringLiteral("pair-page-long-name"),
        QStringLiteral("edit-device"), QStringLiteral("edit-device-editing"),
        // Settings.
        QStringLiteral("settings-port"), QStringLiteral("settings-port-invalid"),
        QStringLiteral("settings-language"), QStringLiteral("settings-accent"),
        QStringLiteral("settings-accent-custom"), QStringLiteral("settings-quick-options"),
        QStringLiteral("settings-log"), QStringLiteral("settings-info"),
        QStringLiteral("settings-reset"), QStringLiteral("settings-licenses"),
        // The selection panel and its preview.
        QStringLiteral("selection-empty"), QStringLiteral("selection-strip"),
        // A strip with photos that cannot be shown: their mark, and no
        // warning of a thumbnail that failed to decode.
        QStringLiteral("selection-strip-unreadable"), QStringLiteral("selection-list"),
        QStringLiteral("selection-grid"), QStringLiteral("preview-zoomed"),
        QStringLiteral("preview-menu"), QStringLiteral("preview-info"),
        QStringLiteral("add-photos"),
        // Shows on this screen and from another device.
        QStringLiteral("show-preparing"), QStringLiteral("show-manifest-error"),
        QStringLiteral("show-incoming-slide"), QStringLiteral("show-incoming-corrupt"),
        QStringLiteral("show-local-preparing"), QStringLiteral("show-local-failed"),
        QStringLiteral("show-playing"), QStringLiteral("show-hidden"), QStringLiteral("show-strip"),
        QStringLiteral("show-interval"), QStringLiteral("show-transition"),
        QStringLiteral("show-end"), QStringLiteral("show-corrupt"),
        // The remote control.
        QStringLiteral("remote-preparing"), QStringLiteral("remote-failed"),
        QStringLiteral("remote-ready-narrow"), QStringLiteral("remote-ready"),
        QStringLiteral("remote-disabled"), QStringLiteral("remote-reconnecting"),
        QStringLiteral("remote-end-question"), QStringLiteral("remote-corrupt")};
    for (const QString& piece : pieces) {
        rows.append({piece, QStringList{QStringLiteral("--piece"), piece}});
    }
    // The dark theme, right to left, and the smallest window.
    rows.append({QStringLiteral("remote-ready dark 400x500"),
                 QStringList{QStringLiteral("--piece"), QStringLiteral("remote-ready"),
                             QStringLiteral("--dark"), QStringLiteral("--size"),
                             QStringLiteral("400x500")}});
    rows.append({QStringLiteral("pair-page arabic 400x500"),
                 QStringList{QStringLiteral("--piece"), QStringLiteral("pair-page"),
                             QStringLiteral("--locale"), QStringLiteral("ar"),
                             QStringLiteral("--size"), QStringLiteral("400x500")}});
    rows.append({QStringLiteral("show-playing dark"),
                 QStringList{QStringLiteral("--piece"), QStringLiteral("show-playing"),
                             QStringLiteral("--dark")}});
    return rows;
}

}  // namespace

class TestPieces : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void showsWithoutQmlWarnings_data();
    void showsWithoutQmlWarnings();

  private:
    QTemporaryDir out_;
    QHash<QString, Outcome> outcomes_;
};

// The pieces run a few at a time; each row then reads its outcome.
void TestPieces::initTestCase() {
    QVERIFY(out_.isValid());
    const QString gallery =
        QCoreApplication::applicationDirPath() + QStringLiteral("/vf_screens_gallery");
    const QList<Piece> pieces = galleryPieces();
    constexpr qsizetype kAtOnce = 4;
    for (qsizetype first = 0; first < pieces.size(); first += kAtOnce) {
        std::vector<std::unique_ptr<QProcess>> running;
        for (qsizetype i = first; i < std::min(first + kAtOnce, pieces.size()); ++i) {
            auto process = std::make_unique<QProcess>();
            process->setProcessChannelMode(QProcess::MergedChannels);
            process->start(gallery, QStringList(pieces.at(i).arguments)
                                        << QStringLiteral("--out")
                                        << out_.filePath(QStringLiteral("%1.png").arg(i)));
            running.push_back(std::move(process));
        }
        for (qsizetype i = first; i < first + qsizetype(running.size()); ++i) {
            QProcess& process = *running.at(std::size_t(i - first));
            Outcome outcome;
            outcome.finished =
                process.waitForFinished(90000) && process.exitStatus() == QProcess::NormalExit;
            outcome.exitCode = process.exitCode();
            outcome.output = QString::fromUtf8(process.readAll());
            outcomes_.insert(pieces.at(i).name, outcome);
        }
    }
}

void TestPieces::showsWithoutQmlWarnings_data() {
    QTest::addColumn<QString>("piece");
    for (const Piece& piece : galleryPieces()) {
        QTest::newRow(qPrintable(piece.name)) << piece.name;
    }
}

void TestPieces::showsWithoutQmlWarnings() {
    QFETCH(QString, piece);
    const Outcome outcome = outcomes_.value(piece);
    QVERIFY2(outcome.finished, qPrintable(outcome.output));
    // 3: the piece printed a QML warning; 2: it could not be built.
    QVERIFY2(outcome.exitCode == 0,
             qPrintable(QStringLiteral("exit %1\n").arg(outcome.exitCode) + outcome.output));
}

QTEST_MAIN(TestPieces)
#include "tst_pieces.moc"
