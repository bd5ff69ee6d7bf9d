// The host's own arguments: --help and --version end the program before
// anything starts, every other argument goes to the application.

#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include "host/command_line.h"

using namespace vf::host;

// Makes the enum known to Qt's meta-type system, which the data table uses to store and fetch its
// cells. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(CommandLineRequest)

class TestCommandLine : public QObject {
    Q_OBJECT
  private slots:
    void request_data();
    void request();
    void helpNamesEveryArgumentOfTheReadme();
    void versionIsTheProductVersion();
};

void TestCommandLine::request_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<CommandLineRequest>("expected");

    QTest::newRow("no arguments") << QStringList() << CommandLineRequest::run;
    QTest::newRow("the application's arguments")
        << QStringList{QStringLiteral("-v"), QStringLiteral("/startup")} << CommandLineRequest::run;
    // Neither the short form nor the bare word asks for help; both are passed on like any unknown
    // argument.
    QTest::newRow("unknown arguments are the application's to ignore")
        << QStringList{QStringLiteral("--frobnicate"), QStringLiteral("-h"), QStringLiteral("help")}
        << CommandLineRequest::run;
    QTest::newRow("help among others")
        << QStringList{QStringLiteral("-v"), QStringLiteral("--help")} << CommandLineRequest::help;
    QTest::newRow("version") << QStringList{QStringLiteral("--version")}
                             << CommandLineRequest::version;
    // The order on the command line decides, not a fixed priority between the two.
    QTest::newRow("the first of the two wins")
        << QStringList{QStringLiteral("--version"), QStringLiteral("--help")}
        << CommandLineRequest::version;
    // Three near misses, by case, by an attached value and by an extra letter, and all of them run
    // the application.
    QTest::newRow("matched whole and in case")
        << QStringList{QStringLiteral("--HELP"), QStringLiteral("--help=yes"),
                       QStringLiteral("--versions")}
        << CommandLineRequest::run;
}

void TestCommandLine::request() {
    QFETCH(QStringList, arguments);
    QFETCH(CommandLineRequest, expected);
    QCOMPARE(commandLineRequest(arguments), expected);
}

// Collects the names from the README table and from the help text and compares the two lists, so a
// name missing on either side fails.
void TestCommandLine::helpNamesEveryArgumentOfTheReadme() {
    // The README's table of arguments: rows "| `-v`, `--verbose` | effect |".
    QFile readme(qEnvironmentVariable("VF_SOURCE_DIR") + QStringLiteral("/README.md"));
    // VF_SOURCE_DIR must name the source tree; when it is unset the path shrinks to "/README.md".
    QVERIFY(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    const qsizetype table = text.indexOf(QStringLiteral("| argument | effect |"));
    QVERIFY(table >= 0);
    QStringList documented;
    static const QRegularExpression row(QStringLiteral("^\\|([^|]*)\\|"));
    static const QRegularExpression quoted(QStringLiteral("`([^`]+)`"));
    // Skips the heading and the separator row, then stops at the first line that is not a table
    // row, so later tables are not read.
    for (const QString& line : text.mid(table).split(QLatin1Char('\n')).mid(2)) {
        const QRegularExpressionMatch cell = row.match(line);
        if (!cell.hasMatch()) {
            break;
        }
        for (const QRegularExpressionMatch& name : quoted.globalMatch(cell.captured(1))) {
            documented << name.captured(1);
        }
    }
    // Guards against a parse that found nothing, since two empty lists would compare equal.
    QVERIFY(documented.contains(QStringLiteral("--verbose")));
    QVERIFY(documented.contains(QStringLiteral("--help")));
    QVERIFY(documented.contains(QStringLiteral("--version")));

    const QString help = helpText(QStringLiteral("vistafold"));
    QVERIFY(help.startsWith(QStringLiteral("Usage: vistafold ")));
    // An option line is indented, with names joined by ", " and at least two spaces before the
    // effect: "  -v, --verbose  text" captures "-v, --verbose". The usage line has no indent and
    // does not match.
    static const QRegularExpression option(QStringLiteral("^\\s+(\\S+(, \\S+)*)\\s{2,}\\S"));
    QStringList listed;
    for (const QString& line : help.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = option.match(line);
        if (match.hasMatch()) {
            listed << match.captured(1).split(QStringLiteral(", "));
        }
    }
    // The order may differ between the two texts, but duplicates stay, so a name listed twice on
    // one side still fails.
    std::sort(documented.begin(), documented.end());
    std::sort(listed.begin(), listed.end());
    QCOMPARE(listed, documented);
}

void TestCommandLine::versionIsTheProductVersion() {
    // The text carries its own line end. This literal has to change together with the product
    // version.
    QCOMPARE(versionText(), QStringLiteral("Vistafold 1.0.2+7\n"));
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
