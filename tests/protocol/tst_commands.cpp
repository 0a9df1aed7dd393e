/*
 * Checks the text of the commands that the builders in Commands make from a DeviceConfig, and that
 * the rest of the program reads them the same way. Most tests change a default configuration, pass
 * it through Run(), which drives one builder over a virtual clock and a scripted port, and compare
 * the bodies that come back. The tables pin those bodies literally, so an edit to a list, an order
 * or a default shows up as a failing row. The last tests compare configurations as well: they copy
 * single units with CopyUnit and hold NameHeld, ConfigReport and MixerState to one rule for names.
 */
#include <QtTest>

#include "Clock.h"
#include "CommandChannel.h"
#include "Commands.h"
#include "ConfigReport.h"
#include "DeviceConfig.h"
#include "MixerState.h"
#include "ScriptedPort.h"

namespace {

using Setup = void (*)(DeviceConfig &);
using SetValue = void (*)(DeviceConfig &, int);
// Picks the Commands function that Run() calls, and is a column of the outOfRange table, so one
// test body can serve outputs, inputs and the system settings.
enum class Builder
{
    Output,
    Input,
    System,
};

// The bodies a builder hands to the channel, framing taken off again.
struct Recorded
{
    // Converts to true when the builder accepted the record; otherwise its Message holds the
    // sentence that outOfRange compares.
    Result Outcome;
    QByteArrayList Bodies;
    // Counted from the port's raw writes rather than from Bodies, so a refused record can be shown
    // to have put nothing on the line.
    int PortWrites = 0;
};

// Sends one record through a fresh channel, so no state carries over from one call to the next.
// The position is a zero-based index and is ignored for Builder::System, which has a single
// record.
Recorded Run(Builder builder, const DeviceConfig &config, int position, SendMode mode = ModeRecord)
{
    // The port and the channel share this clock, so waiting on either side passes in virtual time.
    // The channel is built on the other two and must be declared last, to be destroyed first.
    VirtualClock clock;
    ScriptedPort port(clock);
    CommandChannel channel(port, clock);
    Recorded recorded;
    // There is no default case, so a compiler can warn when a new Builder value has no call here;
    // without one the outcome would stay as constructed and the bodies empty.
    switch (builder) {
    case Builder::Output:
        recorded.Outcome = Commands::SendOutputCommands(channel, config, position, mode);
        break;
    case Builder::Input:
        recorded.Outcome = Commands::SendInputCommands(channel, config, position, mode);
        break;
    case Builder::System:
        recorded.Outcome = Commands::SendSystemCommands(channel, config, mode);
        break;
    }
    // A recording channel keeps the commands itself, while in ModeSend they are found at the port.
    // Both lists hold framed commands, so the same stripping below serves both.
    const QByteArrayList &framed = mode == ModeRecord ? channel.RecordedCommands() : port.Commands;
    // Framing is one byte in front and two behind: a command of 12 bytes gives mid(1, 9), the nine
    // bytes of its body.
    for (const QByteArray &command : framed)
        recorded.Bodies << command.mid(1, command.size() - 3);
    // Taken in both modes, although the bodies of ModeRecord come from the channel.
    recorded.PortWrites = int(port.Writes.size());
    return recorded;
}

// For rows that test the defaults themselves: the setup column needs a function it can call, so a
// null pointer would not do.
void NoChange(DeviceConfig &)
{
}

// Differs from the defaults in every value a unit carries, and only there.
DeviceConfig EveryUnitChanged()
{
    DeviceConfig c;
    for (int o = 0; o < OutputCount; ++o) {
        // These values must differ from the defaults, or the check in
        // unitsAreNamedAndCopiedOneByOne that each unit's bodies change fails with that unit's
        // name.
        OutputSettings &out = c.Outputs[o];
        out.Name = "Other " + QByteArray::number(o);
        out.Source = 3;
        out.Level = 20;
        // Each mic and line bit is a unit of its own, so every bit has to flip. A plain constant
        // could agree with the default in some bits: zone 1 enables mic 1 alone by default, and
        // XOR turns 0b0001 into 0b1110.
        out.MicEnables ^= 0b1111;
        out.MicPriorities ^= 0b1111;
        out.LineEnables ^= 0xFF;
        out.PriorityInput = 4;
        // Groups keep their defaults here because these fields are never sent for them. Changing
        // them would leave a difference that no unit can copy, and the final comparison with this
        // configuration would fail.
        if (IsZone(o)) {
            out.MaxLevel = 5;
            out.MinLevel = 40;
            out.PageTrigger = 2;
            // Flips stereo where it can be sent: zones 1 and 2 start in stereo and become mono.
            // For a zone that is not stereo capable the expression is false whatever the default
            // is.
            out.Stereo = !out.Stereo && IsStereoCapable(o);
            c.Eq[o] = {0, 1, 2};
        }
    }
    // By default a group is off and has no members, so both values change; the mask 0b101 stands
    // for zones 1 and 3.
    for (GroupSettings &group : c.Groups)
        group = {0b101, true};
    for (InputSettings &in : c.Inputs) {
        in.Name = "Other";
        // Index 0 is the top of the gain list, +12 dB; the default is index 12, which is 0 dB.
        in.Gain = 0;
    }
    SystemSettings &s = c.System;
    // The gates are all open to NE by default, so the XOR clears the four bits and each mic's body
    // turns to ND.
    s.MicGates ^= 0b1111;
    s.MicPriorityAttenuation = 1;
    s.MicPriorityHold = 5;
    s.MicPriorityRelease = 5;
    s.PagingMicOffset = 3;
    s.AccessContactsInput = false;
    s.PMPriorityAttenuation = 9;
    s.PMPriorityHold = 6;
    s.PMPriorityRelease = 6;
    s.LinePriorityHold = 7;
    s.LinePriorityRelease = 7;
    s.PowerUpMode = 2;
    s.ZoneOffset = 4;
    s.MuteContactsNO = false;
    s.EMLevel = 12;
    s.EMSource = 10;
    return c;
}

// Every part's bodies, unit by unit.
QList<QByteArrayList> AllUnits(const DeviceConfig &config)
{
    // The position in this flat list is what identifies a unit to the caller, so two results can
    // be compared entry by entry as long as parts and units come in the same order for every
    // configuration.
    QList<QByteArrayList> all;
    for (const ConfigPart &part : MixerState::Parts()) {
        for (const Commands::CommandUnit &unit : Commands::PartUnits(config, part))
            all << unit.Bodies;
    }
    return all;
}

} // namespace

