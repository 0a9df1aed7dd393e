/*
 * Checks the setting table from several sides: unique and well-formed keys, agreement with the
 * configuration listing, the text shown for stored values, and the parsing of script texts back
 * into them. Most tests look up a setting by key and then read or assign through it on a
 * DeviceConfig made for that row. Two configurations recur: the default one and Odd(), which
 * differs from it in chosen fields. The accepted texts are judged by what ValueText() shows
 * afterwards, so parsing and showing are tested against each other.
 */
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include "Choices.h"
#include "ConfigReport.h"
#include "DeviceConfig.h"
#include "SettingTable.h"

// The setting table: its keys, its layout against the listing of a
// configuration, the values it shows and the script texts it takes.
class TestSettingTable : public QObject
{
    Q_OBJECT

private slots:
    void keys();
    void layout_data();
    void layout();
    void partNames_data();
    void partNames();
    void valueText_data();
    void valueText();
    void storedValue();
    void assignEveryEntry();
    void assign_data();
    void assign();
    void rejected_data();
    void rejected();
    void allowedValues_data();
    void allowedValues();
};

using SettingTable::Setting;

namespace {

// For keys written out in a test. A key missing from the table ends the program with its name,
// where a null pointer would say nothing.
const Setting &Get(const char *key)
{
    const Setting *setting = SettingTable::Find(QLatin1String(key));
    if (!setting)
        qFatal("no setting %s", key);
    return *setting;
}

// A configuration with a value off its default in the settings the rows
// below look at, and one outside its list.
DeviceConfig Odd()
{
    DeviceConfig c;
    c.Outputs[2].Level = 20;
    c.Outputs[2].MinLevel = MutedLevel;
    // Bits 0 and 2 are set, which reads as Mic 1 and Mic 3.
    c.Outputs[2].MicEnables = 0b0101;
    c.Outputs[2].Name = "  Bar ";
    c.Outputs[0].Stereo = false;
    // Outputs 8 to 11 are the groups, so index 9 is group 2. 0x31 has bit 0 for Mic 1, and bits 4
    // and 5 beyond the four mics.
    c.Outputs[9].MicEnables = 0x31;
    // The level list ends at index 62, so 70 has no entry.
    c.Outputs[9].Level = 70;
    // Bits 1 and 7 stand for zones 2 and 8.
    c.Groups[1].Members = 0b1000'0010;
    c.Groups[1].Enabled = true;
    // Index 4 reads 14 - 2 * 4 = +6, and the gain index 0 below reads +12.
    c.Eq[4].Treble = 4;
    c.Inputs[4].Gain = 0;
    c.System.AccessContactsInput = false;
    c.System.MuteContactsNO = false;
    c.System.PMPriorityHold = 2;
    // In the source list 0 is OFF, 1 to 8 are the inputs and 9 to 12 the mics, so 10 is Mic 2. The
    // zone offset 15 below reads 15 * 8 = 120.
    c.System.EMSource = 10;
    c.System.ZoneOffset = 15;
    c.System.MicGates = 0;
    return c;
}

} // namespace

