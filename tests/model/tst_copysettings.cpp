/*
 * Checks which settings an output position offers for copying, and what a copy does to a
 * configuration. Both tests are table driven: Qt Test runs the _data slot first, then the test
 * once for each row, which fetches its columns by name. The copy test starts each row from a fresh
 * Fixture, copies in place and compares the diff lines of before and after with the row, so a line
 * too many fails just as a missing one does. Positions 0 to 7 are zones, 8 to 11 are groups.
 */
#include <algorithm>

#include <QTest>

#include "ConfigReport.h"
#include "CopySettings.h"
#include "DeviceConfig.h"

// Copies are judged by what the listing of the configuration says changed,
// in the words of qvr1ctl diff, so that a setting copied to the wrong place
// or not at all shows by name.
class TestCopySettings : public QObject
{
    Q_OBJECT

private slots:
    void settings_data();
    void settings();
    void copy_data();
    void copy();
};

namespace {

// Zone 1 is the source of most rows and differs from the defaults in nearly every setting, because
// a copied value equal to the target's leaves no line in the diff. The texts expected in copy_data
// follow from these numbers, so the two have to change together.
DeviceConfig Fixture()
{
    DeviceConfig c;
    OutputSettings &zone1 = c.Outputs[0];
    zone1.Name = "Bar";
    zone1.Stereo = false;
    zone1.Source = 2;
    zone1.Level = 20;
    // Levels are indexes of attenuation: 20 is listed as -20 dB. The larger number is the quieter
    // one, so the maximum is the smaller of the two limits, and the level lies between them: 10 <=
    // 20 <= 40.
    zone1.MaxLevel = 10;
    zone1.MinLevel = 40;
    // Bit 0 is Mic 1, so 0b1011 is Mic 1, Mic 2 and Mic 4. The priorities are a subset of these,
    // Mic 1 and Mic 4.
    zone1.MicEnables = 0b1011;
    zone1.MicPriorities = 0b1001;
    zone1.LineEnables = 0x0F;
    zone1.PriorityInput = 3;
    zone1.PageTrigger = 1;
    // Index 7 is 0 dB; 2 and 12 lie five steps to either side and are listed as +10 dB and -10 dB.
    // The middle band stays at its default, so a full copy shows no Mid line.
    c.Eq[0] = {2, 7, 12};
    // Zones with limits of their own.
    c.Outputs[4].MaxLevel = 30;
    c.Outputs[4].MinLevel = 50;
    c.Outputs[4].Level = 40;
    c.Outputs[5].MinLevel = 5;
    c.Outputs[5].Level = 3;
    c.Outputs[6].MaxLevel = 45;
    c.Outputs[6].Level = 50;
    // Group 1.
    c.Outputs[8].Level = 30;
    // 0x05 has bits 0 and 2 set: the members are Zone 1 and Zone 3.
    c.Groups[0] = {0x05, true};
    return c;
}

// Keeps the order of the list, so the comparison in settings() also pins the order in which
// settings are offered.
QStringList Keys(const QList<CopySettings::Setting> &settings)
{
    QStringList keys;
    for (const CopySettings::Setting &setting : settings)
        keys << setting.Key;
    return keys;
}

} // namespace

void TestCopySettings::settings_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QStringList>("keys");

    const QStringList zone{"source",       "level",          "max_level",    "min_level",
                           "mic_enables",  "mic_priorities", "line_enables", "priority_input",
                           "page_trigger", "treble",         "mid",          "bass"};
    QTest::newRow("zone 1") << 0 << QStringList{"name", "output_type"} + zone;
    QTest::newRow("zone 2") << 1 << QStringList{"name", "output_type"} + zone;
    QTest::newRow("zone 3") << 2 << QStringList{"name"} + zone;
    QTest::newRow("zone 8") << 7 << QStringList{"name"} + zone;
    // Groups have no limits, page trigger, tone or output type, but add their members and the
    // enabled flag.
    const QStringList group{"name",         "source",         "level",   "mic_enables", "mic_priorities",
                            "line_enables", "priority_input", "members", "enabled"};
    QTest::newRow("group 1") << 8 << group;
    QTest::newRow("group 4") << 11 << group;
    // 12 is the first position past the last group and yields an empty list.
    QTest::newRow("no output") << 12 << QStringList();
}

void TestCopySettings::settings()
{
    QFETCH(int, position);
    QFETCH(QStringList, keys);
    const QList<CopySettings::Setting> settings = CopySettings::Settings(position);
    QCOMPARE(Keys(settings), keys);
    QStringList defaults = keys;
    defaults.removeAll(QStringLiteral("name"));
    QCOMPARE(CopySettings::DefaultKeys(position), defaults);

    // The words are the listing's, so the dialog and Compare agree.
    const QList<ReportItem> items = ConfigReport::Items(DeviceConfig());
    for (const CopySettings::Setting &setting : settings) {
        // Section and words have to match in the same item, since zones and groups share many
        // words. Group numbers start again at 1: position 8 gives 8 - 7, "Group 1".
        const bool listed = std::any_of(items.cbegin(), items.cend(), [&](const ReportItem &item) {
            return item.Section
                       == (position < ZoneCount ? QStringLiteral("Zone %1").arg(position + 1)
                                                : QStringLiteral("Group %1").arg(position - 7))
                   && item.Setting == setting.Words;
        });
        QVERIFY2(listed, qPrintable(setting.Words));
    }
}