// Qt Test keeps table columns as meta-types, so the function pointers and the enum are declared to
// it. The macro specialises a template of Qt's and has to stand at global scope, outside the
// unnamed namespace.
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(SetValue)
Q_DECLARE_METATYPE(Builder)

class TestCommands : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a test with its table by name, so a slot and its _data slot have to be renamed
    // together.
    void nameHeld_data();
    void nameHeld();
    void outputBodies_data();
    void outputBodies();
    void groupsAndZonesKeepToTheirBodies();
    void nameText_data();
    void nameText();
    void inputBodies_data();
    void inputBodies();
    void defaultSystemBodies();
    void systemBodies_data();
    void systemBodies();
    void modePassesThrough();
    void outOfRange_data();
    void outOfRange();
    void unitsAreNamedAndCopiedOneByOne();
};

// A slice of one output's bodies: `from` counts from the end when negative.
void TestCommands::outputBodies_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<Setup>("setup");
    // A zone's bodies have a fixed order: name, source, max, min and level at 0 to 4, mic enables
    // from 5, mic priorities from 9, line enables from 13 and priority input at 21. What follows
    // is better counted from the end, because the priority input takes one body or two.
    QTest::addColumn<int>("from");
    QTest::addColumn<QByteArrayList>("expected");
    // The size of the whole record. A zone has 5 opening bodies, 8 for mics, 8 for lines, 2 for no
    // priority input, 3 for EQ and 1 for the page trigger, which makes 27; zones 1 and 2 add a
    // stereo body, and a chosen priority input saves one.
    QTest::addColumn<int>("count");

    // The cast gives the cell exactly the column's type, which Qt Test checks when a value is
    // added; a bare lambda would have a type of its own.
    QTest::newRow("zone 3 opening") << 2 << Setup(+[](DeviceConfig &c) { c.Outputs[2].Level = 20; }) << 0
                                    << QByteArrayList{"Z3,L=Zone 3", "Z3.MU,S1", "Z3.MU,MX0", "Z3.MU,MN62", "Z3.MU,L20"}
                                    << 27;
    // The source is sent one higher than its index, so 7 becomes S8, while the three levels go out
    // as the index itself, from 0 to 62.
    QTest::newRow("source, max, min and level at the ends of their lists") << 5 << Setup(+[](DeviceConfig &c) {
        c.Outputs[5].Source = 7;
        c.Outputs[5].MaxLevel = 62;
        c.Outputs[5].MinLevel = 3;
        c.Outputs[5].Level = 0;
    }) << 1 << QByteArrayList{"Z6.MU,S8", "Z6.MU,MX62", "Z6.MU,MN3", "Z6.MU,L0"}
                                                                           << 27;
    // Shows the default masks: mic 1 enabled, the other three not, and no mic with priority. Every
    // bit is sent, set or clear, so the mixer keeps nothing from an earlier configuration.
    QTest::newRow("zone 1 mic enables and no priorities")
        << 0 << Setup(NoChange) << 5
        << QByteArrayList{"Z1.M1,E", "Z1.M2,D", "Z1.M3,D", "Z1.M4,D", "Z1.M1,TO", "Z1.M2,TO", "Z1.M3,TO", "Z1.M4,TO"}
        << 28;
    // Bit 0 is mic 1, so 0xA, binary 1010, gives TV to mics 2 and 4 and TO to mics 1 and 3.
    QTest::newRow("mic priorities") << 1 << Setup(+[](DeviceConfig &c) {
        c.Outputs[1].MicEnables = 0xF;
        c.Outputs[1].MicPriorities = 0xA;
    }) << 5 << QByteArrayList{"Z2.M1,E",  "Z2.M2,E",  "Z2.M3,E",  "Z2.M4,E",
                              "Z2.M1,TO", "Z2.M2,TV", "Z2.M3,TO", "Z2.M4,TV"}
                                    << 28;
    QTest::newRow("line enables") << 4 << Setup(+[](DeviceConfig &c) {
        c.Outputs[4].LineEnables = 0x81;
    }) << 13 << QByteArrayList{"Z5.L1,E", "Z5.L2,D", "Z5.L3,D", "Z5.L4,D", "Z5.L5,D", "Z5.L6,D", "Z5.L7,D", "Z5.L8,E"}
                                  << 27;
    QTest::newRow("no priority input is sent as two bodies")
        << 3 << Setup(NoChange) << 21 << QByteArrayList{"Z4.L1,TV", "Z4.L1,TO", "Z4.MU,T0"} << 27;
    // Input 5 is index 5, since index 0 is taken by none. One body is enough here, so the treble
    // moves up to position 22 and the record shrinks to 26.
    QTest::newRow("priority input 5") << 3 << Setup(+[](DeviceConfig &c) { c.Outputs[3].PriorityInput = 5; }) << 21
                                      << QByteArrayList{"Z4.L5,TV", "Z4.MU,T0"} << 26;
    // The EQ lists run downwards in steps of two, so the text is 14 minus twice the index: 0 gives
    // +14, 7 gives 0 and 14 gives -14.
    QTest::newRow("eq texts") << 1 << Setup(+[](DeviceConfig &c) {
        c.Eq[1].Treble = 0;
        c.Eq[1].Mid = 7;
        c.Eq[1].Bass = 14;
    }) << -5 << QByteArrayList{"Z2.MU,T+14", "Z2.MU,M0", "Z2.MU,B-14", "Z2.PM,TO", "SY.Z2,S"}
                              << 28;
    // The neighbours of the middle entry: index 6 is +2 and index 8 is -2. A positive value
    // carries its sign, while 0 above has none.
    QTest::newRow("eq texts either side of 0") << 6 << Setup(+[](DeviceConfig &c) {
        c.Eq[6].Treble = 6;
        c.Eq[6].Mid = 8;
        c.Eq[6].Bass = 1;
    }) << -4 << QByteArrayList{"Z7.MU,T+2", "Z7.MU,M-2", "Z7.MU,B+12", "Z7.PM,TO"}
                                               << 27;
    // Stereo is set on purpose for a zone that cannot have it. The record must still end with the
    // page trigger and keep its 27 bodies.
    QTest::newRow("page trigger access, no stereo body for zone 3") << 2 << Setup(+[](DeviceConfig &c) {
        c.Outputs[2].PageTrigger = 2;
        c.Outputs[2].Stereo = true;
    }) << -2 << QByteArrayList{"Z3.MU,B0", "Z3.PM,TA"} << 27;
    QTest::newRow("page trigger vox") << 7 << Setup(+[](DeviceConfig &c) { c.Outputs[7].PageTrigger = 1; }) << -1
                                      << QByteArrayList{"Z8.PM,TV"} << 27;
    QTest::newRow("zone 1 stereo") << 0 << Setup(NoChange) << -2 << QByteArrayList{"Z1.PM,TO", "SY.Z1,S"} << 28;
    QTest::newRow("zone 2 mono") << 1 << Setup(+[](DeviceConfig &c) { c.Outputs[1].Stereo = false; }) << -1
                                 << QByteArrayList{"SY.Z2,M"} << 28;
    // A group skips max and min, so its level directly follows the source and its mic enables
    // start at 3. With no priority input and no members that makes 3 + 8 + 8 + 2 + 2 = 23 bodies.
    QTest::newRow("group opening") << 8 << Setup(+[](DeviceConfig &c) {
        c.Outputs[8].Source = 2;
        c.Outputs[8].Level = 10;
    }) << 0 << QByteArrayList{"G1,L=Group 1", "G1.MU,S3", "G1.MU,L10", "G1.M1,D"}
                                   << 23;
    // 0x85 has bits 0, 2 and 7 set, hence zones 1, 3 and 8. All eight zones are removed first and
    // the members added after; in the other order the removal would empty the group again.
    QTest::newRow("group members") << 9 << Setup(+[](DeviceConfig &c) {
        c.Groups[1].Members = 0x85;
        c.Groups[1].Enabled = true;
    }) << -4 << QByteArrayList{"G2.L1,TO", "G2,ZR12345678", "G2,ZA138", "G2,E"}
                                   << 24;
    // Comes to 23 again by another route: the ZA body adds one and the chosen priority input saves
    // one.
    QTest::newRow("group of every zone, priority input 8") << 11 << Setup(+[](DeviceConfig &c) {
        c.Groups[3].Members = 0xFF;
        c.Outputs[11].PriorityInput = 8;
    }) << -4 << QByteArrayList{"G4.L8,TV", "G4,ZR12345678", "G4,ZA12345678", "G4,D"}
                                                           << 23;
    // With no members the ZA body is left out altogether instead of being sent with an empty list,
    // and the removal alone empties the group.
    QTest::newRow("group with no members")
        << 9 << Setup(NoChange) << -3 << QByteArrayList{"G2.L1,TO", "G2,ZR12345678", "G2,D"} << 23;
}