void TestSettingTable::keys()
{
    // A key is a part with its number, a full stop, and lower case words joined by single
    // underscores. The bounds on the numbers rule out parts such as zone9.
    const QRegularExpression form(QStringLiteral("^(zone[1-8]|group[1-4]|input[1-8]|system)\\.[a-z]+(_[a-z]+)*$"));
    QSet<QString> seen;
    for (const Setting &setting : SettingTable::All()) {
        QVERIFY2(form.match(setting.Key).hasMatch(), qPrintable(setting.Key));
        QVERIFY2(!seen.contains(setting.Key), qPrintable(setting.Key));
        seen.insert(setting.Key);
        QVERIFY2(setting.Key.startsWith(SettingTable::PartKey(setting.Part) + QLatin1Char('.')),
                 qPrintable(setting.Key));
        // Compares addresses, not contents: both ways of looking up must lead to this very entry.
        // layout() depends on it when it computes an index from the pointer.
        QCOMPARE(SettingTable::Find(setting.Key), &setting);
        QCOMPARE(SettingTable::Find(setting.Part, setting.Field), &setting);
        QCOMPARE(setting.Section, PartName(setting.Part));
        // A name has a GetName and no GetNumber, and every other kind has it the other way round.
        // assign() chooses its getter by kind and relies on this.
        QCOMPARE(setting.Kind == SettingKind::Name, bool(setting.GetName));
        QCOMPARE(setting.Kind != SettingKind::Name, bool(setting.GetNumber));
    }
    // Zones 1-2 with the output type, zones 3-8, groups, inputs, system.
    QCOMPARE(SettingTable::All().size(), 2 * 14 + 6 * 13 + 4 * 9 + 8 * 2 + 16);
    // Keys that look right but must not be found: an output type beyond zone 2, a maximum level
    // for a group, a ninth zone, a capital letter and an empty key. Lookup is thus exact about
    // case, although the texts of values are not.
    QCOMPARE(SettingTable::Find(QStringLiteral("zone3.output_type")), nullptr);
    QCOMPARE(SettingTable::Find(QStringLiteral("group1.max_level")), nullptr);
    QCOMPARE(SettingTable::Find(QStringLiteral("zone9.level")), nullptr);
    QCOMPARE(SettingTable::Find(QStringLiteral("Zone3.level")), nullptr);
    QCOMPARE(SettingTable::Find(QStringLiteral("")), nullptr);
    // Output positions run from 0 to 11, so 12 names no part and has no settings.
    QCOMPARE(SettingTable::OfPart(ConfigPart::Output(12)).size(), 0);

    // The mixer state's unit mask holds the largest part: zone 1.
    for (const ConfigPart &part : AllParts()) {
        // Adds up the units of a part, where a set may count once for each of its bits. No part
        // may exceed MostPartUnits, and zone 1 must reach it exactly, so the constant can be
        // neither too small nor larger than needed.
        int units = 0;
        for (const Setting *setting : SettingTable::OfPart(part))
            units += SettingTable::UnitCount(*setting);
        QVERIFY(units <= MostPartUnits);
        if (part == ConfigPart::Output(0))
            QCOMPARE(units, MostPartUnits);
    }
}

void TestSettingTable::layout_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("early");
    QTest::addColumn<int>("units");
    QTest::newRow("zone name") << "zone3.name"
                               << "Zone 3"
                               << "Name" << false << 1;
    QTest::newRow("stereo") << "zone2.output_type"
                            << "Zone 2"
                            << "Output type" << true << 1;
    // A set of mics or lines counts one unit for each of them, here 4 for the mics and 8 for the
    // lines.
    QTest::newRow("mic enables") << "zone3.mic_enables"
                                 << "Zone 3"
                                 << "Mic inputs" << true << 4;
    QTest::newRow("line enables") << "group4.line_enables"
                                  << "Group 4"
                                  << "Line inputs" << true << 8;
    // The members of a group are one unit for the whole mask, although it covers eight zones.
    QTest::newRow("members") << "group2.members"
                             << "Group 2"
                             << "Members" << true << 1;
    QTest::newRow("input name") << "input8.name"
                                << "Input 8"
                                << "Name" << false << 1;
    QTest::newRow("gain") << "input5.gain"
                          << "Input 5"
                          << "Gain" << true << 1;
    QTest::newRow("mic gates") << "system.mic_gates"
                               << "System"
                               << "Mic gates" << false << 4;
    QTest::newRow("pm attenuation") << "system.pm_priority_attenuation"
                                    << "System"
                                    << "Paging mic attenuation" << false << 1;
    QTest::newRow("em level") << "system.em_level"
                              << "System"
                              << "Mute level" << true << 1;
}

void TestSettingTable::layout()
{
    QFETCH(QString, key);
    const Setting *setting = SettingTable::Find(key);
    // Guards the dereferences that follow; a mistyped key in a row fails here.
    QVERIFY(setting);
    QTEST(setting->Section, "section");
    QTEST(setting->Text, "setting");
    QTEST(setting->EarlyMixerReports, "early");
    QTEST(SettingTable::UnitCount(*setting), "units");

    // The listing of a configuration is the table, item for item.
    const QList<ReportItem> items = ConfigReport::Items(DeviceConfig());
    // Equal sizes come first, so that the index taken from the table is also valid in the list of
    // items.
    QCOMPARE(items.size(), SettingTable::All().size());
    // The pointer lies within the table's own array, so the difference to its start is the index
    // of the setting.
    const qsizetype at = setting - SettingTable::All().constData();
    QCOMPARE(items.at(at).Section, setting->Section);
    QCOMPARE(items.at(at).Setting, setting->Text);
    QCOMPARE(items.at(at).EarlyMixerReports, setting->EarlyMixerReports);
}

