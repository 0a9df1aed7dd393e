/*
 * Tests undo and redo of whole configurations by replaying short scripts and comparing the
 * resulting values, step texts and counts. An edit changes the configuration first and is then
 * recorded with the states before and after it; undo and redo take the current configuration and
 * return the one to use from then on. Two further tests cover the bound on the number of steps and
 * the device version, which undo and redo leave alone.
 */
#include <QTest>

#include "DeviceConfig.h"
#include "EditHistory.h"

// The history is driven by scripts of steps, one character each, on zone 3:
// a digit sets its level to that index, "n" types one more character of its
// name, "b" takes the last one away again, "e" ends the typing (the name edit lost the focus), "=" records a
// step that changes nothing, "u" undoes and "r" redoes.
class TestEditHistory : public QObject
{
    Q_OBJECT

private slots:
    void steps_data();
    void steps();
    void limit();
    void versionStays();
};

namespace {

// Plays the part of the program around the history: it owns the current configuration and must
// store what Undo and Redo return, since the next step starts from it.
struct Editor
{
    EditHistory History;
    DeviceConfig Config;

    explicit Editor(int limit = EditHistory::DefaultLimit)
        : History(limit)
    {
    }

    void Run(const QString &script)
    {
        for (const QChar c : script) {
            // Record needs the state from before the edit, so the copy has to be taken before any
            // branch touches Config.
            const DeviceConfig before = Config;
            if (c.isDigit()) {
                Config.Outputs[2].Level = c.digitValue();
                History.Record(QStringLiteral("Zone 3 Level"), before, Config);
            } else if (c == QLatin1Char('n')) {
                Config.Outputs[2].Name += 'x';
                // The last argument marks the edit as typing, which lets it join the typing step
                // before it instead of adding one of its own.
                History.Record(QStringLiteral("Zone 3 Name"), before, Config, true);
            } else if (c == QLatin1Char('b')) {
                Config.Outputs[2].Name.chop(1);
                History.Record(QStringLiteral("Zone 3 Name"), before, Config, true);
            } else if (c == QLatin1Char('e')) {
                // Changes no value; it only closes the typing step, so that the next typed
                // character starts a new one.
                History.EndTyping();
            } else if (c == QLatin1Char('=')) {
                // Both states are equal here, so this must neither add a step nor drop the steps
                // waiting for redo.
                History.Record(QStringLiteral("Zone 3 Level"), before, Config);
            } else if (c == QLatin1Char('u')) {
                // With nothing left to undo, the configuration comes back as it was passed in;
                // Redo does the same at its end.
                Config = History.Undo(Config);
            } else if (c == QLatin1Char('r')) {
                Config = History.Redo(Config);
            }
        }
    }
};

} // namespace

void TestEditHistory::steps_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("level");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("undoText");
    QTest::addColumn<QString>("redoText");
    QTest::addColumn<int>("undoCount");
    QTest::addColumn<int>("redoCount");

    const QString level = QStringLiteral("Zone 3 Level");
    const QString name = QStringLiteral("Zone 3 Name");
    // Level 61 and the name "Zone 3" are the defaults of a new configuration. The two texts name
    // the step that would be undone or redone next and are empty when there is none.
    QTest::newRow("nothing yet") << "" << 61 << QByteArray("Zone 3") << QString() << QString() << 0 << 0;
    QTest::newRow("nothing to undo") << "ur" << 61 << QByteArray("Zone 3") << QString() << QString() << 0 << 0;
    QTest::newRow("two edits") << "12" << 2 << QByteArray("Zone 3") << level << QString() << 2 << 0;
    QTest::newRow("undo one") << "12u" << 1 << QByteArray("Zone 3") << level << level << 1 << 1;
    QTest::newRow("undo all") << "12uu" << 61 << QByteArray("Zone 3") << QString() << level << 0 << 2;
    QTest::newRow("undo past the first") << "12uuu" << 61 << QByteArray("Zone 3") << QString() << level << 0 << 2;
    QTest::newRow("redo all") << "12uurr" << 2 << QByteArray("Zone 3") << level << QString() << 2 << 0;
    QTest::newRow("an edit drops the redo") << "12uu5" << 5 << QByteArray("Zone 3") << level << QString() << 1 << 0;
    QTest::newRow("no change, no step") << "1==" << 1 << QByteArray("Zone 3") << level << QString() << 1 << 0;
    QTest::newRow("no change keeps the redo") << "12u=" << 1 << QByteArray("Zone 3") << level << level << 1 << 1;
    QTest::newRow("typing is one step") << "1nnn" << 1 << QByteArray("Zone 3xxx") << name << QString() << 2 << 0;
    QTest::newRow("typing undone at once") << "1nnnu" << 1 << QByteArray("Zone 3") << level << name << 1 << 1;
    QTest::newRow("typing after the focus left")
        << "nnenn" << 61 << QByteArray("Zone 3xxxx") << name << QString() << 2 << 0;
    QTest::newRow("an edit between typing") << "nn1nn" << 1 << QByteArray("Zone 3xxxx") << name << QString() << 3 << 0;
    // The four characters form one typing step, and the last "b" brings the name back to where it
    // began. The step then vanishes, leaving only the level edit to undo.
    QTest::newRow("typed back as it was") << "1nnbb" << 1 << QByteArray("Zone 3") << level << QString() << 1 << 0;
    // The first "n" and the "b" cancel out; the second "n" has to open a step again, giving two
    // with the level edit.
    QTest::newRow("typed back, then more") << "1nbn" << 1 << QByteArray("Zone 3x") << name << QString() << 2 << 0;
    // Undo ends the typing: the new characters must not join the step just undone, but make a step
    // of their own and drop the redo.
    QTest::newRow("typing after an undo") << "nnunn" << 61 << QByteArray("Zone 3xx") << name << QString() << 1 << 0;
    // Redo ends the typing too, so the last "n" is a second step rather than a part of the one
    // brought back.
    QTest::newRow("typing after a redo") << "nnurn" << 61 << QByteArray("Zone 3xxx") << name << QString() << 2 << 0;
}