void TestCommands::outputBodies()
{
    QFETCH(int, position);
    QFETCH(Setup, setup);
    QFETCH(int, from);
    QFETCH(QByteArrayList, expected);
    QFETCH(int, count);

    DeviceConfig config;
    setup(config);
    const Recorded recorded = Run(Builder::Output, config, position);
    QVERIFY(recorded.Outcome);
    // Checked before the slice, because a slice can match even when bodies are missing or doubled
    // elsewhere in the record.
    QCOMPARE(recorded.Bodies.size(), count);
    // A start of -5 in a record of 28 bodies is position 23. A slice that runs past the end comes
    // back shorter and fails the comparison.
    const qsizetype start = from < 0 ? recorded.Bodies.size() + from : from;
    QCOMPARE(recorded.Bodies.mid(start, expected.size()), expected);
}

void TestCommands::groupsAndZonesKeepToTheirBodies()
{
    // Every field set to something sendable: groups must still leave out the
    // zone-only bodies, and only zones 1 and 2 may send a stereo body.
    DeviceConfig config;
    // Groups get these values too, so a builder that sent them for a group would be caught by the
    // counts below.
    for (OutputSettings &output : config.Outputs) {
        output.Stereo = true;
        output.PageTrigger = 1;
        output.MaxLevel = 5;
        output.MinLevel = 40;
    }
    int total = 0;
    for (int position = 0; position < OutputCount; ++position) {
        const QByteArrayList bodies = Run(Builder::Output, config, position).Bodies;
        total += int(bodies.size());
        // Positions 0 to 7 are zones 1 to 8 and positions 8 to 11 are groups 1 to 4, so position 9
        // gives G2.
        const QByteArray prefix =
            (position < 8 ? "Z" : "G") + QByteArray::number(position < 8 ? position + 1 : position - 7);
        int zoneOnly = 0;
        int stereo = 0;
        for (const QByteArray &body : bodies) {
            // The stereo body is addressed to SY and not to the zone, so it must be taken out
            // before the prefix check, which it would fail.
            if (body.startsWith("SY.Z")) {
                ++stereo;
                continue;
            }
            QVERIFY2(body.startsWith(prefix + ',') || body.startsWith(prefix + '.'), body.constData());
            // Each match adds one. The leading .MU or .PM keeps mic and line priorities such as
            // Z4.L1,TV out of the count.
            for (const char *code : {".MU,MX", ".MU,MN", ".MU,T", ".MU,B", ".PM,T"})
                zoneOnly += body.contains(code);
            // The mid value shares its letter with max and min, so it is recognised by the sign or
            // digit behind the M. A plain search for .MU,M would count MX and MN a second time.
            zoneOnly +=
                QRegularExpression(QStringLiteral("\\.MU,M[-+0-9]")).match(QString::fromLatin1(body)).hasMatch();
        }
        QCOMPARE(zoneOnly, position < 8 ? 6 : 0); // max, min, treble, mid, bass, trigger
        QCOMPARE(stereo, position < 2 ? 1 : 0);
    }
    // 56 + 162 + 92 = 310 bodies for all outputs, with no priority input and no members anywhere.
    QCOMPARE(total, 2 * 28 + 6 * 27 + 4 * 23);
}