void TestCopySettings::copy_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<QList<int>>("targets");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("changes");

    // The default keys of zone 1 include output_type, which zone 3 does not have; the key is
    // passed over and leaves no line.
    QTest::newRow("zone to zone, all but the name")
        << 0 << QList<int>{2} << CopySettings::DefaultKeys(0)
        << QStringList{"Zone 3 Source: Input 1 -> Input 3",
                       "Zone 3 Level: -61 dB -> -20 dB",
                       "Zone 3 Max level: 0 dB -> -10 dB",
                       "Zone 3 Min level: MUTE -> -40 dB",
                       "Zone 3 Mic inputs: Mic 3 -> Mic 1, Mic 2, Mic 4",
                       "Zone 3 Mic priority: none -> Mic 1, Mic 4",
                       "Zone 3 Line inputs: Line 1, Line 2, Line 3, Line 4, Line 5, Line 6, Line 7, Line 8 -> "
                       "Line 1, Line 2, Line 3, Line 4",
                       "Zone 3 Priority input: None -> Line 3",
                       "Zone 3 Page trigger: Off -> Vox",
                       "Zone 3 Treble: 0 dB -> +10 dB",
                       "Zone 3 Bass: 0 dB -> -10 dB"};
    QTest::newRow("the output type to the other stereo zone")
        << 0 << QList<int>{1, 2} << QStringList{"output_type"} << QStringList{"Zone 2 Output type: Stereo -> Mono"};
    QTest::newRow("a group has fewer settings")
        << 0 << QList<int>{8} << CopySettings::DefaultKeys(0)
        << QStringList{"Group 1 Source: Input 1 -> Input 3",
                       "Group 1 Level: -30 dB -> -20 dB",
                       "Group 1 Mic inputs: none -> Mic 1, Mic 2, Mic 4",
                       "Group 1 Mic priority: none -> Mic 1, Mic 4",
                       "Group 1 Line inputs: Line 1, Line 2, Line 3, Line 4, Line 5, Line 6, Line 7, Line 8 -> "
                       "Line 1, Line 2, Line 3, Line 4",
                       "Group 1 Priority input: None -> Line 3"};
    QTest::newRow("the name when asked") << 0 << QList<int>{3} << QStringList{"name"}
                                         << QStringList{"Zone 4 Name: \"Zone 4\" -> \"Bar\""};
    QTest::newRow("several targets") << 0 << QList<int>{1, 9} << QStringList{"level"}
                                     << QStringList{"Zone 2 Level: -61 dB -> -20 dB",
                                                    "Group 2 Level: -61 dB -> -20 dB"};
    QTest::newRow("not to itself") << 0 << QList<int>{0} << CopySettings::DefaultKeys(0) << QStringList();
    QTest::newRow("no setting chosen") << 0 << QList<int>{2, 8} << QStringList() << QStringList();
    QTest::newRow("no such output") << 0 << QList<int>{-1, 12} << CopySettings::DefaultKeys(0) << QStringList();
    // Zone 5 allows 30 to 50, so the source's level 20 is too loud and stops at the maximum, 30.
    QTest::newRow("the level stays within the target's limits")
        << 0 << QList<int>{4} << QStringList{"level"} << QStringList{"Zone 5 Level: -40 dB -> -30 dB"};
    // The source's maximum 10 would be quieter than zone 6's minimum 5, so it becomes 4, one step
    // above that minimum. The level 3 is then louder than the new maximum and is pulled to 4 as
    // well.
    QTest::newRow("a maximum alone stays above the target's minimum")
        << 0 << QList<int>{5} << QStringList{"max_level"}
        << QStringList{"Zone 6 Level: -3 dB -> -4 dB", "Zone 6 Max level: 0 dB -> -4 dB"};
    // The mirror case: the minimum 40 would be louder than zone 7's maximum 45, so it becomes 46,
    // and the level 50, now below the minimum, is raised to 46.
    QTest::newRow("a minimum alone stays below the target's maximum")
        << 0 << QList<int>{6} << QStringList{"min_level"}
        << QStringList{"Zone 7 Level: -50 dB -> -46 dB", "Zone 7 Min level: MUTE -> -46 dB"};
    // Of the source's Mic 1 and Mic 4, zone 4 takes only Mic 4, the one enabled there; zone 8
    // takes neither.
    QTest::newRow("a priority only where its mic is enabled")
        << 0 << QList<int>{3, 7} << QStringList{"mic_priorities"} << QStringList{"Zone 4 Mic priority: none -> Mic 4"};
    QTest::newRow("group to group") << 8 << QList<int>{9} << CopySettings::DefaultKeys(8)
                                    << QStringList{"Group 2 Level: -61 dB -> -30 dB",
                                                   "Group 2 Members: none -> Zone 1, Zone 3",
                                                   "Group 2 Enabled: no -> yes"};
    // Members and enabled have no place in a zone and are skipped. An empty mic mask is copied
    // like any other value, so zone 3 loses its Mic 3.
    QTest::newRow("group to zone") << 8 << QList<int>{2} << CopySettings::DefaultKeys(8)
                                   << QStringList{"Zone 3 Level: -61 dB -> -30 dB", "Zone 3 Mic inputs: Mic 3 -> none"};
}

void TestCopySettings::copy()
{
    QFETCH(int, from);
    QFETCH(QList<int>, targets);
    QFETCH(QStringList, keys);
    const DeviceConfig before = Fixture();
    // Copy changes its argument in place, so the untouched state is kept apart for the diff.
    DeviceConfig after = before;
    CopySettings::Copy(after, from, targets, keys);
    QTEST(ConfigReport::DiffLines(before, after), "changes");
}

QVR_TEST_GUILESS_MAIN(TestCopySettings)
#include "tst_copysettings.moc"
