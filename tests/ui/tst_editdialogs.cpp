/*
 * Works the copy dialog through its checkboxes and buttons and compares what it offers and returns
 * with the lists in CopySettings. Choices builds the offer for a source, SetSource hands it to the
 * dialog, and Run carries out the clicks inside the modal loop. The chosen targets and settings
 * are read after the loop ends, so the dialog must keep them once closed.
 */
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "CopySettings.h"
#include "CopyZoneSettingsDialog.h"

// The dialogs of the Edit menu, driven as a user drives them.
class TestEditDialogs : public QObject
{
    Q_OBJECT

private slots:
    void copyOffers_data();
    void copyOffers();
    void copyChoice();
};

namespace {

QList<CopyZoneSettingsDialog::Choice> Choices(int position)
{
    QList<CopyZoneSettingsDialog::Choice> choices;
    const QStringList defaults = CopySettings::DefaultKeys(position);
    // The last value says whether the box starts ticked; the offer keeps the order of
    // CopySettings::Settings.
    for (const CopySettings::Setting &setting : CopySettings::Settings(position))
        choices.append({setting.Key, setting.Words, defaults.contains(setting.Key)});
    return choices;
}

// Runs the dialog's modal loop; `act` works it once it is up.
int Run(QDialog &dialog, std::function<void()> act)
{
    // A failed QVERIFY inside `act` leaves just that lambda. The timer below is still set, so the
    // dialog ends with -1 and the caller's comparison fails too.
    QTimer::singleShot(0, &dialog, [&dialog, act = std::move(act)] {
        act();
        // A dialog that ignored what was done must not hang the test.
        QTimer::singleShot(2000, &dialog, [&dialog] { dialog.done(-1); });
    });
    return dialog.exec();
}

} // namespace

void TestEditDialogs::copyOffers_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("settings");
    // Positions count from 0: zone 1 is 0, zone 3 is 2 and group 2 is 9.
    QTest::newRow("zone 1, with its output type") << 0 << 14;
    QTest::newRow("zone 3") << 2 << 13;
    QTest::newRow("group 2") << 9 << 9;
}

void TestEditDialogs::copyOffers()
{
    QFETCH(int, source);
    QFETCH(int, settings);
    CopyZoneSettingsDialog dialog;
    // Offered once for another output first: nothing of that stays.
    dialog.SetSource(5, Choices(5));
    // This box exists while 5 is the source; the next SetSource must take it away, since an output
    // is not offered as its own target.
    dialog.TargetBox(source)->setChecked(true);
    dialog.SetSource(source, Choices(source));

    QVERIFY(!dialog.TargetBox(source));
    for (int position = 0; position < OutputCount; ++position) {
        if (position != source)
            QVERIFY2(dialog.TargetBox(position) && !dialog.TargetBox(position)->isChecked(),
                     qPrintable(QString::number(position)));
    }
    // Boxes left over from the first offer would raise this count.
    QCOMPARE(dialog.findChildren<QCheckBox *>(QRegularExpression(QStringLiteral("^SettingCheckBox_"))).size(),
             settings);
    QVERIFY(!dialog.SettingBox(QStringLiteral("name"))->isChecked());
    QCOMPARE(dialog.Settings(), CopySettings::DefaultKeys(source));
    QCOMPARE(dialog.Targets(), QList<int>());
}

void TestEditDialogs::copyChoice()
{
    CopyZoneSettingsDialog dialog;
    dialog.SetSource(0, Choices(0));
    auto *copy = dialog.findChild<QPushButton *>(QStringLiteral("CopyButton"));
    QVERIFY(copy);

    // Nothing ticked yet: Enter copies nothing and the dialog stays.
    QCOMPARE(Run(dialog,
                 [&] {
                     QVERIFY(!copy->isEnabled());
                     QTest::keyClick(&dialog, Qt::Key_Return);
                     QVERIFY(dialog.isVisible());
                     QTest::mouseClick(dialog.TargetBox(2), Qt::LeftButton);
                     QTest::mouseClick(dialog.TargetBox(8), Qt::LeftButton);
                     QTest::mouseClick(dialog.SettingBox(QStringLiteral("name")), Qt::LeftButton);
                     // Treble is ticked by default, so this click clears it, whereas the click on
                     // name sets it.
                     QTest::mouseClick(dialog.SettingBox(QStringLiteral("treble")), Qt::LeftButton);
                     QVERIFY(copy->isEnabled());
                     QTest::mouseClick(copy, Qt::LeftButton);
                 }),
             int(QDialog::Accepted));
    QCOMPARE(dialog.Targets(), (QList<int>{2, 8}));
    QStringList keys = CopySettings::DefaultKeys(0);
    keys.removeAll(QStringLiteral("treble"));
    // Name was ticked after the defaults yet comes first, so the result does not follow the order
    // of clicking.
    keys.prepend(QStringLiteral("name"));
    QCOMPARE(dialog.Settings(), keys);

    // Every setting unticked: Copy cannot be pressed; Escape closes.
    dialog.SetSource(0, Choices(0));
    QCOMPARE(Run(dialog,
                 [&] {
                     // With a target ticked, the missing settings are the sole reason for Copy to
                     // be disabled.
                     QTest::mouseClick(dialog.TargetBox(1), Qt::LeftButton);
                     // Each click toggles, so this clears the boxes only if SetSource put the
                     // defaults back; treble, left unticked above, would otherwise be ticked
                     // again.
                     for (const QString &key : CopySettings::DefaultKeys(0))
                         dialog.SettingBox(key)->click();
                     QVERIFY(!copy->isEnabled());
                     QTest::keyClick(&dialog, Qt::Key_Escape);
                 }),
             int(QDialog::Rejected));
}

QVR_TEST_MAIN(TestEditDialogs)
#include "tst_editdialogs.moc"