void TestSettingTable::partNames_data()
{
    QTest::addColumn<ConfigPart>("part");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("phrase");
    QTest::addColumn<QString>("key");
    QTest::newRow("zone 1") << ConfigPart::Output(0) << "Zone 1"
                            << "Zone 1"
                            << "zone1";
    QTest::newRow("zone 8") << ConfigPart::Output(7) << "Zone 8"
                            << "Zone 8"
                            << "zone8";
    QTest::newRow("group 1") << ConfigPart::Output(8) << "Group 1"
                             << "Group 1"
                             << "group1";
    QTest::newRow("group 4") << ConfigPart::Output(11) << "Group 4"
                             << "Group 4"
                             << "group4";
    QTest::newRow("input 5") << ConfigPart::Input(4) << "Input 5"
                             << "Input 5"
                             << "input5";
    // The system is the one part whose phrase differs from its name, which is why the two have
    // separate columns.
    QTest::newRow("system") << ConfigPart::System() << "System"
                            << "the system settings"
                            << "system";
    // Positions outside the range, 12 for an output and -1 for an input, give empty texts for the
    // name, the phrase and the key.
    QTest::newRow("no output 13") << ConfigPart::Output(12) << ""
                                  << ""
                                  << "";
    QTest::newRow("no input 0") << ConfigPart::Input(-1) << ""
                                << ""
                                << "";
}

void TestSettingTable::partNames()
{
    QFETCH(ConfigPart, part);
    QTEST(PartName(part), "name");
    QTEST(PartPhrase(part), "phrase");
    QTEST(SettingTable::PartKey(part), "key");
}

// Each row gives the text of one setting twice: in a default configuration and in Odd(). Where
// both are the same, Odd() holds the same value as the default.
void TestSettingTable::valueText_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("defaults");
    QTest::addColumn<QString>("odd");
    QTest::newRow("level") << "zone3.level"
                           << "-61 dB"
                           << "-20 dB";
    QTest::newRow("muted") << "zone3.min_level"
                           << "MUTE"
                           << "MUTE";
    // A number without an entry is shown as it is, with a remark and without the unit.
    QTest::newRow("outside the list") << "group2.level"
                                      << "-61 dB"
                                      << "70 (not in the list)";
    // Names are shown in quotes, which makes spaces at either end visible.
    QTest::newRow("name") << "zone3.name"
                          << "\"Zone 3\""
                          << "\"  Bar \"";
    QTest::newRow("stereo") << "zone1.output_type"
                            << "Stereo"
                            << "Mono";
    QTest::newRow("mic bits") << "zone3.mic_enables"
                              << "Mic 3"
                              << "Mic 1, Mic 3";
    // Known bits are named and the rest is put together as one hexadecimal number: 0x31 is Mic 1
    // and a remainder of 0x30.
    QTest::newRow("bits beyond") << "group2.mic_enables"
                                 << "none"
                                 << "Mic 1, 0x30 (not in the list)";
    QTest::newRow("members") << "group2.members"
                             << "none"
                             << "Zone 2, Zone 8";
    QTest::newRow("enabled") << "group2.enabled"
                             << "no"
                             << "yes";
    QTest::newRow("treble") << "zone5.treble"
                            << "0 dB"
                            << "+6 dB";
    QTest::newRow("gain") << "input5.gain"
                          << "0 dB"
                          << "+12 dB";
    // The index 0 is shown as "Input 1", not as the bare "1" of Choices::Source(), so the table
    // has its own wording for this list.
    QTest::newRow("source") << "zone3.source"
                            << "Input 1"
                            << "Input 1";
    QTest::newRow("access") << "system.access_contacts"
                            << "Input"
                            << "Output";
    QTest::newRow("mute contacts") << "system.mute_contacts"
                                   << "NO"
                                   << "NC";
    // The index 2 reads 3 s because the times start at 1.
    QTest::newRow("hold") << "system.pm_priority_hold"
                          << "3 s"
                          << "3 s";
    QTest::newRow("em source") << "system.em_source"
                               << "OFF"
                               << "Mic 2";
    QTest::newRow("hlx") << "system.zone_offset"
                         << "0"
                         << "120";
    QTest::newRow("gates") << "system.mic_gates"
                           << "Mic 1, Mic 2, Mic 3, Mic 4"
                           << "none";
}

