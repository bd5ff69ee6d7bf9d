/*
 * Checks that EditDeviceForm turns a device record and the user's edits into a new record, with
 * the custom name and the flags changed and the rest left alone. A test sets the device, edits
 * through the form's methods or its named properties, and takes the result from editedCopy or
 * save. The form has to get its device first, since the name shown and the copy both start from
 * it.
 */
#include <QTest>

#include "app/ui/devices/edit_device_form.h"
#include "tests/support/paired_store.h"

using namespace vf;

namespace {

// The alias is "Phone", which is the display name when no custom name is given. Model and type are
// filled in so that losing either one shows up when whole records are compared.
FavoriteDevice phone(std::optional<QString> editedAlias) {
    FavoriteDevice d = test::PairedStore::device(u"Phone"_qs);
    d.deviceModel = u"Pixel"_qs;
    d.deviceType = DeviceType::Android;
    d.editedAlias = std::move(editedAlias);
    return d;
}

}  // namespace

class TestEditDeviceForm : public QObject {
    Q_OBJECT
  private slots:
    void nameEdit_data();
    void nameEdit();
    void flagsAreIndependent_data();
    void flagsAreIndependent();
    void opaqueDeviceRoundTrip();
};

void TestEditDeviceForm::nameEdit_data() {
    QTest::addColumn<std::optional<QString>>("editedAlias");  // when the dialog opens
    QTest::addColumn<std::optional<QString>>("typed");        // none: the name is not edited
    QTest::addColumn<bool>("pressDone");                      // else OK with the field open
    QTest::addColumn<QString>("shownAfterDone");
    QTest::addColumn<std::optional<QString>>("saved");
    const std::optional<QString> none;
    QTest::newRow("custom name kept") << std::optional<QString>(u"Kid's"_qs) << none << true
                                      << u"Kid's"_qs << std::optional<QString>(u"Kid's"_qs);
    QTest::newRow("no custom name stays none") << none << none << true << u"Phone"_qs << none;
    // Blank text means no custom name, so the saved value is none rather than an empty string, and
    // the alias "Phone" is shown again.
    QTest::newRow("emptied: the alias back")
        << std::optional<QString>(u"Kid's"_qs) << std::optional<QString>(QString()) << true
        << u"Phone"_qs << none;
    QTest::newRow("spaces only: the alias back")
        << std::optional<QString>(u"Kid's"_qs) << std::optional<QString>(u"   "_qs) << true
        << u"Phone"_qs << none;
    // Blanks are tested for but not cut off: "  Den  " is stored with its spaces, unlike this
    // device's own name on the devices page.
    QTest::newRow("spaces around kept") << none << std::optional<QString>(u"  Den  "_qs) << true
                                        << u"  Den  "_qs << std::optional<QString>(u"  Den  "_qs);
    // Typing the alias itself still saves "Phone" as a custom name; it isn't folded back to none.
    QTest::newRow("equal to the alias is a custom name")
        << none << std::optional<QString>(u"Phone"_qs) << true << u"Phone"_qs
        << std::optional<QString>(u"Phone"_qs);
    // With pressDone false the empty shownAfterDone is a filler that nameEdit() doesn't compare.
    QTest::newRow("OK while editing takes the text")
        << none << std::optional<QString>(u"Den"_qs) << false << QString()
        << std::optional<QString>(u"Den"_qs);
    QTest::newRow("OK while editing an emptied name")
        << std::optional<QString>(u"Kid's"_qs) << std::optional<QString>(u" "_qs) << false
        << QString() << none;
}

void TestEditDeviceForm::nameEdit() {
    QFETCH(std::optional<QString>, editedAlias);
    QFETCH(std::optional<QString>, typed);
    QFETCH(bool, pressDone);
    QFETCH(QString, shownAfterDone);
    QFETCH(std::optional<QString>, saved);
    const FavoriteDevice device = phone(editedAlias);
    EditDeviceForm form;
    form.setDevice(device);
    QCOMPARE(form.name(), device.displayName());
    QVERIFY(!form.editing());
    if (typed) {
        form.startNameEdit();
        QVERIFY(form.editing());
        QCOMPARE(form.fieldText(), device.displayName());
        form.setFieldText(*typed);
    }
    // Done exists while the field is open, so rows without typed text skip this step whatever
    // pressDone says.
    if (typed && pressDone) {
        form.finishNameEdit();
        QVERIFY(!form.editing());
        QCOMPARE(form.name(), shownAfterDone);
        // The field is reset along with the name: after "   " it holds "Phone", not the spaces.
        QCOMPARE(form.fieldText(), shownAfterDone);
    }
    // If the field is still open, its text is taken under the same rules as Done: "Den" is saved,
    // and a single space gives none.
    const FavoriteDevice copy = form.editedCopy();
    QCOMPARE(copy.editedAlias, saved);
    // Everything else is the device's.
    FavoriteDevice expected = device;
    // Built from the original device, so the comparison below fails if the form changes anything
    // besides the custom name.
    expected.editedAlias = saved;
    QCOMPARE(copy, expected);
}

void TestEditDeviceForm::flagsAreIndependent_data() {
    QTest::addColumn<bool>("startShows");
    QTest::addColumn<bool>("control");
    QTest::addColumn<bool>("hide");
    QTest::newRow("start off, control on") << false << true << false;
    QTest::newRow("start on, control off, hidden") << true << false << true;
    QTest::newRow("all off") << false << false << false;
}

void TestEditDeviceForm::flagsAreIndependent() {
    QFETCH(bool, startShows);
    QFETCH(bool, control);
    QFETCH(bool, hide);
    EditDeviceForm form;
    form.setDevice(phone(std::nullopt));
    // Set by name through Qt's property system, so the property names are tested too. An unknown
    // name would just add a dynamic property, and the value would not reach the form.
    form.setProperty("allowStartShow", startShows);
    form.setProperty("allowControlShow", control);
    form.setProperty("hideDevice", hide);
    const FavoriteDevice copy = form.editedCopy();
    QCOMPARE(copy.allowStartShow, startShows);
    QCOMPARE(copy.allowControlShow, control);
    QCOMPARE(copy.hideDevice, hide);
}

void TestEditDeviceForm::opaqueDeviceRoundTrip() {
    // QML hands the record through as an opaque value.
    const FavoriteDevice device = phone(u"Kid's"_qs);
    EditDeviceForm form;
    form.setProperty("device", QVariant::fromValue(device));
    QCOMPARE(form.name(), u"Kid's"_qs);
    // With no edits, save() must return a record equal to the one put in, wrapped in a QVariant
    // again.
    QCOMPARE(form.save().value<FavoriteDevice>(), device);
}

QTEST_GUILESS_MAIN(TestEditDeviceForm)
#include "tst_edit_device_form.moc"