void TestCommands::nameText_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("plain") << QByteArray("Bar") << QByteArray("Bar");
    QTest::newRow("eight") << QByteArray("Lounge 8") << QByteArray("Lounge 8");
    // Nine characters is the one length that is padded; the rows for eight and ten on either side
    // show that their text stays as it is.
    QTest::newRow("nine gets a blank") << QByteArray("Reception") << QByteArray("Reception ");
    QTest::newRow("ten") << QByteArray("Restaurant") << QByteArray("Restaurant");
    QTest::newRow("sixteen") << QByteArray("Function Room 12") << QByteArray("Function Room 12");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("angle brackets left out") << QByteArray("<Bar/>") << QByteArray("Bar/");
    // Eleven characters as stored, nine once the brackets are dropped: the length has to be judged
    // after the removal, or the blank would be missing.
    QTest::newRow("nine once brackets are gone") << QByteArray("<Reception>") << QByteArray("Reception ");
    QTest::newRow("only brackets") << QByteArray("<<>>") << QByteArray();
    QTest::newRow("nine with a trailing blank already") << QByteArray("Terrace 1 ") << QByteArray("Terrace 1 ");
    QTest::newRow("latin-1 byte kept") << QByteArray("Caf\xe9") << QByteArray("Caf\xe9");
}

void TestCommands::nameText()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, text);

    DeviceConfig config;
    config.Outputs[10].Name = name;
    config.Inputs[3].Name = name;
    // value(0) gives an empty array when the builder sent nothing, so a refused record fails the
    // comparison here instead of reading outside the list.
    QCOMPARE(Run(Builder::Output, config, 10).Bodies.value(0), "G3,L=" + text);
    QCOMPARE(Run(Builder::Input, config, 3).Bodies.value(0), "L4,L=" + text);
}

void TestCommands::inputBodies_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("gain");
    QTest::addColumn<QByteArrayList>("expected");

    // The gain is an index into a list that runs down from +12, so the text is 12 minus the index:
    // 12 gives 0, 11 gives +1 and 13 gives -1.
    QTest::newRow("input 1 at 0 dB") << 0 << 12 << QByteArrayList{"L1,L=Input 1", "L1,G0"};
    QTest::newRow("top of the list") << 0 << 0 << QByteArrayList{"L1,L=Input 1", "L1,G+12"};
    QTest::newRow("bottom of the list") << 0 << 24 << QByteArrayList{"L1,L=Input 1", "L1,G-12"};
    QTest::newRow("+1") << 4 << 11 << QByteArrayList{"L5,L=Input 5", "L5,G+1"};
    QTest::newRow("-1, input 8") << 7 << 13 << QByteArrayList{"L8,L=Input 8", "L8,G-1"};
}

void TestCommands::inputBodies()
{
    QFETCH(int, position);
    QFETCH(int, gain);
    QFETCH(QByteArrayList, expected);

    DeviceConfig config;
    config.Inputs[position].Gain = gain;
    const Recorded recorded = Run(Builder::Input, config, position);
    QVERIFY(recorded.Outcome);
    // The whole list is compared, so an input may send its name and its gain and nothing else.
    QCOMPARE(recorded.Bodies, expected);
}