void TestEditHistory::steps()
{
    QFETCH(QString, script);
    Editor editor;
    editor.Run(script);
    QTEST(editor.Config.Outputs[2].Level, "level");
    QTEST(editor.Config.Outputs[2].Name, "name");
    QTEST(editor.History.UndoText(), "undoText");
    QTEST(editor.History.RedoText(), "redoText");
    QTEST(editor.History.UndoCount(), "undoCount");
    QTEST(editor.History.RedoCount(), "redoCount");
    // The flags must agree with the counts on every row, including those where a count is zero.
    QCOMPARE(editor.History.CanUndo(), editor.History.UndoCount() > 0);
    QCOMPARE(editor.History.CanRedo(), editor.History.RedoCount() > 0);
}

void TestEditHistory::limit()
{
    // Levels 1 to 9 one after another; only the last three steps are kept.
    Editor editor(3);
    editor.Run(QStringLiteral("123456789"));
    QCOMPARE(editor.History.UndoCount(), 3);
    // The kept steps are 6 to 7, 7 to 8 and 8 to 9. Three undos lead back to 6 and the fourth
    // finds nothing, so the levels before 6 are out of reach.
    editor.Run(QStringLiteral("uuuu"));
    QCOMPARE(editor.Config.Outputs[2].Level, 6);
    QVERIFY(!editor.History.CanUndo());
    QCOMPARE(editor.History.RedoCount(), 3);
    editor.Run(QStringLiteral("rrrr"));
    QCOMPARE(editor.Config.Outputs[2].Level, 9);

    // The same bound with the default limit. The levels alternate between 1 and 2, so each edit is
    // a real change and is recorded: six times the limit in all.
    Editor bounded;
    for (int n = 0; n < 3 * EditHistory::DefaultLimit; ++n)
        bounded.Run(QStringLiteral("12"));
    QCOMPARE(bounded.History.UndoCount(), EditHistory::DefaultLimit);
}

void TestEditHistory::versionStays()
{
    // A read-back brings values and the mixer's version; undoing it takes
    // the values back and leaves what the mixer said it is.
    EditHistory history;
    // Left at the defaults, so its zone 5 level is 61, the value the undo has to bring back.
    DeviceConfig pages;
    DeviceConfig read;
    read.Outputs[4].Level = 20;
    read.System.DeviceVersion = "1.05";
    history.Record(QStringLiteral("Read QVR1"), pages, read);
    QCOMPARE(history.UndoText(), QStringLiteral("Read QVR1"));

    // The version comes from the configuration passed in, not from the recorded state before the
    // read, which is why Undo takes the current one.
    const DeviceConfig undone = history.Undo(read);
    QCOMPARE(undone.Outputs[4].Level, 61);
    QCOMPARE(undone.System.DeviceVersion, QByteArray("1.05"));
    QCOMPARE(history.RedoText(), QStringLiteral("Read QVR1"));

    DeviceConfig later = undone;
    // A version that differs from the recorded 1.05 shows that Redo also keeps the current one:
    // the level returns to 20 while the version stays 1.04.
    later.System.DeviceVersion = "1.04";
    const DeviceConfig redone = history.Redo(later);
    QCOMPARE(redone.Outputs[4].Level, 20);
    QCOMPARE(redone.System.DeviceVersion, QByteArray("1.04"));
}

QVR_TEST_GUILESS_MAIN(TestEditHistory)
#include "tst_edithistory.moc"
