/*
 * Runs LevelRules::Choose() on a level, a maximum and a minimum, and checks all three after one of
 * them is chosen. Each row of the data function gives the three stored indices, the list in which
 * the choice is made, the chosen index and the three results. A last test compares whole
 * OutputSettings values, so that a rule touching any other compared field shows up.
 */
#include <QTest>

#include "DeviceConfig.h"
#include "LevelRules.h"

using LevelRules::LevelList;

// The rows carry a LevelList through QVariant, so the type must be known to the meta type system
// before addColumn() and QFETCH name it. The macro has to stand at global scope.
Q_DECLARE_METATYPE(LevelList)

class TestLevelRules : public QObject
{
    Q_OBJECT

private slots:
    void choose_data();
    void choose();
    void otherFieldsUntouched();
};

void TestLevelRules::choose_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("min");
    QTest::addColumn<LevelList>("list");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<int>("expectedLevel");
    QTest::addColumn<int>("expectedMax");
    QTest::addColumn<int>("expectedMin");

    // Indices: i = -i dB; 62 is MUTE in the level and minimum lists, -62 dB
    // in the maximum list.
    const LevelList level = LevelList::Level;
    const LevelList max = LevelList::MaxLevel;
    const LevelList min = LevelList::MinLevel;
    // A larger index is quieter, so a level must satisfy max <= level <= min as indices. A level
    // outside is moved to the nearer limit: 10 with max 20 becomes 20, and 62 with min 40 becomes
    // 40.
    QTest::newRow("level between the limits") << 30 << 10 << 50 << level << 25 << 25 << 10 << 50;
    QTest::newRow("level -10 under max -20") << 30 << 20 << 62 << level << 10 << 20 << 20 << 62;
    QTest::newRow("level MUTE under min -40") << 30 << 0 << 40 << level << 62 << 40 << 0 << 40;
    QTest::newRow("level on the max") << 30 << 20 << 62 << level << 20 << 20 << 20 << 62;
    QTest::newRow("level on the min") << 30 << 0 << 40 << level << 40 << 40 << 0 << 40;

    // A chosen maximum has to stay one step louder than the minimum: 30 or 45 against min 30 both
    // give 29.
    QTest::newRow("max -30 against min -30") << 30 << 0 << 30 << max << 30 << 30 << 29 << 30;
    QTest::newRow("max quieter than min") << 30 << 0 << 30 << max << 45 << 30 << 29 << 30;
    // With the minimum at 0 there is no louder step left, so the maximum stops at 0 instead of
    // going to -1.
    QTest::newRow("max against min 0 dB") << 0 << 0 << 0 << max << 5 << 0 << 0 << 0;
    QTest::newRow("max 0 against min 0 dB") << 0 << 10 << 0 << max << 0 << 0 << 0 << 0;
    QTest::newRow("max -20 above level -10") << 10 << 0 << 62 << max << 20 << 20 << 20 << 62;
    QTest::newRow("max louder keeps level") << 30 << 20 << 62 << max << 5 << 30 << 5 << 62;
    QTest::newRow("max just above min") << 30 << 0 << 40 << max << 39 << 39 << 39 << 40;

    // The minimum gives way in the other direction, to one step quieter than the maximum: 30 or 10
    // against max 30 gives 31. It stops at 62, the last index.
    QTest::newRow("min equal to max") << 40 << 30 << 62 << min << 30 << 31 << 30 << 31;
    QTest::newRow("min louder than max") << 40 << 30 << 62 << min << 10 << 31 << 30 << 31;
    QTest::newRow("min against max -61") << 61 << 61 << 62 << min << 50 << 61 << 61 << 62;
    QTest::newRow("min against max -62") << 62 << 62 << 62 << min << 0 << 62 << 62 << 62;
    QTest::newRow("min against max -60") << 60 << 60 << 62 << min << 10 << 60 << 60 << 61;
    QTest::newRow("min louder than level") << 50 << 0 << 62 << min << 40 << 40 << 0 << 40;
    QTest::newRow("min quieter keeps level") << 30 << 0 << 40 << min << 50 << 30 << 0 << 50;

    // A stored value outside its list is shown with no entry (-1) and
    // takes part so.
    QTest::newRow("level against min outside") << 30 << 0 << 75 << level << 30 << -1 << 0 << 75;
    QTest::newRow("max against level outside") << 75 << 0 << 62 << max << 20 << 20 << 20 << 62;
    QTest::newRow("min against max outside") << 30 << -5 << 62 << min << 0 << 0 << -5 << 0;
    // The minimum 63 counts as -1, so the chosen 10 is not louder than it and becomes -1 - 1 = -2.
    // The level 30 is already past that and stays.
    QTest::newRow("max against min outside") << 30 << 0 << 63 << max << 10 << 30 << -2 << 63;
}

void TestLevelRules::choose()
{
    QFETCH(int, level);
    QFETCH(int, max);
    QFETCH(int, min);
    QFETCH(LevelList, list);
    QFETCH(int, chosen);

    OutputSettings out;
    out.Level = level;
    out.MaxLevel = max;
    out.MinLevel = min;
    LevelRules::Choose(out, list, chosen);

    QTEST(out.Level, "expectedLevel");
    QTEST(out.MaxLevel, "expectedMax");
    QTEST(out.MinLevel, "expectedMin");
}

void TestLevelRules::otherFieldsUntouched()
{
    OutputSettings out;
    out.Name = "Bar";
    out.Source = 3;
    out.MicEnables = 5;
    out.PriorityInput = 2;
    OutputSettings expected = out;
    // The level starts at 61, which is quieter than the new minimum 10, so it follows to 10. The
    // maximum 0 is still louder and stays.
    LevelRules::Choose(out, LevelList::MinLevel, 10);
    expected.MinLevel = 10;
    expected.Level = 10;
    QCOMPARE(out, expected);
}

QVR_TEST_APPLESS_MAIN(TestLevelRules)
#include "tst_levelrules.moc"