void TestCommands::defaultSystemBodies()
{
    // The position of a body in this list is the `at` of systemBodies_data. Adding or moving one
    // here means renumbering the rows behind it there.
    const QByteArrayList expected{
        "SY,IF",    "RM,Z0",    "PM,Z0",    "PM,I",     "PM,A3", "PM,H3", "PM,R1",    "MI,A30",   "MI,H3",    "MI,R1",
        "SY.M1,NE", "SY.M2,NE", "SY.M3,NE", "SY.M4,NE", "LI,H3", "LI,R1", "SY.EM,NO", "SY.EM,SO", "SY.EM,L0",
    };
    const Recorded recorded = Run(Builder::System, DeviceConfig(), 0);
    QVERIFY(recorded.Outcome);
    QCOMPARE(recorded.Bodies, expected);
}

// One changed setting and the bodies from `at` that carry it; every other
// body must stay as the defaults send it.
void TestCommands::systemBodies_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<int>("at");
    QTest::addColumn<QByteArrayList>("expected");

    QTest::newRow("power-up default") << Setup(+[](DeviceConfig &c) { c.System.PowerUpMode = 1; }) << 0
                                      << QByteArrayList{"SY,ID"};
    QTest::newRow("power-up last") << Setup(+[](DeviceConfig &c) { c.System.PowerUpMode = 2; }) << 0
                                   << QByteArrayList{"SY,IP"};
    // The offset is sent as eight times its index, so the last index, 15, gives 120.
    QTest::newRow("zone offset 8") << Setup(+[](DeviceConfig &c) { c.System.ZoneOffset = 1; }) << 1
                                   << QByteArrayList{"RM,Z8"};
    QTest::newRow("zone offset 120") << Setup(+[](DeviceConfig &c) { c.System.ZoneOffset = 15; }) << 1
                                     << QByteArrayList{"RM,Z120"};
    QTest::newRow("paging mic offset") << Setup(+[](DeviceConfig &c) { c.System.PagingMicOffset = 15; }) << 2
                                       << QByteArrayList{"PM,Z15"};
    QTest::newRow("access contacts output")
        << Setup(+[](DeviceConfig &c) { c.System.AccessContactsInput = false; }) << 3 << QByteArrayList{"PM,O"};
    // The attenuation is its own index, but hold and release are sent one higher: index 11 gives
    // H12 and index 5 gives R6.
    QTest::newRow("paging mic timings") << Setup(+[](DeviceConfig &c) {
        c.System.PMPriorityAttenuation = 46;
        c.System.PMPriorityHold = 11;
        c.System.PMPriorityRelease = 5;
    }) << 4 << QByteArrayList{"PM,A46", "PM,H12", "PM,R6"};
    // The low end of the same lists: index 0 is A0 for the attenuation but H1 for the hold, so a
    // time of 0 is never sent.
    QTest::newRow("mic timings") << Setup(+[](DeviceConfig &c) {
        c.System.MicPriorityAttenuation = 0;
        c.System.MicPriorityHold = 0;
        c.System.MicPriorityRelease = 11;
    }) << 7 << QByteArrayList{"MI,A0", "MI,H1", "MI,R12"};
    // 0x05 has bits 0 and 2 set, so mics 1 and 3 send NE and the other two ND.
    QTest::newRow("mic gates 0x05") << Setup(+[](DeviceConfig &c) { c.System.MicGates = 0x05; }) << 10
                                    << QByteArrayList{"SY.M1,NE", "SY.M2,ND", "SY.M3,NE", "SY.M4,ND"};
    QTest::newRow("line timings") << Setup(+[](DeviceConfig &c) {
        c.System.LinePriorityHold = 11;
        c.System.LinePriorityRelease = 3;
    }) << 14 << QByteArrayList{"LI,H12", "LI,R4"};
    QTest::newRow("mute contacts closed")
        << Setup(+[](DeviceConfig &c) { c.System.MuteContactsNO = false; }) << 16 << QByteArrayList{"SY.EM,NC"};
    // One list covers three kinds of source: index 0 is SO, 1 to 8 are the line inputs and 9 to 12
    // the mics. The four rows stand at both ends of the two ranges, so index 9 must give SM1 and
    // not SL9.
    QTest::newRow("em source input 1") << Setup(+[](DeviceConfig &c) { c.System.EMSource = 1; }) << 17
                                       << QByteArrayList{"SY.EM,SL1"};
    QTest::newRow("em source input 8") << Setup(+[](DeviceConfig &c) { c.System.EMSource = 8; }) << 17
                                       << QByteArrayList{"SY.EM,SL8"};
    QTest::newRow("em source mic 1") << Setup(+[](DeviceConfig &c) { c.System.EMSource = 9; }) << 17
                                     << QByteArrayList{"SY.EM,SM1"};
    QTest::newRow("em source mic 4") << Setup(+[](DeviceConfig &c) { c.System.EMSource = 12; }) << 17
                                     << QByteArrayList{"SY.EM,SM4"};
    QTest::newRow("em level") << Setup(+[](DeviceConfig &c) { c.System.EMLevel = 69; }) << 18
                              << QByteArrayList{"SY.EM,L69"};
}

