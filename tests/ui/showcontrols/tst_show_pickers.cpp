/*
 * Runs the two coroutine pickers of the show controls, one for the slide interval and one for the
 * transition type, against a scripted dialog instead of a real one. A test row supplies the
 * dialog's answer. The picker then runs to its end, and both its result and the request it made of
 * the opener are compared. Dismissal, an answer without a value and an absent opener must all end
 * in an empty optional.
 */
#include <QTest>
#include <memory>

#include "app/ui/showcontrols/show_pickers.h"
#include "tests/support/test_helpers.h"

using namespace vf;

namespace {

// A dialog opener that records what it was asked and answers `answer`
// (none: dismissed).
struct ScriptedOpener {
    std::optional<QVariant> answer;
    std::optional<DialogKind> kind;
    QVariantMap properties;

    DialogOpener opener() {
        // The closure points at this object, so the ScriptedOpener has to outlive the opener and
        // its task. Both parameters are taken by value and therefore live in the coroutine frame.
        return [this](DialogKind k, QVariantMap p) -> QCoro::Task<std::optional<QVariant>> {
            kind = k;
            properties = std::move(p);
            co_return answer;
        };
    }
};

}  // namespace

// A QtTest column needs a metatype, and the commas and brackets of these optionals come from
// templates that QtTest does not know by itself.
Q_DECLARE_METATYPE(std::optional<QVariant>)
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(std::optional<SlideshowTransitionType>)

class TestShowPickers : public QObject {
    Q_OBJECT
  private slots:
    void interval_data();
    void interval();
    void transition_data();
    void transition();
    void withoutOpenerNothingIsPicked();
};

void TestShowPickers::interval_data() {
    QTest::addColumn<std::optional<QVariant>>("answer");
    QTest::addColumn<std::optional<int>>("picked");
    QTest::newRow("seconds") << std::optional<QVariant>(9) << std::optional<int>(9);
    QTest::newRow("dismissed") << std::optional<QVariant>() << std::optional<int>();
    // The outer optional is filled here but its QVariant is invalid. A picker that checked just
    // for dismissal would convert it to 0 seconds.
    QTest::newRow("no value") << std::optional<QVariant>(QVariant()) << std::optional<int>();
}

void TestShowPickers::interval() {
    QFETCH(std::optional<QVariant>, answer);
    QFETCH(std::optional<int>, picked);
    ScriptedOpener dialog{answer, {}, {}};
    QCOMPARE(test::runTask(pickIntervalSeconds(dialog.opener(), 7)), picked);
    // Because kind starts empty, a picker that opened no dialog fails here instead of matching
    // some default kind.
    QCOMPARE(dialog.kind, std::optional<DialogKind>(DialogKind::Interval));
    QCOMPARE(dialog.properties, (QVariantMap{{QStringLiteral("initialSeconds"), 7}}));
}

void TestShowPickers::transition_data() {
    QTest::addColumn<std::optional<QVariant>>("answer");
    QTest::addColumn<std::optional<SlideshowTransitionType>>("picked");
    QTest::newRow("a type's name")
        << std::optional<QVariant>(QStringLiteral("wipe"))
        << std::optional<SlideshowTransitionType>(SlideshowTransitionType::wipe);
    // Names are matched with their case: "wipe" above is a type, "Wipe" is not.
    QTest::newRow("a name of no type") << std::optional<QVariant>(QStringLiteral("Wipe"))
                                       << std::optional<SlideshowTransitionType>();
    QTest::newRow("dismissed") << std::optional<QVariant>()
                               << std::optional<SlideshowTransitionType>();
    QTest::newRow("no value") << std::optional<QVariant>(QVariant())
                              << std::optional<SlideshowTransitionType>();
}

void TestShowPickers::transition() {
    QFETCH(std::optional<QVariant>, answer);
    QFETCH(std::optional<SlideshowTransitionType>, picked);
    ScriptedOpener dialog{answer, {}, {}};
    QCOMPARE(test::runTask(pickTransitionType(dialog.opener(), QStringLiteral("fade"))), picked);
    QCOMPARE(dialog.kind, std::optional<DialogKind>(DialogKind::TransitionPicker));
    QCOMPARE(dialog.properties, (QVariantMap{{QStringLiteral("current"), QStringLiteral("fade")}}));
}

void TestShowPickers::withoutOpenerNothingIsPicked() {
    // A default-constructed opener has nothing to call, so the task has to finish without asking.
    QCOMPARE(test::runTask(pickIntervalSeconds(DialogOpener(), 7)), std::optional<int>());
    QCOMPARE(test::runTask(pickTransitionType(DialogOpener(), QStringLiteral("fade"))),
             std::optional<SlideshowTransitionType>());
}

QTEST_MAIN(TestShowPickers)
#include "tst_show_pickers.moc"