void TestSettingTable::valueText()
{
    QFETCH(QString, key);
    // Find() is dereferenced without a check, so a row may only use a key that is in the table.
    // The same holds for the other data driven tests that do this.
    const Setting &setting = *SettingTable::Find(key);
    QTEST(SettingTable::ValueText(DeviceConfig(), setting), "defaults");
    QTEST(SettingTable::ValueText(Odd(), setting), "odd");
}

void TestSettingTable::storedValue()
{
    const DeviceConfig odd = Odd();
    QCOMPARE(SettingTable::StoredValue(odd, Get("zone3.level")), 20);
    QCOMPARE(SettingTable::StoredValue(odd, Get("zone3.mic_enables")), 0b0101);
    // A switch is stored as 0 or 1, the position of its word: enabled gives 1, and access contacts
    // not set to Input give 0, which is Output.
    QCOMPARE(SettingTable::StoredValue(odd, Get("group2.enabled")), 1);
    QCOMPARE(SettingTable::StoredValue(odd, Get("system.access_contacts")), 0);
    // Asking for the wrong kind is allowed: a name has no number and gives nullopt, and a number
    // setting gives an empty name.
    QCOMPARE(SettingTable::StoredValue(odd, Get("zone3.name")), std::nullopt);
    QCOMPARE(SettingTable::StoredName(odd, Get("zone3.name")), QByteArray("  Bar "));
    QCOMPARE(SettingTable::StoredName(odd, Get("zone3.level")), QByteArray());
}

void TestSettingTable::assignEveryEntry()
{
    // Every entry a list shows is taken, as shown and as listed with its
    // unit, and gives that entry back; so is every word of a switch.
    for (const Setting &setting : SettingTable::All()) {
        if (setting.Part.Position > 0 && setting.Part.Kind != ConfigPart::Kind::System)
            continue; // the first zone, group and input stand for the rest
        if (setting.Kind != SettingKind::List && setting.Kind != SettingKind::Switch)
            continue;
        // The stored value of a list or switch is the position of its entry, so n is both the
        // entry tried and the number expected back.
        for (int n = 0; n < setting.Values->size(); ++n) {
            DeviceConfig c;
            const Result plain = SettingTable::Assign(c, setting, setting.Values->at(n));
            QVERIFY2(plain, qPrintable(plain.Message));
            QCOMPARE(SettingTable::StoredValue(c, setting), n);
            // The second configuration starts from the defaults, so it has to get the value from
            // the shown text. For a level of index 20 the first text is "-20" and the second "-20
            // dB", and both must store 20.
            DeviceConfig shown;
            const QString text = SettingTable::ValueText(c, setting);
            QVERIFY2(SettingTable::Assign(shown, setting, text), qPrintable(setting.Key + QLatin1Char(' ') + text));
            QCOMPARE(SettingTable::StoredValue(shown, setting), n);
        }
    }
}

