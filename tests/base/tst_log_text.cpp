#include <QTest>

#include "app/base/log_text.h"

using namespace vf;

namespace {

// True when the text holds no character a log line must not carry.
bool harmless(const QString& text) {
    for (const char32_t c : text.toUcs4()) {
        if (QChar::category(c) == QChar::Other_Control ||
            QChar::category(c) == QChar::Other_Format ||
            QChar::category(c) == QChar::Separator_Line ||
            QChar::category(c) == QChar::Separator_Paragraph) {
            return false;
        }
    }
    return true;
}

QString repeated(const QString& piece, int times) {
    QString out;
    for (int i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

}  // namespace

class TestLogText : public QObject {
    Q_OBJECT
  private slots:
    void forgedInputs_data();
    void forgedInputs();
    void cutNeverSplitsASurrogatePair();
};

void TestLogText::forgedInputs_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    const QString ellipsis(QChar(0x2026));
    QTest::newRow("plain text unchanged")
        << QStringLiteral("Living room TV") << QStringLiteral("Living room TV");
    QTest::newRow("accents and emoji unchanged") << QStringLiteral("Salle à manger \U0001F4FA")
                                                 << QStringLiteral("Salle à manger \U0001F4FA");
    QTest::newRow("CR LF forged line")
        << QStringLiteral("evil\r\n2026-01-01 00:00:00.000 [WARNING] [Server] INJECTED")
        << QStringLiteral("evil  2026-01-01 00:00:00.000 [WARNING] [Server] INJECTED");
    QTest::newRow("lone LF and CR") << QStringLiteral("a\nb\rc") << QStringLiteral("a b c");
    QTest::newRow("tab") << QStringLiteral("a\tb") << QStringLiteral("a b");
    QTest::newRow("NUL") << QString::fromUtf16(u"ab\u0000cd", 5) << QStringLiteral("ab cd");
    QTest::newRow("ESC clear screen")
        << QStringLiteral("x\x1b[2J\x1b[Hy") << QStringLiteral("x [2J [Hy");
    QTest::newRow("DEL") << QStringLiteral(
                                "a\x7f"
                                "b")
                         << QStringLiteral("a b");
    QTest::newRow("C1 CSI and NEL")
        << QString::fromUtf16(u"a\u009b2Jb\u0085c") << QStringLiteral("a 2Jb c");
    QTest::newRow("C1 bounds") << QString::fromUtf16(u"\u0080\u009f\u00a0")
                               << QString::fromUtf16(u"  \u00a0");
    QTest::newRow("right-to-left override")
        << QString::fromUtf16(u"photo\u202Egpj.exe") << QStringLiteral("photo gpj.exe");
    QTest::newRow("every bidirectional override and isolate")
        << QString::fromUtf16(u"\u202A\u202B\u202C\u202D\u202E\u2066\u2067\u2068\u2069|")
        << QStringLiteral("         |");
    QTest::newRow("neighbours of the bidi ranges kept")
        << QString::fromUtf16(u"\u202F\u2065") << QString::fromUtf16(u"\u202F\u2065");
    QTest::newRow("zero-width, byte-order mark, line and paragraph separators")
        << QString::fromUtf16(u"a\u200Bb\u200Dc\uFEFFd\u2028e\u2029f\u206A")
        << QStringLiteral("a b c d e f ");
    QTest::newRow("multicast port field")
        << QStringLiteral("12345\r\n2026-01-01 [INFO] [Multicast] x")
        << QStringLiteral("12345  2026-01-01 [INFO] [Multicast] x");
    QTest::newRow("exactly 200 kept")
        << repeated(QStringLiteral("a"), 200) << repeated(QStringLiteral("a"), 200);
    QTest::newRow("201 cut") << repeated(QStringLiteral("a"), 201)
                             << repeated(QStringLiteral("a"), 200) + ellipsis;
    QTest::newRow("60 KB text with line breaks")
        << repeated(QStringLiteral("line\r\n"), 10000)
        << repeated(QStringLiteral("line  "), 33) + QStringLiteral("li") + ellipsis;
    QTest::newRow("empty") << QString() << QString();
}

void TestLogText::forgedInputs() {
    QFETCH(QString, input);
    QFETCH(QString, expected);
    const QString logged = sanitizeLogText(input);
    QCOMPARE(logged, expected);
    QVERIFY(harmless(logged));
}

void TestLogText::cutNeverSplitsASurrogatePair() {
    const QString emoji = QStringLiteral("\U0001F600");  // two UTF-16 units
    const QString ellipsis(QChar(0x2026));
    // The pair straddles unit 200: 199 letters, then pairs.
    const QString straddling = repeated(QStringLiteral("a"), 199) + repeated(emoji, 5);
    QCOMPARE(sanitizeLogText(straddling), repeated(QStringLiteral("a"), 199) + emoji + ellipsis);
    // Only pairs: 200 code points are 400 units, all kept whole.
    const QString logged = sanitizeLogText(repeated(emoji, 300));
    QCOMPARE(logged, repeated(emoji, 200) + ellipsis);
    for (qsizetype i = 0; i + 1 < logged.size(); ++i) {
        QVERIFY(!logged.at(i).isHighSurrogate() || logged.at(i + 1).isLowSurrogate());
    }
    // A lone surrogate is kept as one character; it cannot pair with the ellipsis.
    const QString lone = repeated(QStringLiteral("a"), 200) + QChar(0xD83D);
    QCOMPARE(sanitizeLogText(lone), repeated(QStringLiteral("a"), 200) + ellipsis);
}

QTEST_GUILESS_MAIN(TestLogText)
#include "tst_log_text.moc"