void TestCommands::systemBodies()
{
    QFETCH(Setup, setup);
    QFETCH(int, at);
    QFETCH(QByteArrayList, expected);

    DeviceConfig config;
    setup(config);
    const Recorded recorded = Run(Builder::System, config, 0);
    QVERIFY(recorded.Outcome);
    // The expectation is the default record with the row's bodies written over it, so a setting
    // that leaks into another body fails too. A row must end within the 19 default bodies, as the
    // assignment below cannot extend the list.
    QByteArrayList bodies = Run(Builder::System, DeviceConfig(), 0).Bodies;
    for (int i = 0; i < expected.size(); ++i)
        bodies[at + i] = expected[i];
    QCOMPARE(recorded.Bodies, bodies);
}

void TestCommands::modePassesThrough()
{
    // The same bodies reach the line in ModeSend as the export records.
    DeviceConfig config;
    // The bracket has to be gone from the body in both modes, or the name would carry a framing
    // character onto the line.
    config.Outputs[9].Name = "Dining>Room";
    // Members make the record include its ZA body, which a default group leaves out.
    config.Groups[1].Members = 0x3;
    const Recorded sent = Run(Builder::Output, config, 9, ModeSend);
    QVERIFY(sent.Outcome);
    QCOMPARE(sent.Bodies, Run(Builder::Output, config, 9).Bodies);
    QCOMPARE(Run(Builder::System, config, 0, ModeSend).Bodies, Run(Builder::System, config, 0).Bodies);
    QCOMPARE(Run(Builder::Input, config, 6, ModeSend).Bodies, Run(Builder::Input, config, 6).Bodies);
}

// One row per field stored as a list index: -1 (what a read-back stores for
// a reply it cannot place) and one past the end of the list (a file field)
// refuse the whole record; the last entry of the list goes out.
void TestCommands::outOfRange_data()
{
    QTest::addColumn<Builder>("builder");
    QTest::addColumn<int>("position");
    QTest::addColumn<SetValue>("set");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("message");

    struct Field
    {
        const char *Name;
        Builder Kind;
        // Must agree with the index written inside Set and with the number in Message: position 2
        // goes with Outputs[2] and with Zone 3. Otherwise the bad value lands in a record that is
        // not sent.
        int Position;
        SetValue Set;
        // The length of the list, so the last valid index is one less: 8 for sources accepts 7 and
        // refuses 8.
        int PastEnd;
        const char *Message; // %1 is the value; empty when the field is never sent
    };
    const Field fields[] = {
        {"zone source", Builder::Output, 2, +[](DeviceConfig &c, int v) { c.Outputs[2].Source = v; }, 8,
         "Zone 3 source has the value %1, outside the list of sources."},
        {"zone max level", Builder::Output, 2, +[](DeviceConfig &c, int v) { c.Outputs[2].MaxLevel = v; }, 63,
         "Zone 3 max level has the value %1, outside the list of max levels."},
        {"zone min level", Builder::Output, 2, +[](DeviceConfig &c, int v) { c.Outputs[2].MinLevel = v; }, 63,
         "Zone 3 min level has the value %1, outside the list of levels."},
        {"zone level", Builder::Output, 0, +[](DeviceConfig &c, int v) { c.Outputs[0].Level = v; }, 63,
         "Zone 1 level has the value %1, outside the list of levels."},
        {"zone priority input", Builder::Output, 7, +[](DeviceConfig &c, int v) { c.Outputs[7].PriorityInput = v; }, 9,
         "Zone 8 priority input has the value %1, outside the list of priority inputs."},
        {"treble", Builder::Output, 2, +[](DeviceConfig &c, int v) { c.Eq[2].Treble = v; }, 15,
         "Zone 3 treble has the value %1, outside the list of EQ values."},
        {"mid", Builder::Output, 0, +[](DeviceConfig &c, int v) { c.Eq[0].Mid = v; }, 15,
         "Zone 1 mid has the value %1, outside the list of EQ values."},
        {"bass", Builder::Output, 7, +[](DeviceConfig &c, int v) { c.Eq[7].Bass = v; }, 15,
         "Zone 8 bass has the value %1, outside the list of EQ values."},
        {"page trigger", Builder::Output, 7, +[](DeviceConfig &c, int v) { c.Outputs[7].PageTrigger = v; }, 3,
         "Zone 8 page trigger has the value %1, outside the list of page triggers."},
        {"group source", Builder::Output, 9, +[](DeviceConfig &c, int v) { c.Outputs[9].Source = v; }, 8,
         "Group 2 source has the value %1, outside the list of sources."},
        {"group level", Builder::Output, 9, +[](DeviceConfig &c, int v) { c.Outputs[9].Level = v; }, 63,
         "Group 2 level has the value %1, outside the list of levels."},
        {"group priority input", Builder::Output, 11, +[](DeviceConfig &c, int v) { c.Outputs[11].PriorityInput = v; },
         9, "Group 4 priority input has the value %1, outside the list of priority inputs."},
        {"group max level, never sent", Builder::Output, 8, +[](DeviceConfig &c, int v) { c.Outputs[8].MaxLevel = v; },
         63, ""},
        {"group page trigger, never sent", Builder::Output, 8,
         +[](DeviceConfig &c, int v) { c.Outputs[8].PageTrigger = v; }, 3, ""},
        {"gain", Builder::Input, 1, +[](DeviceConfig &c, int v) { c.Inputs[1].Gain = v; }, 25,
         "Input 2 gain has the value %1, outside the list of gain values."},
        {"power up mode", Builder::System, 0, +[](DeviceConfig &c, int v) { c.System.PowerUpMode = v; }, 3,
         "The power up mode has the value %1, outside the list of power up modes."},
        {"HLX zone offset", Builder::System, 0, +[](DeviceConfig &c, int v) { c.System.ZoneOffset = v; }, 16,
         "The HLX zone offset has the value %1, outside the list of zone offsets."},
        {"TXVA offset", Builder::System, 0, +[](DeviceConfig &c, int v) { c.System.PagingMicOffset = v; }, 16,
         "The TXVA offset has the value %1, outside the list of TXVA offsets."},
        {"paging mic attenuation", Builder::System, 0,
         +[](DeviceConfig &c, int v) { c.System.PMPriorityAttenuation = v; }, 47,
         "The paging mic attenuation has the value %1, outside the list of attenuations."},
        {"paging mic hold", Builder::System, 0, +[](DeviceConfig &c, int v) { c.System.PMPriorityHold = v; }, 12,
         "The paging mic hold has the value %1, outside the list of hold and release times."},
        {"paging mic release", Builder::System, 0, +[](DeviceConfig &c, int v) { c.System.PMPriorityRelease = v; }, 12,
         "The paging mic release has the value %1, outside the list of hold and release times."},
        {"mic priority attenuation", Builder::System, 0,
         +[](DeviceConfig &c, int v) { c.System.MicPriorityAttenuation = v; }, 47,
         "The mic priority attenuation has the value %1, outside the list of attenuations."},
        {"mic priority hold", Builder::System, 0, +[](DeviceConfig &c, int v) { c.System.MicPriorityHold = v; }, 12,
         "The mic priority hold has the value %1, outside the list of hold and release times."},
        {"mic priority release", Builder::System, 0, +[](DeviceConfig &c, int v) { c.System.MicPriorityRelease = v; },
         12, "The mic priority release has the value %1, outside the list of hold and release times."},
        {"line priority hold", Builder::System, 0, +[](DeviceConfig &c, int v) { c.System.LinePriorityHold = v; }, 12,
         "The line priority hold has the value %1, outside the list of hold and release times."},
        {"line priority release", Builder::System, 0, +[](DeviceConfig &c, int v) { c.System.LinePriorityRelease = v; },
         12, "The line priority release has the value %1, outside the list of hold and release times."},
        {"emergency source", Builder::System, 0, +[](DeviceConfig &c, int v) { c.System.EMSource = v; }, 13,
         "The emergency source has the value %1, outside the list of emergency sources."},
        {"mute level", Builder::System, 0, +[](DeviceConfig &c, int v) { c.System.EMLevel = v; }, 70,
         "The mute level has the value %1, outside the list of mute levels."},
    };
    for (const Field &f : fields) {
        // Three rows for each field. For the zone source they are -1, 7 and 8, of which 7 must go
        // out and the others be refused.
        for (const int value : {-1, f.PastEnd - 1, f.PastEnd}) {
            // A field that is never sent has no message and must be accepted with all three
            // values, since a value that does not reach the mixer is no reason to refuse the
            // record.
            const bool inList = value == f.PastEnd - 1 || !*f.Message;
            QTest::addRow("%s %d", f.Name, value) << f.Kind << f.Position << f.Set << value
                                                  << (inList ? QString() : QString::fromLatin1(f.Message).arg(value));
        }
    }
    // The position is what is wrong in these two rows, so the configuration stays at its defaults.
    const SetValue none = +[](DeviceConfig &, int) {};
    // Outputs are numbered from 0 to 11, so 12 is the first position past the end.
    QTest::newRow("no output 12") << Builder::Output << 12 << none << 0
                                  << QStringLiteral("There is no output at position 12.");
    QTest::newRow("no input -1") << Builder::Input << -1 << none << 0
                                 << QStringLiteral("There is no input at position -1.");
}