// The texts are what a script may write; the last column is how ValueText() shows the result,
// which may be spelled differently from the text given.
void TestSettingTable::assign_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("level") << "zone3.level"
                           << "-20"
                           << "-20 dB";
    // List values may have spaces around them, and their unit may follow with or without a space.
    QTest::newRow("level with unit") << "zone3.level"
                                     << " -20 dB "
                                     << "-20 dB";
    QTest::newRow("level unit unspaced") << "zone3.level"
                                         << "-20dB"
                                         << "-20 dB";
    QTest::newRow("mute lower case") << "zone3.level"
                                     << "mute"
                                     << "MUTE";
    // The plus sign may be left out: "6" finds the entry "+6", which is index 4.
    QTest::newRow("eq without plus") << "zone3.treble"
                                     << "6"
                                     << "+6 dB";
    QTest::newRow("gain") << "input5.gain"
                          << "+6"
                          << "+6 dB";
    QTest::newRow("trigger") << "zone3.page_trigger"
                             << "Vox"
                             << "Vox";
    QTest::newRow("source") << "zone3.source"
                            << "Input 3"
                            << "Input 3";
    QTest::newRow("seconds") << "system.mic_priority_hold"
                             << "5 s"
                             << "5 s";
    // The text is matched with the entries and not taken as an index: 16 is the third entry, index
    // 2, while an index of 16 would lie past the end.
    QTest::newRow("hlx") << "system.zone_offset"
                         << "16"
                         << "16";
    QTest::newRow("stereo") << "zone1.output_type"
                            << "Mono"
                            << "Mono";
    QTest::newRow("yes") << "group1.enabled"
                         << "yes"
                         << "yes";
    // Numbers count from 1, so "1,3" sets bits 0 and 2, the value 5.
    QTest::newRow("bits") << "zone3.mic_enables"
                          << "1,3"
                          << "Mic 1, Mic 3";
    // Spaces, order and repeated numbers make no difference, since each number only sets its bit:
    // 8, 2 and 2 give bits 7 and 1. They are shown in ascending order.
    QTest::newRow("bits spaced") << "zone3.line_enables"
                                 << " 8, 2 ,2"
                                 << "Line 2, Line 8";
    // An empty text clears the set, as the word none does. Mic 3 is on in the default, so the row
    // sees a real change.
    QTest::newRow("bits empty") << "zone3.mic_enables"
                                << ""
                                << "none";
    QTest::newRow("bits none") << "system.mic_gates"
                               << "none"
                               << "none";
    // The entries of a set may also be given by name, again in any case.
    QTest::newRow("bits by name") << "group2.members"
                                  << "Zone 1, zone 8"
                                  << "Zone 1, Zone 8";
    // A name is kept exactly, so the leading spaces stay, unlike with the other kinds.
    QTest::newRow("name") << "zone3.name"
                          << "  Bar"
                          << "\"  Bar\"";
    // Exactly 16 characters, the longest name allowed; the row with 17 is among the rejected ones.
    QTest::newRow("name of 16") << "input5.name"
                                << "Sixteen letters!"
                                << "\"Sixteen letters!\"";
    QTest::newRow("name latin-1") << "input5.name" << QStringLiteral("Caf\u00e9") << QStringLiteral("\"Caf\u00e9\"");
    QTest::newRow("empty name") << "input5.name"
                                << ""
                                << "\"\"";
}

void TestSettingTable::assign()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    const Setting &setting = *SettingTable::Find(key);
    DeviceConfig c;
    const Result result = SettingTable::Assign(c, setting, text);
    QVERIFY2(result, qPrintable(result.Message));
    QTEST(SettingTable::ValueText(c, setting), "shown");
    // Nothing else changed.
    DeviceConfig expected;
    // Copies only the assigned field into a default configuration and compares everything. If
    // Assign() had changed a second field to something else, the two would differ.
    if (setting.Kind == SettingKind::Name)
        setting.SetName(expected, setting.GetName(c));
    else
        setting.SetNumber(expected, setting.GetNumber(c));
    QVERIFY(c == expected);
}

// The message always has the same build: the key, the text in quotes as it was given, and the
// allowed values. A change in the wording of AllowedValues() therefore shows up here as well.
void TestSettingTable::rejected_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("level too low") << "zone3.level"
                                   << "-70"
                                   << "zone3.level: \"-70\" is not a value; allowed: 0 ... -61, MUTE";
    // The two lists differ in their last entry: index 62 is MUTE for a level but -62 for a
    // maximum.
    QTest::newRow("max level has no mute") << "zone3.max_level"
                                           << "MUTE"
                                           << "zone3.max_level: \"MUTE\" is not a value; allowed: 0 ... -62";
    // Only the setting's own unit is taken off, so seconds after a level leave a text that matches
    // no entry.
    QTest::newRow("level wrong unit") << "zone3.level"
                                      << "-20 s"
                                      << "zone3.level: \"-20 s\" is not a value; allowed: 0 ... -61, MUTE";
    // The equalizer goes in steps of 2, so 5 lies between two entries. Naming the first two
    // entries before the dots shows the step, as "0, 8 ... 120" does for the zone offset.
    QTest::newRow("eq odd step") << "zone3.bass"
                                 << "+5"
                                 << "zone3.bass: \"+5\" is not a value; allowed: +14, +12 ... -14";
    QTest::newRow("hlx") << "system.zone_offset"
                         << "9"
                         << "system.zone_offset: \"9\" is not a value; allowed: 0, 8 ... 120";
    QTest::newRow("trigger") << "zone1.page_trigger"
                             << "On"
                             << "zone1.page_trigger: \"On\" is not a value; allowed: Off, Vox, Access";
    QTest::newRow("source by number") << "zone3.source"
                                      << "3"
                                      << "zone3.source: \"3\" is not a value; allowed: Input 1, Input 2, Input 3, "
                                         "Input 4, Input 5, Input 6, Input 7, Input 8";
    // The stored number is not accepted for a switch, only one of its words.
    QTest::newRow("switch") << "zone2.output_type"
                            << "1"
                            << "zone2.output_type: \"1\" is not a value; allowed: Mono, Stereo";
    // One bad number rejects the whole text: mic 1 exists, but 5 is past the four mics, and mic 1
    // is not set either.
    QTest::newRow("bit 5 of 4") << "zone3.mic_enables"
                                << "1,5"
                                << "zone3.mic_enables: \"1,5\" is not a value; allowed: numbers 1 to 4 with commas "
                                   "(1,3), empty for none";
    // Numbering starts at 1, so 0 is no way to write an empty set.
    QTest::newRow("bit 0") << "group2.members"
                           << "0"
                           << "group2.members: \"0\" is not a value; allowed: numbers 1 to 8 with commas (1,3), "
                              "empty for none";
    // An empty text means none, but a gap between two commas is an error.
    QTest::newRow("empty item") << "zone3.line_enables"
                                << "1,,2"
                                << "zone3.line_enables: \"1,,2\" is not a value; allowed: numbers 1 to 8 with "
                                   "commas (1,3), empty for none";
    QTest::newRow("name of 17") << "zone3.name"
                                << "Seventeen letters"
                                << "zone3.name: \"Seventeen letters\" is not a value; allowed: up to 16 Latin-1 "
                                   "characters, no control characters";
    // The euro sign is U+20AC, beyond the last Latin-1 character U+00FF, so it cannot be kept in a
    // name, while the accented letter before it in the accepted rows, U+00E9, can.
    QTest::newRow("name not latin-1") << "input1.name" << QStringLiteral("Caf\u20ac")
                                      << QStringLiteral("input1.name: \"Caf\u20ac\" is not a value; allowed: up to "
                                                        "16 Latin-1 characters, no control characters");
    QTest::newRow("name with a line break") << "input1.name"
                                            << "Bar\nFoyer"
                                            << "input1.name: \"Bar\nFoyer\" is not a value; allowed: up to 16 "
                                               "Latin-1 characters, no control characters";
}

void TestSettingTable::rejected()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    const Setting &setting = *SettingTable::Find(key);
    // Starts from Odd() and not from the defaults, so a failed Assign() that reset a field to its
    // default would be noticed too. The configuration must come out unchanged.
    DeviceConfig c = Odd();
    const Result result = SettingTable::Assign(c, setting, text);
    QVERIFY(!result);
    QTEST(result.Message, "message");
    QVERIFY(c == Odd());
}

// Covers the two ways to describe a list: evenly stepped numbers are shortened to their ends with
// dots between them, while words are all written out.
void TestSettingTable::allowedValues_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("allowed");
    QTest::newRow("gain") << "input1.gain"
                          << "+12 ... -12";
    QTest::newRow("times") << "system.line_priority_release"
                           << "1 ... 12";
    QTest::newRow("txva") << "system.paging_mic_offset"
                          << "0 ... 15";
    QTest::newRow("em level") << "system.em_level"
                              << "0 ... -69";
    QTest::newRow("priority input") << "zone4.priority_input"
                                    << "None, Line 1, Line 2, Line 3, Line 4, Line 5, Line 6, Line 7, Line 8";
    QTest::newRow("power up") << "system.power_up_mode"
                              << "Factory, Default, Last";
    // The order is that of the stored values, 0 for Output and 1 for Input.
    // Choices::AccessContacts() has the two words the other way round, so its index cannot stand
    // in for the stored number.
    QTest::newRow("access") << "system.access_contacts"
                            << "Output, Input";
    QTest::newRow("enabled") << "group3.enabled"
                             << "no, yes";
}

void TestSettingTable::allowedValues()
{
    QFETCH(QString, key);
    QTEST(SettingTable::AllowedValues(*SettingTable::Find(key)), "allowed");
}

QVR_TEST_APPLESS_MAIN(TestSettingTable)
#include "tst_settingtable.moc"