void TestCommands::outOfRange()
{
    QFETCH(Builder, builder);
    QFETCH(int, position);
    QFETCH(SetValue, set);
    QFETCH(int, value);
    QFETCH(QString, message);

    DeviceConfig config;
    set(config, value);
    // A record must be refused alike for the export and on the line, where half a record would
    // leave the mixer between two configurations.
    for (SendMode mode : {ModeRecord, ModeSend}) {
        const Recorded recorded = Run(builder, config, position, mode);
        if (message.isEmpty()) {
            QVERIFY2(recorded.Outcome, qPrintable(recorded.Outcome.Message));
            // Guards against a builder that reports success without having sent anything.
            QVERIFY(!recorded.Bodies.isEmpty());
            continue;
        }
        QVERIFY(!recorded.Outcome);
        QCOMPARE(recorded.Outcome.Message, message);
        // Even bodies ahead of the bad field must be absent: the treble comes after more than
        // twenty others, so the values have to be checked before the first body is handed over.
        QVERIFY(recorded.Bodies.isEmpty());
        QCOMPARE(recorded.PortWrites, 0);
    }
}

void TestCommands::unitsAreNamedAndCopiedOneByOne()
{
    // A live edit sends one unit and the mixer then holds that unit alone:
    // copying it must change its bodies and no other unit's, and the change
    // must be the one setting of the listing that the unit's name names.
    const DeviceConfig defaults;
    const DeviceConfig other = EveryUnitChanged();
    const QList<QByteArrayList> before = AllUnits(defaults);
    DeviceConfig everything = defaults;
    // Runs on across the parts and is not reset with n, because it indexes the flat list of
    // AllUnits().
    qsizetype flat = 0;
    QSet<QString> names;
    for (const ConfigPart &part : MixerState::Parts()) {
        const QList<Commands::CommandUnit> units = Commands::PartUnits(other, part);
        for (qsizetype n = 0; n < units.size(); ++n, ++flat) {
            const QString &name = units.at(n).Name;
            // Names must be unique across the whole mixer, not just within a part, so a name alone
            // tells which unit was sent.
            QVERIFY2(!names.contains(name), qPrintable(name));
            names << name;

            // A fresh copy for each unit, so that the comparison sees the effect of this one
            // alone.
            DeviceConfig copied = defaults;
            Commands::CopyUnit(other, copied, part, n);
            QList<QByteArrayList> expected = before;
            expected[flat] = units.at(n).Bodies;
            // Without a real change the comparison below would also pass for a CopyUnit that does
            // nothing. A failure here means that EveryUnitChanged() lacks a value for this unit.
            QVERIFY2(expected[flat] != before[flat], qPrintable(name));
            // Covers both directions at once: the unit's own bodies must be those of the changed
            // configuration, and all others those of the defaults.
            QCOMPARE(AllUnits(copied), expected);

            const QList<ReportDifference> differences = ConfigReport::Differences(defaults, copied);
            // Also protects first() below, which needs an entry: QCOMPARE leaves the test when it
            // fails.
            QCOMPARE(differences.size(), 1);
            const ReportDifference &d = differences.first();
            // System units are named by the setting alone, while those of outputs and inputs start
            // with their section, as in "Zone 3 ".
            const QString section = part.Kind == ConfigPart::Kind::System ? QString() : d.Section + QLatin1Char(' ');
            // A bit of a set is its setting in the singular with its number:
            // "Mic inputs" gives "Zone 3 Mic input 2".
            QString singular = d.Setting;
            if (singular.endsWith(QLatin1Char('s')))
                singular.chop(1);
            // The name is either the setting as listed or its singular with a number from 1 to 8.
            // The listed text is escaped so that any special character in it is matched literally.
            const bool named =
                name == section + d.Setting
                || QRegularExpression(QStringLiteral("^%1 [1-8]$").arg(QRegularExpression::escape(section + singular)))
                       .match(name)
                       .hasMatch();
            QVERIFY2(named, qPrintable(name + QStringLiteral(" for ") + d.Section + QLatin1Char(' ') + d.Setting));

            // Gathers all units in one configuration. The comparison after the loops then finds
            // any changed field that no unit carries.
            Commands::CopyUnit(other, everything, part, n);
        }
    }
    // Together the units carry every value that goes to the mixer.
    QCOMPARE(everything, other);
    // Beyond the part's units there is nothing to copy.
    DeviceConfig untouched = defaults;
    // An input has a name and a gain, units 0 and 1, so index 2 is the first beyond them. The next
    // line tries a whole part that does not exist; both calls must leave the target alone.
    Commands::CopyUnit(other, untouched, ConfigPart::Input(0), 2);
    Commands::CopyUnit(other, untouched, ConfigPart::Output(12), 0);
    QCOMPARE(untouched, defaults);
}

// One rule for whether the mixer holds a name, the same the mixer state
// keeps by comparing bodies: the text the builders send for each.
void TestCommands::nameHeld_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("reported");
    QTest::addColumn<bool>("held");

    QTest::newRow("same") << QByteArray("Lobby") << QByteArray("Lobby") << true;
    // Both sides lead to the same text: the nine characters are padded to ten, and the ten
    // reported are sent as they are.
    QTest::newRow("nine characters, the blank back") << QByteArray("Reception") << QByteArray("Reception ") << true;
    QTest::newRow("nine characters, reported without") << QByteArray("Reception") << QByteArray("Reception") << true;
    QTest::newRow("angle brackets left out") << QByteArray("A<b>") << QByteArray("Ab") << true;
    // Five characters against four, neither of them padded, so the texts differ and the blank
    // counts as a real difference.
    QTest::newRow("a blank the mixer lost") << QByteArray("Hall ") << QByteArray("Hall") << false;
    QTest::newRow("only the start reported") << QByteArray("Bar Lounge") << QByteArray("Bar") << false;
    QTest::newRow("other case") << QByteArray("lobby") << QByteArray("Lobby") << false;
}

void TestCommands::nameHeld()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, reported);
    QFETCH(bool, held);
    // The same question is put to three places: the rule itself, the difference listing and the
    // mixer state. They have to agree, or a name could be shown as different and yet never be
    // sent, or the other way round.
    QCOMPARE(Commands::NameHeld(name, reported), held);
    DeviceConfig pages;
    pages.Outputs[4].Name = name;
    DeviceConfig mixer;
    mixer.Outputs[4].Name = reported;
    // Both configurations are otherwise at their defaults, so a line in the listing can come from
    // the name alone.
    QCOMPARE(ConfigReport::MixerDiffLines(Commands::AsMixerHolds(pages, mixer), mixer).isEmpty(), held);
    MixerState known;
    // Makes the reported configuration the known state of the mixer; Differs() then judges output
    // 4 of the pages against it.
    known.ReadComplete(mixer);
    QCOMPARE(known.Differs(pages, ConfigPart::Output(4)), !held);
}

// Registers the class as tst_commands, after this source. The moc output is included below because
// the Q_OBJECT class is defined in a source file and its meta-object code needs to see that
// definition.
QVR_TEST_GUILESS_MAIN(TestCommands)
#include "tst_commands.moc"
