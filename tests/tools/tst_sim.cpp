/*
 * Drives the mixer simulator with framed text commands and checks its replies, the configuration
 * left behind and the time at which replies arrive. Table-driven tests pair a data slot that lists
 * rows with a slot that builds a fresh mixer for each row, so no state leaks between rows.
 * Commands go in as a bare body through Execute, as timed line bytes through Feed, or through
 * VirtualLine, whose port reads move a virtual clock. Expected states are written as changes to a
 * fresh mixer's configuration, and reply values are cut out by position or marker with the helpers
 * at the top. No test waits on real time.
 */
#include <functional>

#include <QSet>
#include <QTest>

#include "Clock.h"
#include "DeviceConfig.h"
#include "LinePort.h"
#include "MixerSimulator.h"
#include "SimulatorLine.h"

// Both structs travel through test tables as column types, and addColumn and QFETCH carry column
// values by way of Qt's meta-type system.
Q_DECLARE_METATYPE(DeviceConfig)
Q_DECLARE_METATYPE(SimulatorOptions)

namespace {

// The cutting rules as the program reads replies, written here again from
// the reply grammar so that the simulator is checked against the rules and
// not against itself. Positions count from 1.
QByteArray Part(const QByteArray &text, qsizetype start, qsizetype length)
{
    // A start below 1 is raised to 1 without shortening the length, so Part("abc", 0, 2) gives
    // "ab" and not "a".
    if (start < 1)
        start = 1;
    // This check has to come before mid(), because QByteArray::mid() takes a length of -1 as "up
    // to the end". Marked() yields a negative length when its end marker is missing or stands
    // before the start, and that has to give an empty value.
    if (start > text.size() || length <= 0)
        return {};
    // The 1-based start becomes Qt's 0-based index here, and nowhere else in the helpers.
    return text.mid(start - 1, length);
}

// Takes everything from position n up to the closing "/>". From n to the end there are size - n +
// 1 characters, and two of them are the closing. For "<z1.mu,lq20/>" with n = 10 the size is 13,
// the length is 13 - 10 - 1 = 2 and the result is "20".
QByteArray Tail(const QByteArray &reply, int n)
{
    return Part(reply, n, reply.size() - n - 1);
}

// Takes the text between two markers. The offset counts from the first character of the marker, so
// it has to cover the marker itself. In "<z1.m1,q=e, pri = off/>" the rule "q=", 2, ", pri" starts
// at 7 + 1 + 2 = 10 and ends before position 11, which gives "e".
QByteArray Marked(const QByteArray &reply, const QByteArray &marker, int offset, const QByteArray &end)
{
    // A marker that is absent makes indexOf return -1, so the start is then just the offset and
    // the cut still returns something. The end marker is searched from the beginning of the reply,
    // not from the start of the value, so it must not occur earlier in the reply.
    const qsizetype start = reply.indexOf(marker) + 1 + offset;
    return Part(reply, start, reply.indexOf(end) + 1 - start);
}

// "tail|N", "char|N", "part|start|length" or "mark|marker|offset|end marker".
QByteArray Cut(const QByteArray &reply, const QString &rule)
{
    // The bar separates the fields because the markers themselves contain commas, blanks, "=" and
    // "/". Blanks in a marker count, so ", m =" and ",m=" are different rules.
    const QStringList f = rule.split(QLatin1Char('|'));
    if (f.at(0) == QLatin1String("tail"))
        return Tail(reply, f.at(1).toInt());
    if (f.at(0) == QLatin1String("char"))
        return Part(reply, f.at(1).toInt(), 1);
    if (f.at(0) == QLatin1String("part"))
        return Part(reply, f.at(1).toInt(), f.at(2).toInt());
    // A rule that is none of the three kinds above is taken as "mark" and must have four fields,
    // since at() is out of range otherwise.
    return Marked(reply, f.at(1).toLatin1(), f.at(2).toInt(), f.at(3).toLatin1());
}

// Builds an expected configuration from the state of a fresh simulator, so that a row names just
// the fields its commands change. Comparing whole configurations then also catches a command that
// touches a field it should leave alone.
DeviceConfig Expect(const std::function<void(DeviceConfig &)> &change)
{
    DeviceConfig config = MixerSimulator().Config();
    change(config);
    return config;
}

// Names the parts in which two configurations differ, for use as a failure message. It reports
// array indexes, which count from 0: a difference in zone 3 shows as Outputs[2].
QString Differences(const DeviceConfig &a, const DeviceConfig &b)
{
    QStringList parts;
    for (int i = 0; i < OutputCount; ++i) {
        if (!(a.Outputs[i] == b.Outputs[i]))
            parts << QStringLiteral("Outputs[%1]").arg(i);
    }
    for (int i = 0; i < ZoneCount; ++i) {
        if (!(a.Eq[i] == b.Eq[i]))
            parts << QStringLiteral("Eq[%1]").arg(i);
    }
    for (int i = 0; i < GroupCount; ++i) {
        if (!(a.Groups[i] == b.Groups[i]))
            parts << QStringLiteral("Groups[%1]").arg(i);
    }
    for (int i = 0; i < InputCount; ++i) {
        if (!(a.Inputs[i] == b.Inputs[i]))
            parts << QStringLiteral("Inputs[%1]").arg(i);
    }
    if (!(a.System == b.System))
        parts << QStringLiteral("System");
    return QStringLiteral("differ in ") + parts.join(QLatin1Char(' '));
}

// Execute() takes a body without this frame, while Feed() and the port expect the frame around it.
QByteArray Framed(const QByteArray &body)
{
    return '<' + body + "/>";
}

// A state whose every queried value differs from the factory one.
DeviceConfig QueryState()
{
    DeviceConfig c;
    OutputSettings &z1 = c.Outputs[0];
    z1.Name = "Foyer Left";
    z1.Level = 62;
    // Stored sources count from 0 and the line counts from 1, so this 2 is reported as "3".
    z1.Source = 2;
    z1.MicEnables = 0x5;
    z1.MicPriorities = 0x4;
    z1.LineEnables = 0x81;
    z1.PriorityInput = 6;
    z1.PageTrigger = 1;
    // The value 62 is reported differently depending on the field: a level or a minimum of 62
    // reads "mute", while a maximum of 62 reads "62". Setting them all to 62 lets the queries tell
    // these cases apart.
    z1.MaxLevel = 62;
    z1.MinLevel = 62;
    // Tone values are stored as steps of 2 dB counted down from +14, so the index is 7 - dB / 2. 6
    // is +2 dB, 7 is 0 dB and 14 is -14 dB, in the order t, m, b of the reply.
    c.Eq[0] = {6, 7, 14};
    OutputSettings &z2 = c.Outputs[1];
    z2.Stereo = false;
    z2.Level = 0;
    z2.MinLevel = 61;
    z2.PageTrigger = 2;
    c.Outputs[2].Level = 20;
    // Members are a bit mask of zones: 0x15 is zones 1, 3 and 5, and 0x03 is zones 1 and 2. The
    // middle two groups both lack members and differ just in the enable flag, because the replies
    // for them differ ("empty" against "e").
    c.Groups = {GroupSettings{0x15, true}, GroupSettings{0, false}, GroupSettings{0, true}, GroupSettings{0x03, false}};
    // Gains are stored counted down from +12 dB, so 0 here means +12 and the 24 below means -12. A
    // gain of 0 dB is stored as 12.
    c.Inputs[0] = {"Mic Desk", 0};
    c.Inputs[1].Gain = 24;
    SystemSettings &s = c.System;
    s.PowerUpMode = 1;
    // The zone offset is stored in units of 8, so 13 stands for the 104 seen on the line. The
    // paging microphone's offset below is stored as it is sent.
    s.ZoneOffset = 13;
    s.PagingMicOffset = 15;
    s.AccessContactsInput = false;
    s.PMPriorityAttenuation = 0;
    // Hold and release settings are stored one lower than on the line, which runs from 1 to 12: 11
    // reads back as "12" and 0 as "1". Attenuations have no such shift.
    s.PMPriorityHold = 11;
    s.PMPriorityRelease = 0;
    s.MicPriorityAttenuation = 46;
    s.MicPriorityHold = 2;
    s.MicPriorityRelease = 4;
    s.LinePriorityHold = 0;
    s.LinePriorityRelease = 11;
    s.MuteContactsNO = false;
    // Emergency sources 1 to 8 are lines and 9 to 12 are microphones, so 3 reads "l3", and
    // microphone 2 would be stored as 10.
    s.EMSource = 3;
    s.EMLevel = 20;
    // One bit for each gate: 13 is binary 1101, so gate 2 is off and gates 1, 3 and 4 are on.
    s.MicGates = 13;
    return c;
}

// Starts from default options and applies one change, so that a table row shows just the options
// that matter to it.
SimulatorOptions With(const std::function<void(SimulatorOptions &)> &change)
{
    SimulatorOptions options;
    change(options);
    return options;
}

// The simulator on the far end of a line port in virtual time.
struct VirtualLine
{
    explicit VirtualLine(const SimulatorOptions &options = {})
        : Mixer(options)
    {
    }

    // Sends a framed command and reads once, as the program does.
    QByteArray Ask(const QByteArray &body)
    {
        // The number of bytes written is not checked here. One read may come back empty or with
        // part of a reply, and the caller then goes on with Port.Read().
        Port.Write(Framed(body));
        return Port.Read();
    }

    // Mixer and Clock have to be declared before Port, because members are initialised in
    // declaration order and Port is constructed from both.
    MixerSimulator Mixer;
    VirtualClock Clock;
    SimulatorLine Port{Mixer, Clock};
};

} // namespace

// Qt Test runs the private slots as tests, and calls a slot with the same name plus "_data" first
// to fill the table. A renamed test therefore needs its data slot renamed with it, or QFETCH finds
// no columns.
class TestSimulator : public QObject
{
    Q_OBJECT

private slots:
    void writeCommands_data();
    void writeCommands();
    void installerKey_data();
    void installerKey();
    void queries_data();
    void queries();
    void refused_data();
    void refused();
    void framing();
    void pieceBuffer_data();
    void pieceBuffer();
    void earlyDevice_data();
    void earlyDevice();
    void powerUp_data();
    void powerUp();
    void silentAndDropped();
    void longAndLate();
    void lineInVirtualTime();
    void shapedReplies_data();
    void shapedReplies();
    void noise();
    void floodRate();
    void floodOnTheLine_data();
    void floodOnTheLine();
    void swappedMixer_data();
    void swappedMixer();
    void confusedReplies();
};

void TestSimulator::writeCommands_data()
{
    QTest::addColumn<QByteArrayList>("bodies");
    QTest::addColumn<DeviceConfig>("expected");

    QTest::newRow("zone label") << QByteArrayList{"Z3,L=Lobby"}
                                << Expect([](DeviceConfig &c) { c.Outputs[2].Name = "Lobby"; });
    // The trailing blank is part of the label and must survive both parsing and storing. Groups
    // share the Outputs array with the zones and follow the eight of them, so group 4 is index 8 +
    // 3 = 11.
    QTest::newRow("nine characters keep their blank")
        << QByteArrayList{"G4,L=Reception "} << Expect([](DeviceConfig &c) { c.Outputs[11].Name = "Reception "; });
    QTest::newRow("empty input label") << QByteArrayList{"L1,L="}
                                       << Expect([](DeviceConfig &c) { c.Inputs[0].Name = ""; });
    // The digit after S is 1-based on the line and 0-based in the configuration. Levels and limits
    // are stored unchanged, and 62 is the highest number accepted.
    QTest::newRow("source and levels") << QByteArrayList{"Z2.MU,S5", "Z2.MU,MX3", "Z2.MU,MN60", "Z2.MU,L62"}
                                       << Expect([](DeviceConfig &c) {
                                              c.Outputs[1].Source = 4;
                                              c.Outputs[1].MaxLevel = 3;
                                              c.Outputs[1].MinLevel = 60;
                                              c.Outputs[1].Level = 62;
                                          });
    // Enables and priorities are separate masks. Switching microphone 1 off and 3 on leaves 0x4 in
    // the first. Priority goes on for 3 and 2 and then off for 2, which leaves 0x4 in the second.
    QTest::newRow("microphones") << QByteArrayList{"Z1.M1,D", "Z1.M3,E", "Z1.M3,TV", "Z1.M2,TV", "Z1.M2,TO"}
                                 << Expect([](DeviceConfig &c) {
                                        c.Outputs[0].MicEnables = 0x4;
                                        c.Outputs[0].MicPriorities = 0x4;
                                    });
    QTest::newRow("line enables") << QByteArrayList{"Z4.L2,D", "Z4.L8,D", "Z4.L2,E", "Z4.L5,D"}
                                  << Expect([](DeviceConfig &c) { c.Outputs[3].LineEnables = 0x6F; });
    QTest::newRow("priority input") << QByteArrayList{"Z5.L6,TV"}
                                    << Expect([](DeviceConfig &c) { c.Outputs[4].PriorityInput = 6; });
    QTest::newRow("priority none is line 1 on and off")
        << QByteArrayList{"Z5.L6,TV", "Z5.L1,TV", "Z5.L1,TO"} << Expect([](DeviceConfig &) {});
    QTest::newRow("priority off names another line")
        << QByteArrayList{"Z5.L6,TV", "Z5.L1,TO"} << Expect([](DeviceConfig &c) { c.Outputs[4].PriorityInput = 6; });
    // By index = 7 - dB / 2, +2 becomes 6, +14 becomes 0 and -14 becomes 14.
    QTest::newRow("eq") << QByteArrayList{"Z6.MU,T+2", "Z6.MU,M+14", "Z6.MU,B-14"} << Expect([](DeviceConfig &c) {
        c.Eq[5] = {6, 0, 14};
    });
    // Stores 1 for TV and 2 for TA. Zone 8 is switched to TA and back with TO, so it must end
    // equal to the factory state and does not appear in the expectation.
    QTest::newRow("page trigger") << QByteArrayList{"Z7.PM,TV", "Z8.PM,TA", "Z8.PM,TO", "Z6.PM,TA"}
                                  << Expect([](DeviceConfig &c) {
                                         c.Outputs[6].PageTrigger = 1;
                                         c.Outputs[5].PageTrigger = 2;
                                     });
    QTest::newRow("stereo") << QByteArrayList{"SY.Z1,M", "SY.Z2,S"}
                            << Expect([](DeviceConfig &c) { c.Outputs[0].Stereo = false; });
    // Each digit after ZA or ZR names a zone. Removing all eight is accepted although just 7 and 8
    // were members, and adding 1, 3 and 5 then gives 0x01 + 0x04 + 0x10 = 0x15.
    QTest::newRow("group members") << QByteArrayList{"G2,ZA78", "G2,ZR12345678", "G2,ZA135", "G2,E"}
                                   << Expect([](DeviceConfig &c) {
                                          c.Groups[1] = {0x15, true};
                                      });
    // ZR removes the zones it names and keeps the others: 0x0F without zones 2 and 4 is 0x05. The
    // E and D in between check that the enable flag and the member mask do not disturb each other.
    QTest::newRow("group clear names zones")
        << QByteArrayList{"G1,ZA1234", "G1,E", "G1,ZR24", "G1,D"} << Expect([](DeviceConfig &c) {
               c.Groups[0] = {0x05, false};
           });
    // A group's output takes the same level, source, microphone and line commands as a zone's.
    // Group 3 is index 8 + 2 = 10. Limits, tone and page trigger are refused for groups, as the
    // refused rows show.
    QTest::newRow("group output") << QByteArrayList{"G3.MU,L10", "G3.MU,S2", "G3.M4,E", "G3.L3,TV"}
                                  << Expect([](DeviceConfig &c) {
                                         c.Outputs[10].Level = 10;
                                         c.Outputs[10].Source = 1;
                                         c.Outputs[10].MicEnables = 0x8;
                                         c.Outputs[10].PriorityInput = 3;
                                     });
    // By index = 12 - gain, +12 becomes 0, -12 becomes 24 and -1 becomes 13. Input 4 goes to +1
    // and back to 0, which is the factory gain, so it is missing from the expectation. A sign is
    // required except for 0.
    QTest::newRow("input gain") << QByteArrayList{"L2,G+12", "L3,G-12", "L4,G+1", "L4,G0", "L5,G-1"}
                                << Expect([](DeviceConfig &c) {
                                       c.Inputs[1].Gain = 0;
                                       c.Inputs[2].Gain = 24;
                                       c.Inputs[4].Gain = 13;
                                   });
    // Covers the settings whose stored form differs from the line: 104 / 8 = 13 for the zone
    // offset, and one less for hold (12 to 11) and release (2 to 1). The attenuation 0 and the
    // offset 15 are stored as sent.
    QTest::newRow("system, paging mic") << QByteArrayList{"SY,ID", "RM,Z104", "PM,Z15", "PM,O",
                                                          "PM,A0", "PM,H12",  "PM,R2"}
                                        << Expect([](DeviceConfig &c) {
                                               c.System.PowerUpMode = 1;
                                               c.System.ZoneOffset = 13;
                                               c.System.PagingMicOffset = 15;
                                               c.System.AccessContactsInput = false;
                                               c.System.PMPriorityAttenuation = 0;
                                               c.System.PMPriorityHold = 11;
                                               c.System.PMPriorityRelease = 1;
                                           });
    // The same conversions near the ends of their ranges: 120 / 8 = 15 is the largest zone offset,
    // and H1 and R12 become 0 and 11. Gate 2 stays off while gate 4 is switched back on, which
    // leaves 0xD.
    QTest::newRow("system, priorities and gates")
        << QByteArrayList{"SY,IP",    "RM,Z120",  "MI,A46",   "MI,H1", "MI,R12",
                          "SY.M2,ND", "SY.M4,ND", "SY.M4,NE", "LI,H5", "LI,R2"}
        << Expect([](DeviceConfig &c) {
               c.System.PowerUpMode = 2;
               c.System.ZoneOffset = 15;
               c.System.MicPriorityAttenuation = 46;
               c.System.MicPriorityHold = 0;
               c.System.MicPriorityRelease = 11;
               c.System.MicGates = 0xD;
               c.System.LinePriorityHold = 4;
               c.System.LinePriorityRelease = 1;
           });
    QTest::newRow("system, emergency") << QByteArrayList{"SY.EM,NC", "SY.EM,SL8", "SY.EM,L69"}
                                       << Expect([](DeviceConfig &c) {
                                              c.System.MuteContactsNO = false;
                                              c.System.EMSource = 8;
                                              c.System.EMLevel = 69;
                                          });
    // Microphone sources follow the eight lines, so microphone 4 is 8 + 4 = 12. The commands after
    // it set the power-up mode, the access contacts and the mute contacts to values a fresh mixer
    // already has, so nothing else may differ.
    QTest::newRow("emergency sources") << QByteArrayList{"SY.EM,SM4", "SY,ID", "SY,IF", "PM,I", "SY.EM,NO"}
                                       << Expect([](DeviceConfig &c) { c.System.EMSource = 12; });
    QTest::newRow("emergency source off") << QByteArrayList{"SY.EM,SM1", "SY.EM,SO"} << Expect([](DeviceConfig &) {});
}

void TestSimulator::writeCommands()
{
    QFETCH(QByteArrayList, bodies);
    QFETCH(DeviceConfig, expected);

    MixerSimulator mixer;
    for (const QByteArray &body : bodies) {
        const QByteArray reply = mixer.Execute(body);
        // A "!" marks a refusal. The replies checked here must not contain one, so labels in this
        // table must not contain "!" either, because the reply echoes the command.
        QVERIFY2(!reply.contains('!'), reply.constData());
        QVERIFY(reply.startsWith('<') && reply.endsWith("/>"));
        QVERIFY(reply.size() <= MixerSimulator::MaxReplyLength);
    }
    QVERIFY2(mixer.Config() == expected, qPrintable(Differences(mixer.Config(), expected)));
}

// The body is "SY,K", four digits of the current key and four digits of the new one. The key
// column is the key in force after the last command, and lastAccepted concerns the last command
// alone.
void TestSimulator::installerKey_data()
{
    QTest::addColumn<QByteArrayList>("bodies");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<bool>("lastAccepted");

    QTest::newRow("right old key") << QByteArrayList{"SY,K57681234"} << QByteArray("1234") << true;
    QTest::newRow("wrong old key") << QByteArrayList{"SY,K12345678"} << QByteArray("5768") << false;
    // After a change the first key no longer counts: the second command still names it and is
    // refused, while the key set by the first command stays.
    QTest::newRow("old key after change")
        << QByteArrayList{"SY,K57681234", "SY,K57688888"} << QByteArray("1234") << false;
    QTest::newRow("changed twice") << QByteArrayList{"SY,K57681234", "SY,K12348765"} << QByteArray("8765") << true;
    // Shows that a refused command leaves the key untouched, also when its old half is right: a 9
    // in the new key or a wrong number of digits is enough for the refusal.
    QTest::newRow("new key with 9") << QByteArrayList{"SY,K57681239"} << QByteArray("5768") << false;
    QTest::newRow("seven digits") << QByteArrayList{"SY,K5768123"} << QByteArray("5768") << false;
    QTest::newRow("nine digits") << QByteArrayList{"SY,K576812345"} << QByteArray("5768") << false;
}

void TestSimulator::installerKey()
{
    QFETCH(QByteArrayList, bodies);
    QFETCH(QByteArray, key);
    QFETCH(bool, lastAccepted);

    MixerSimulator mixer;
    QCOMPARE(mixer.InstallerKey(), QByteArray("5768"));
    QByteArray reply;
    for (const QByteArray &body : bodies)
        reply = mixer.Execute(body);
    QCOMPARE(mixer.InstallerKey(), key);
    QCOMPARE(!reply.contains('!'), lastAccepted);
    // The keys never come back on the line.
    QVERIFY2(!reply.contains(bodies.last().mid(4, 4)), reply.constData());
    // The installer key is kept outside the configuration, so changing it must leave Config()
    // equal to that of a fresh mixer.
    QVERIFY(mixer.Config() == MixerSimulator().Config());
}

void TestSimulator::queries_data()
{
    QTest::addColumn<QByteArrayList>("setup");
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QStringList>("rules");
    QTest::addColumn<QByteArrayList>("values");

    // One pair of rules serves microphones and lines, because both answer in the form "q=e, pri =
    // off". The first rule cuts the enable letter and the second the priority word, whose offset 8
    // covers ", pri = ".
    const QStringList micRule{"mark|q=|2|, pri", "mark|, pri|8|/>"};
    const QByteArrayList none;

    // The first rule checks the echoed command and the second the version number, which starts at
    // position 11 of "<sy,vq=sw:1.05/>".
    QTest::newRow("version") << none << QByteArray("SY,VQ") << QStringList{"part|1|6", "part|11|4"}
                             << QByteArrayList{"<sy,vq", "1.05"};
    QTest::newRow("zone label") << none << QByteArray("Z1,LQ") << QStringList{"tail|7"} << QByteArrayList{"Foyer Left"};
    QTest::newRow("level mute") << none << QByteArray("Z1.MU,LQ") << QStringList{"tail|10"} << QByteArrayList{"mute"};
    QTest::newRow("level 0") << none << QByteArray("Z2.MU,LQ") << QStringList{"tail|10"} << QByteArrayList{"0"};
    QTest::newRow("level 20") << none << QByteArray("Z3.MU,LQ") << QStringList{"tail|10"} << QByteArrayList{"20"};
    QTest::newRow("source") << none << QByteArray("Z1.MU,SQ") << QStringList{"tail|10"} << QByteArrayList{"3"};
    QTest::newRow("mic on, priority off") << none << QByteArray("Z1.M1,Q") << micRule << QByteArrayList{"e", "off"};
    QTest::newRow("mic off") << none << QByteArray("Z1.M2,Q") << micRule << QByteArrayList{"d", "off"};
    QTest::newRow("mic priority") << none << QByteArray("Z1.M3,Q") << micRule << QByteArrayList{"e", "on"};
    QTest::newRow("line on") << none << QByteArray("Z1.L8,Q") << micRule << QByteArrayList{"e", "off"};
    QTest::newRow("line priority") << none << QByteArray("Z1.L6,Q") << micRule << QByteArrayList{"d", "on"};
    QTest::newRow("stereo") << none << QByteArray("SY.Z1,Q") << QStringList{"tail|10"} << QByteArrayList{"s"};
    QTest::newRow("mono") << none << QByteArray("SY.Z2,Q") << QStringList{"tail|10"} << QByteArrayList{"m"};
    QTest::newRow("eq") << none << QByteArray("Z1.MU,EQ")
                        << QStringList{"mark|t =|4|, m =", "mark|, m =|6|, b =", "mark|, b =|6|/>"}
                        << QByteArrayList{"+2", "0", "-14"};
    // "x" is the maximum and "n" the minimum. The rows below show that a minimum of 62 reads
    // "mute" while a maximum of 62 stays a number.
    const QStringList limitRule{"mark|x=|2|, n=", "mark|, n=|4|/>"};
    QTest::newRow("limits 62 and mute") << none << QByteArray("Z1.MU,MQ") << limitRule << QByteArrayList{"62", "mute"};
    QTest::newRow("limits 0 and 61") << none << QByteArray("Z2.MU,MQ") << limitRule << QByteArrayList{"0", "61"};
    QTest::newRow("page trigger vox") << none << QByteArray("Z1.PM,TQ") << QStringList{"tail|12"}
                                      << QByteArrayList{"vox"};
    QTest::newRow("page trigger access") << none << QByteArray("Z2.PM,TQ") << QStringList{"tail|12"}
                                         << QByteArrayList{"access"};
    QTest::newRow("page trigger off") << none << QByteArray("Z3.PM,TQ") << QStringList{"tail|12"}
                                      << QByteArrayList{"off"};
    QTest::newRow("group 135 enabled") << none << QByteArray("G1,Q") << QStringList{"mark|q=|2|/>"}
                                       << QByteArrayList{"135e"};
    QTest::newRow("group empty") << none << QByteArray("G2,Q") << QStringList{"mark|q=|2|/>"}
                                 << QByteArrayList{"empty"};
    // Without members an enabled group reports a bare "e", while a disabled one reports the word
    // "empty". A reader of this reply must not take the "e" that begins "empty" for the enable
    // letter.
    QTest::newRow("group enabled without members")
        << none << QByteArray("G3,Q") << QStringList{"mark|q=|2|/>"} << QByteArrayList{"e"};
    QTest::newRow("group disabled") << none << QByteArray("G4,Q") << QStringList{"mark|q=|2|/>"}
                                    << QByteArrayList{"12d"};
    QTest::newRow("group level") << none << QByteArray("G1.MU,LQ") << QStringList{"tail|10"} << QByteArrayList{"61"};
    QTest::newRow("input label") << none << QByteArray("L1,LQ") << QStringList{"tail|7"} << QByteArrayList{"Mic Desk"};
    QTest::newRow("gain +12") << none << QByteArray("L1,GQ") << QStringList{"tail|7"} << QByteArrayList{"+12"};
    QTest::newRow("gain -12") << none << QByteArray("L2,GQ") << QStringList{"tail|7"} << QByteArrayList{"-12"};
    QTest::newRow("gain 0") << none << QByteArray("L3,GQ") << QStringList{"tail|7"} << QByteArrayList{"0"};
    QTest::newRow("power-up default") << none << QByteArray("SY,IQ") << QStringList{"char|8"} << QByteArrayList{"d"};
    QTest::newRow("power-up factory") << QByteArrayList{"SY,IF"} << QByteArray("SY,IQ") << QStringList{"char|8"}
                                      << QByteArrayList{"f"};
    QTest::newRow("power-up last") << QByteArrayList{"SY,IP"} << QByteArray("SY,IQ") << QStringList{"char|8"}
                                   << QByteArrayList{"p"};
    QTest::newRow("zone offset 104") << none << QByteArray("RM,ZQ") << QStringList{"tail|18"} << QByteArrayList{"104"};
    QTest::newRow("zone offset 0") << QByteArrayList{"RM,Z0"} << QByteArray("RM,ZQ") << QStringList{"tail|18"}
                                   << QByteArrayList{"0"};
    QTest::newRow("paging mic offset") << none << QByteArray("PM,ZQ") << QStringList{"tail|17"} << QByteArrayList{"15"};
    QTest::newRow("access out") << none << QByteArray("PM,IQ") << QStringList{"tail|14"} << QByteArrayList{"out"};
    QTest::newRow("access in") << QByteArrayList{"PM,I"} << QByteArray("PM,IQ") << QStringList{"tail|14"}
                               << QByteArrayList{"in"};
    const QStringList pmRule{"mark|att|6|, hold", "mark|, hold|9|, rel", "mark|, rel|8|/>"};
    // The stored hold of 11 and release of 0 come back one higher, as 12 and 1.
    QTest::newRow("paging mic priority") << none << QByteArray("PM,Q") << pmRule << QByteArrayList{"0", "12", "1"};
    // The older query PM,AQ gives the same layout as PM,Q, so the same rules must fit both.
    QTest::newRow("paging mic priority, early form")
        << QByteArrayList{"PM,A3"} << QByteArray("PM,AQ") << pmRule << QByteArrayList{"3", "12", "1"};
    QTest::newRow("mic priority") << none << QByteArray("MI,Q")
                                  << QStringList{"mark|attn|7|dB, hold", "mark|dB, hold|11|s, rel", "mark|s, rel|9|s/>"}
                                  << QByteArrayList{"46", "3", "5"};
    QTest::newRow("line priority") << none << QByteArray("LI,Q")
                                   << QStringList{"mark|hold|7|s, rel", "mark|s, rel|9|s/>"}
                                   << QByteArrayList{"1", "12"};
    const QStringList emRule{"mark|q=|2|, s=", "mark|, s=|4|, l=", "mark|, l=|4|/>"};
    QTest::newRow("emergency line") << none << QByteArray("SY.EM,Q") << emRule << QByteArrayList{"nc", "l3", "20"};
    QTest::newRow("emergency mic") << QByteArrayList{"SY.EM,SM2", "SY.EM,NO", "SY.EM,L0"} << QByteArray("SY.EM,Q")
                                   << emRule << QByteArrayList{"no", "m2", "0"};
    // The level can still be set and read back while the source is off, so "off" does not hide it.
    QTest::newRow("emergency off") << QByteArrayList{"SY.EM,SO", "SY.EM,L69"} << QByteArray("SY.EM,Q") << emRule
                                   << QByteArrayList{"nc", "off", "69"};
    QTest::newRow("gate 1 on") << none << QByteArray("SY.M1,NQ") << QStringList{"tail|12"} << QByteArrayList{"on"};
    QTest::newRow("gate 2 off") << none << QByteArray("SY.M2,NQ") << QStringList{"tail|12"} << QByteArrayList{"off"};
    QTest::newRow("gate 4 on") << none << QByteArray("SY.M4,NQ") << QStringList{"tail|12"} << QByteArrayList{"on"};
    QTest::newRow("longest label") << QByteArrayList{"Z8,L=" + QByteArray(MixerSimulator::LabelCapacity, 'x')}
                                   << QByteArray("Z8,LQ") << QStringList{"tail|7"}
                                   << QByteArrayList{QByteArray(MixerSimulator::LabelCapacity, 'x')};
}

void TestSimulator::queries()
{
    QFETCH(QByteArrayList, setup);
    QFETCH(QByteArray, query);
    QFETCH(QStringList, rules);
    QFETCH(QByteArrayList, values);

    MixerSimulator mixer;
    mixer.SetConfig(QueryState());
    // The setup goes in through Execute, so a row that fails here has a faulty setup and says
    // nothing about the query under test.
    for (const QByteArray &body : setup)
        QVERIFY(!mixer.Execute(body).contains('!'));
    const DeviceConfig before = mixer.Config();

    // Through the line, as the program asks.
    const QByteArray reply = mixer.Feed(Framed(query), 0);
    // The lead-in of a reply is the command in lower case. Rules that cut at fixed positions rest
    // on this, since the value starts right behind it.
    QVERIFY2(reply.startsWith('<' + query.toLower()), reply.constData());
    QVERIFY(reply.endsWith("/>"));
    QVERIFY2(reply.size() <= MixerSimulator::MaxReplyLength, reply.constData());
    QVERIFY2(!reply.contains('!'), reply.constData());
    QCOMPARE(rules.size(), values.size());
    for (int i = 0; i < rules.size(); ++i)
        QCOMPARE(Cut(reply, rules.at(i)), values.at(i));
    // A query must not change the configuration it reports.
    QVERIFY(mixer.Config() == before);
}

void TestSimulator::refused_data()
{
    QTest::addColumn<QByteArray>("body");

    // Each body breaks one rule of the grammar: an index outside its range, a number past its
    // limit (63 for a level, 70 for the emergency level), a leading zero, a missing sign or
    // letter, lower-case letters, a trailing blank, or a command a target does not take. The last
    // entry is one string, as the two literals join: a label of 33 characters. The empty body gets
    // a name of its own, so that its row can be told apart in the output.
    for (const char *body : {"",
                             "XX",
                             "Z9.MU,L3",
                             "Z0.MU,L3",
                             "G5,E",
                             "L9,G0",
                             "Z1.MU,L63",
                             "Z1.MU,L03",
                             "Z1.MU,L-3",
                             "Z1.MU,L",
                             "Z1.MU,S0",
                             "Z1.MU,S9",
                             "Z1.MU,MX63",
                             "Z1.MU,T2",
                             "Z1.MU,X+2",
                             "G1.MU,MX3",
                             "G1.MU,T+2",
                             "G1.MU,EQ",
                             "G1.PM,TV",
                             "Z1.M5,E",
                             "Z1.M1,X",
                             "Z1.L9,E",
                             "Z1.L1,T",
                             "Z1,E",
                             "Z1,ZA1",
                             "G1,ZA9",
                             "G1,ZR",
                             "G1,ZA1x",
                             "Z1.PM,T",
                             "Z1.PM,TX",
                             "Z1,Q",
                             "SY.Z3,S",
                             "SY.Z3,Q",
                             "SY.Z1,X",
                             "L1,G+13",
                             "L1,G12",
                             "L1,X",
                             "RM,Z7",
                             "RM,Z128",
                             "PM,Z16",
                             "PM,A47",
                             "PM,H0",
                             "PM,H13",
                             "MI,R0",
                             "LI,A3",
                             "SY.M5,NE",
                             "SY.M1,NX",
                             "SY.EM,SL9",
                             "SY.EM,SM5",
                             "SY.EM,SX",
                             "SY.EM,L70",
                             "SY,IX",
                             "SY,I",
                             "z1.mu,l3",
                             "Z1.MU,L3 ",
                             "Z1,L="
                             "123456789012345678901234567890123"})
        QTest::newRow(*body ? body : "empty body") << QByteArray(body);
}

void TestSimulator::refused()
{
    QFETCH(QByteArray, body);

    MixerSimulator mixer;
    const QByteArray reply = mixer.Feed(Framed(body), 0);
    QVERIFY2(reply.contains('!'), reply.constData());
    QVERIFY(reply.startsWith('<') && reply.endsWith("/>"));
    QVERIFY(reply.size() <= MixerSimulator::MaxReplyLength);
    // A refused command must be refused as a whole, with no part of it applied.
    QVERIFY2(mixer.Config() == MixerSimulator().Config(),
             qPrintable(Differences(mixer.Config(), MixerSimulator().Config())));
}

void TestSimulator::framing()
{
    MixerSimulator mixer;
    // Noise between frames is lost; a frame may come in several chunks.
    QCOMPARE(mixer.Feed("\r\nxx<Z1.MU", 0), QByteArray());
    QCOMPARE(mixer.Feed(",L20/", 5), QByteArray());
    // The frame is complete just when its ">" arrives, even though "/" came in the chunk before,
    // so the two earlier calls return nothing.
    QCOMPARE(mixer.Feed(">", 10), QByteArray("<z1.mu,l20/>"));
    QCOMPARE(mixer.Config().Outputs[0].Level, 20);

    // Two frames in one chunk get two replies, in order.
    QCOMPARE(mixer.Feed("<Z1.MU,L21/><Z1.MU,LQ/>", 20), QByteArray("<z1.mu,l21/><z1.mu,lq21/>"));

    // A frame cut short by the next one is refused, the next one answered.
    const QByteArray replies = mixer.Feed("<Z1.MU,L2<Z1.MU,L22/>", 30);
    QVERIFY2(replies.startsWith("<z1.mu,l2!/>"), replies.constData());
    QVERIFY(replies.endsWith("<z1.mu,l22/>"));
    QCOMPARE(mixer.Config().Outputs[0].Level, 22);

    // A frame that never ends is refused once, and the line recovers.
    QByteArray endless = "<Z1,L=" + QByteArray(MixerSimulator::MaxFrameLength + 10, 'a');
    const QByteArray overflow = mixer.Feed(endless, 40);
    QCOMPARE(overflow.count('!'), 1);
    // What is left of the overlong frame, up to its "/>", is thrown away without a second refusal,
    // and the next "<" starts afresh. The label it would have set must still be the factory one.
    QCOMPARE(mixer.Feed("aaaa/><SY,VQ/>", 50), QByteArray("<sy,vq=sw:1.05/>"));
    QCOMPARE(mixer.Config().Outputs[0].Name, QByteArray("Zone 1"));
    // Counts refused frames as well: the level, the two in one chunk, the cut one and the one
    // after it, the endless one and the version query make 7.
    QCOMPARE(mixer.FramesReceived(), 7);
}

void TestSimulator::pieceBuffer_data()
{
    QTest::addColumn<int>("frameLength");
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<bool>("applied");

    // The gaps bracket the time the mixer needs to empty its buffer: pieces 100 ms apart still
    // lose the frame, 130 ms apart get through. The lengths 16 and 17 bracket the buffer size, as
    // one byte more in the same moment is already too much.
    QTest::newRow("33 with 250 ms pauses") << 33 << 250 << true;
    QTest::newRow("33 in one go") << 33 << 0 << false;
    QTest::newRow("33 with 100 ms gaps") << 33 << 100 << false;
    QTest::newRow("33 with 130 ms gaps") << 33 << 130 << true;
    QTest::newRow("15 in one go") << 15 << 0 << true;
    QTest::newRow("16 in one go") << 16 << 0 << true;
    QTest::newRow("17 in one go") << 17 << 0 << false;
    QTest::newRow("17 with a pause") << 17 << 250 << true;
    QTest::newRow("40 with 250 ms pauses") << 40 << 250 << true;
}

void TestSimulator::pieceBuffer()
{
    QFETCH(int, frameLength);
    QFETCH(int, gapMs);
    QFETCH(bool, applied);

    // "<Z1,L=" + name + "/>": the name makes up the length.
    const QByteArray name = QByteArray("Garden Terrace West Wing ABCDEFGH").left(frameLength - 8);
    const QByteArray frame = Framed("Z1,L=" + name);
    QCOMPARE(frame.size(), frameLength);

    MixerSimulator mixer;
    QByteArray replies;
    qint64 now = 1000;
    // Cuts the frame into buffer-sized pieces. With a gap of 0 the pieces arrive at the same
    // moment, which is how a sender without pauses looks to the mixer.
    for (int at = 0; at < frame.size(); at += MixerSimulator::BufferLength) {
        replies += mixer.Feed(frame.mid(at, MixerSimulator::BufferLength), now);
        now += gapMs;
    }
    QCOMPARE(!replies.contains('!'), applied);
    // A frame that overran the buffer must leave the factory label, not a shortened one.
    QCOMPARE(mixer.Config().Outputs[0].Name, applied ? name : QByteArray("Zone 1"));

    // Rounds up to whole pieces: with 16-byte pieces, 33 bytes make (33 + 15) / 16 = 3. At 250 ms
    // gaps the last one then arrives at 1000 + 2 * 250 = 1500.
    const int pieces = (frameLength + MixerSimulator::BufferLength - 1) / MixerSimulator::BufferLength;
    QCOMPARE(mixer.Arrivals().size(), pieces);
    QCOMPARE(mixer.Arrivals().last().AtMs, 1000 + (pieces - 1) * gapMs);
    QCOMPARE(mixer.Arrivals().first().Bytes, frame.left(MixerSimulator::BufferLength));
}

void TestSimulator::earlyDevice_data()
{
    // False means that a mixer of version 1.04 refuses the query. A current one must answer each
    // row.
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<bool>("earlyAnswers");

    QTest::newRow("zone label") << QByteArray("Z1,LQ") << false;
    QTest::newRow("group label") << QByteArray("G4,LQ") << false;
    QTest::newRow("input label") << QByteArray("L8,LQ") << false;
    QTest::newRow("gate") << QByteArray("SY.M1,NQ") << false;
    QTest::newRow("paging mic priority") << QByteArray("PM,Q") << false;
    QTest::newRow("paging mic, early form") << QByteArray("PM,AQ") << true;
    QTest::newRow("level") << QByteArray("Z1.MU,LQ") << true;
    QTest::newRow("version") << QByteArray("SY,VQ") << true;
    QTest::newRow("mic priority") << QByteArray("MI,Q") << true;
}

void TestSimulator::earlyDevice()
{
    QFETCH(QByteArray, query);
    QFETCH(bool, earlyAnswers);

    MixerSimulator current;
    QVERIFY(!current.IsEarlyDevice());
    const QByteArray currentReply = current.Execute(query);
    QVERIFY2(!currentReply.contains('!'), currentReply.constData());

    MixerSimulator early;
    early.SetVersion("1.04");
    QVERIFY(early.IsEarlyDevice());
    const QByteArray earlyReply = early.Execute(query);
    QCOMPARE(!earlyReply.contains('!'), earlyAnswers);
    // The version reply is left out of the comparison because it contains the version, which
    // differs between the two mixers by design.
    if (earlyAnswers && query != "SY,VQ")
        QCOMPARE(earlyReply, currentReply);
    // An early mixer takes labels and gates even though it cannot report them.
    QVERIFY(!early.Execute("Z1,L=Hall").contains('!'));
    QVERIFY(!early.Execute("SY.M1,ND").contains('!'));
}

void TestSimulator::powerUp_data()
{
    QTest::addColumn<QByteArrayList>("bodies");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("mode");

    // SY,SD stores the present state and SY,R restarts the mixer. In factory mode the restart
    // ignores the stored level 5 and returns to 61.
    QTest::newRow("factory") << QByteArrayList{"SY,IF", "Z1.MU,L5", "SY,SD", "Z1.MU,L9", "SY,R"} << 61 << 0;
    QTest::newRow("stored defaults") << QByteArrayList{"SY,ID", "Z1.MU,L5", "SY,SD", "Z1.MU,L9", "SY,R"} << 5 << 1;
    // With nothing stored, the defaults mode falls back to the factory level, yet the mode itself
    // stays 1 after the restart.
    QTest::newRow("defaults never stored") << QByteArrayList{"SY,ID", "Z1.MU,L9", "SY,R"} << 61 << 1;
    // The mode is changed after the state was stored and still comes out as 1, so a restart must
    // keep the current mode and not take it from the stored state.
    QTest::newRow("mode changed after storing")
        << QByteArrayList{"Z1.MU,L5", "SY,SD", "SY,ID", "Z1.MU,L9", "SY,R"} << 5 << 1;
    // In this mode the last level survives the restart without any SY,SD.
    QTest::newRow("last") << QByteArrayList{"SY,IP", "Z1.MU,L9", "SY,R"} << 9 << 2;
}

void TestSimulator::powerUp()
{
    QFETCH(QByteArrayList, bodies);
    QFETCH(int, level);
    QFETCH(int, mode);

    MixerSimulator mixer;
    // The version and the key are set to other than their initial values first, so that the checks
    // at the end can show that a restart leaves both alone.
    mixer.SetVersion("1.07");
    QVERIFY(!mixer.Execute("SY,K57681111").contains('!'));
    for (const QByteArray &body : bodies)
        QVERIFY(!mixer.Execute(body).contains('!'));
    QCOMPARE(mixer.Config().Outputs[0].Level, level);
    QCOMPARE(mixer.Config().System.PowerUpMode, mode);
    QCOMPARE(mixer.Version(), QByteArray("1.07"));
    QCOMPARE(mixer.InstallerKey(), QByteArray("1111"));
}

void TestSimulator::silentAndDropped()
{
    SimulatorOptions options;
    options.Silent = true;
    MixerSimulator silent(options);
    QCOMPARE(silent.Feed("<Z1.MU,L7/>", 0), QByteArray());
    QCOMPARE(silent.Feed("<SY,VQ/>", 300), QByteArray());
    // Silence concerns the replies alone: the command was carried out, and -1 says that no reply
    // is waiting.
    QCOMPARE(silent.Config().Outputs[0].Level, 7);
    QCOMPARE(silent.NextReplyDueMs(), -1);

    options = {};
    options.DropEvery = 3;
    MixerSimulator dropping(options);
    QByteArrayList replies;
    // Counting from 1, replies 3 and 6 are lost, which are those for levels 2 and 5. A dropped
    // reply comes back as an empty array, so the list keeps one entry for each command.
    for (int i = 0; i < 7; ++i)
        replies << dropping.Feed("<Z2.MU,L" + QByteArray::number(i) + "/>", 300 * i);
    QCOMPARE(replies,
             (QByteArrayList{"<z2.mu,l0/>", "<z2.mu,l1/>", "", "<z2.mu,l3/>", "<z2.mu,l4/>", "", "<z2.mu,l6/>"}));
    QCOMPARE(dropping.Config().Outputs[1].Level, 6);
}

void TestSimulator::longAndLate()
{
    SimulatorOptions options;
    options.LongReplies = true;
    MixerSimulator padded(options);
    const QByteArray ack = padded.Feed("<Z1.MU,L7/>", 0);
    QCOMPARE(ack.size(), MixerSimulator::LongReplyLength);
    // The padding stands between the text and the closing, so both ends of the reply look normal
    // and just its length gives it away.
    QVERIFY(ack.startsWith("<z1.mu,l7") && ack.endsWith("/>"));
    // The read-back's cut of a 64-byte read misses the end of such a reply.
    QVERIFY(!ack.left(LinePort::ReadSize).contains("/>"));

    options = {};
    options.ReplyDelayMs = 150;
    MixerSimulator late(options);
    QCOMPARE(late.Feed("<SY,VQ/>", 1000), QByteArray());
    // The due time is the arrival plus the delay, 1000 + 150. One millisecond earlier nothing may
    // come out, and once the reply is taken nothing is left waiting.
    QCOMPARE(late.NextReplyDueMs(), 1150);
    QCOMPARE(late.TakeReplies(1149), QByteArray());
    QCOMPARE(late.TakeReplies(1150), QByteArray("<sy,vq=sw:1.05/>"));
    QCOMPARE(late.NextReplyDueMs(), -1);

    options = {};
    // This option alters the report for an offset of 104 alone, which then reads "14". The second
    // offset, 112, shows that others are still reported as they were set.
    options.ReportOffset14 = true;
    MixerSimulator report14(options);
    report14.Execute("RM,Z104");
    QCOMPARE(Tail(report14.Execute("RM,ZQ"), 18), QByteArray("14"));
    report14.Execute("RM,Z112");
    QCOMPARE(Tail(report14.Execute("RM,ZQ"), 18), QByteArray("112"));
}

void TestSimulator::lineInVirtualTime()
{
    SimulatorOptions options;
    options.LongReplies = true;
    options.ReplyDelayMs = 30;
    MixerSimulator mixer(options);
    VirtualClock clock;
    SimulatorLine line(mixer, clock);

    // A read ends once 64 bytes are there; the rest of a long reply waits.
    QCOMPARE(line.Write("<SY,VQ/>"), qint64(8));
    QCOMPARE(line.Read().size(), LinePort::ReadSize);
    QCOMPARE(clock.NowMs(), 30);
    // The rest of the reply is less than a full read, so this read waits out its whole time limit
    // before it returns. That is why the clock then stands at the limit past 30 and not at 30.
    QCOMPARE(line.Read().size(), MixerSimulator::LongReplyLength - LinePort::ReadSize);
    QCOMPARE(clock.NowMs(), 30 + LinePort::ReadTimeoutMs);
    // Nothing coming: the read lasts its 100 ms and returns empty.
    QCOMPARE(line.Read(), QByteArray());
    QCOMPARE(clock.NowMs(), 30 + 2 * LinePort::ReadTimeoutMs);

    // A reply later than the read's limit arrives in the next read.
    mixer.Options() = {};
    // The reply is due 150 ms after the write and a read gives up after 100 ms, so the first read
    // is empty and the second gets the reply 50 ms in.
    mixer.Options().ReplyDelayMs = 150;
    line.Write("<Z1.MU,L3/>");
    QCOMPARE(line.Read(), QByteArray());
    QCOMPARE(line.Read(), QByteArray("<z1.mu,l3/>"));

    line.Close();
    // A closed port takes no bytes and passes nothing on, so the level stays 3 from the command
    // before.
    QCOMPARE(line.Write("<Z1.MU,L4/>"), qint64(0));
    QCOMPARE(mixer.Config().Outputs[0].Level, 3);
    QVERIFY(!line.Open(5));
    QVERIFY(line.Open(1));
}

void TestSimulator::shapedReplies_data()
{
    QTest::addColumn<SimulatorOptions>("options");
    QTest::addColumn<QByteArray>("body");
    // What each read returns, one after the other, until one comes back empty.
    QTest::addColumn<QByteArrayList>("reads");

    // A supply of blanks from which the rows take the padding they expect. The lengths add up to
    // full 64-byte reads, as in 14 characters of text and 50 blanks.
    const QByteArray blanks(100, ' ');
    QTest::newRow("cut") << With([](SimulatorOptions &o) { o.CutReplies = 5; }) << QByteArray("SY,VQ")
                         << QByteArrayList{"<sy,v"};
    QTest::newRow("cut an acknowledgement") << With([](SimulatorOptions &o) { o.CutReplies = 10; })
                                            << QByteArray("Z1.MU,L7") << QByteArrayList{"<z1.mu,l7/"};
    QTest::newRow("cut at the reply's length") << With([](SimulatorOptions &o) { o.CutReplies = 16; })
                                               << QByteArray("SY,VQ") << QByteArrayList{"<sy,vq=sw:1.05/>"};
    // The delay goes beyond the first read, so an empty read comes before the cut reply.
    QTest::newRow("cut and late") << With([](SimulatorOptions &o) {
        o.CutReplies = 5;
        o.ReplyDelayMs = 150;
    }) << QByteArray("SY,VQ") << QByteArrayList{"", "<sy,v"};
    // The cut counts bytes of the padded reply: 70 bytes are one full read of 64 and a second of
    // 6, and the closing is lost.
    QTest::newRow("cut a long reply") << With([](SimulatorOptions &o) {
        o.CutReplies = 70;
        o.LongReplies = true;
    }) << QByteArray("SY,VQ") << QByteArrayList{"<sy,vq=sw:1.05" + blanks.left(50), blanks.left(6)};
    // With every reply dropped the expected list is empty, and the single empty read that ends it
    // is added by the test.
    QTest::newRow("cut, every reply dropped") << With([](SimulatorOptions &o) {
        o.CutReplies = 3;
        o.DropEvery = 1;
    }) << QByteArray("SY,VQ") << QByteArrayList{};
    // The refusal is padded to 64 + 23 + 3 = 90 bytes, which puts the "!" into the second read. A
    // program that looks at one read alone sees no sign of the refusal.
    QTest::newRow("long refusal") << With([](SimulatorOptions &o) { o.LongRefusals = true; }) << QByteArray("Z9.MU,L3")
                                  << QByteArrayList{"<z9.mu,l3" + blanks.left(55), blanks.left(23) + "!/>"};
    // The lead-in stops at "k", so the digits of the keys are not echoed in a padded refusal
    // either, and the blanks make up for them.
    QTest::newRow("long refusal of a key change")
        << With([](SimulatorOptions &o) { o.LongRefusals = true; }) << QByteArray("SY,K12345678")
        << QByteArrayList{"<sy,k" + blanks.left(59), blanks.left(23) + "!/>"};
    // A refused prefix applies to whatever body starts with it, so "Z1.MU,L" refuses the query LQ
    // as well as a level command.
    QTest::newRow("long refusal on request") << With([](SimulatorOptions &o) {
        o.LongRefusals = true;
        o.RefusePrefixes = {"Z1.MU,L"};
    }) << QByteArray("Z1.MU,LQ") << QByteArrayList{"<z1.mu,lq" + blanks.left(55), blanks.left(23) + "!/>"};
    QTest::newRow("long refusal, long replies") << With([](SimulatorOptions &o) {
        o.LongRefusals = true;
        o.LongReplies = true;
    }) << QByteArray("Z9.MU,L3") << QByteArrayList{"<z9.mu,l3" + blanks.left(55), blanks.left(23) + "!/>"};
    // Cutting at 80 bytes removes the "!" and the closing, so the refusal can no longer be
    // recognised at all.
    QTest::newRow("long refusal cut before the !") << With([](SimulatorOptions &o) {
        o.LongRefusals = true;
        o.CutReplies = 80;
    }) << QByteArray("Z9.MU,L3") << QByteArrayList{"<z9.mu,l3" + blanks.left(55), blanks.left(16)};
    QTest::newRow("long refusals leave answers alone") << With([](SimulatorOptions &o) { o.LongRefusals = true; })
                                                       << QByteArray("Z1.MU,L7") << QByteArrayList{"<z1.mu,l7/>"};
}

void TestSimulator::shapedReplies()
{
    QFETCH(SimulatorOptions, options);
    QFETCH(QByteArray, body);
    QFETCH(QByteArrayList, reads);

    VirtualLine line(options);
    QByteArrayList got{line.Ask(body)};
    // Reads once more than the row lists, so that bytes arriving after the expected ones fail the
    // comparison. With an empty list the read in Ask() is already that extra one.
    while (got.size() <= reads.size())
        got << line.Port.Read();
    QCOMPARE(got, reads + QByteArrayList{QByteArray()});
    // However the reply is shaped, the mixer carried out what it took.
    if (body == "Z1.MU,L7")
        QCOMPARE(line.Mixer.Config().Outputs[0].Level, 7);
}

void TestSimulator::noise()
{
    const QByteArrayList bodies{"SY,VQ", "Z1.MU,L7", "Z9.MU,L3", "Z1,LQ", "SY.EM,Q"};
    SimulatorOptions options;
    options.NoiseReplies = true;

    // Enough replies that a "/>" would turn up among random bytes that
    // were not kept from making one.
    MixerSimulator mixer(options);
    const int count = 20000;
    int refusals = 0;
    int brackets = 0;
    QSet<QByteArray> distinct;
    for (int i = 0; i < count; ++i) {
        const QByteArray reply = mixer.Feed(Framed(bodies.at(i % bodies.size())), i);
        // Shown as hex on failure, because noise may hold bytes that cannot be printed.
        QVERIFY2(reply.size() >= MixerSimulator::NoiseMinLength && reply.size() <= MixerSimulator::NoiseMaxLength,
                 reply.toHex().constData());
        QVERIFY2(!reply.contains("/>"), reply.toHex().constData());
        refusals += reply.contains('!');
        brackets += reply.contains('<');
        distinct.insert(reply);
    }
    // Roughly a third of the noise replies must contain a "!": between 6000 and 7400 of the 20000.
    // The noise comes from a seed, so the count is the same in each run.
    QVERIFY2(refusals > count * 3 / 10 && refusals < count * 37 / 100, qPrintable(QString::number(refusals)));
    QVERIFY(brackets > 0);
    QVERIFY(distinct.size() > count * 99 / 100);
    // Noise replaces the replies, not the work: the level command among the bodies was still
    // carried out.
    QCOMPARE(mixer.Config().Outputs[0].Level, 7);

    // On the line the same seed gives the same noise, another seed other noise.
    const auto listen = [&bodies](const SimulatorOptions &with) {
        VirtualLine line(with);
        QByteArrayList replies;
        for (const QByteArray &body : bodies)
            replies << line.Ask(body);
        return replies;
    };
    const QByteArrayList replies = listen(options);
    QCOMPARE(replies.size(), bodies.size());
    QVERIFY(!replies.contains(QByteArray()));
    QCOMPARE(listen(options), replies);
    options.NoiseSeed = 2;
    QVERIFY(listen(options) != replies);

    // Noise can be cut and delayed like any reply.
    options.CutReplies = 12;
    options.ReplyDelayMs = 150;
    VirtualLine line(options);
    QCOMPARE(line.Ask("SY,VQ"), QByteArray());
    QCOMPARE(line.Port.Read().size(), 12);
}

void TestSimulator::floodRate()
{
    SimulatorOptions options;
    options.Flood = true;
    MixerSimulator mixer(options);

    // 9600 baud carries 960 bytes a second, also when taken a little at a time.
    QCOMPARE(mixer.TakeReplies(1000), QByteArray(960, 'A'));
    qsizetype taken = 0;
    // At 0.96 bytes a millisecond, some of these takes return nothing. The fraction has to be
    // carried over from take to take, or the sum would fall short of 960.
    for (qint64 at = 1001; at <= 2000; ++at)
        taken += mixer.TakeReplies(at).size();
    QCOMPARE(taken, 960);
    // By 2000 ms exactly 1920 bytes have gone out. Byte 1921 is complete at 1921 / 0.96 = 2001.04
    // ms, rounded up to 2002.
    QCOMPARE(mixer.NextReplyDueMs(), 2002);

    // A flood nobody took for an hour is no more than one take's limit.
    QCOMPARE(mixer.TakeReplies(2000 + 3600 * 1000).size(), MixerSimulator::FloodTakeLimit);
    // What exceeds the limit is given up and not kept for the next take, so a second take at the
    // same moment is empty.
    QCOMPARE(mixer.TakeReplies(2000 + 3600 * 1000), QByteArray());

    // A reply goes out whole among the "A"s, at its moment.
    mixer.Receive("<SY,VQ/>", 3602500);
    const QByteArray line = mixer.TakeReplies(3603000);
    QCOMPARE(line.size(), 960 + 16);
    // The command arrives 500 ms after the last take, when 500 * 0.96 = 480 bytes of flood have
    // gone by. The reply's 16 bytes come on top of the flood and do not replace any of it.
    QCOMPARE(line.indexOf("<sy,vq=sw:1.05/>"), 480);
    QCOMPARE(QByteArray(line).remove(480, 16), QByteArray(960, 'A'));

    // Switched on later, the flood starts then, with nothing owed from before.
    MixerSimulator quiet;
    QCOMPARE(quiet.TakeReplies(5000), QByteArray());
    QCOMPARE(quiet.NextReplyDueMs(), -1);
    // The empty take at 5000 marks the time from which the flood counts: 500 ms later 480 bytes
    // are due, not the 5280 that would have gathered since 0.
    quiet.Options().Flood = true;
    QCOMPARE(quiet.TakeReplies(5500), QByteArray(480, 'A'));
}

void TestSimulator::floodOnTheLine_data()
{
    QTest::addColumn<SimulatorOptions>("options");
    QTest::addColumn<QByteArray>("reply");

    QTest::newRow("flood") << With([](SimulatorOptions &o) { o.Flood = true; }) << QByteArray("<sy,vq=sw:1.05/>");
    QTest::newRow("flood, late") << With([](SimulatorOptions &o) {
        o.Flood = true;
        o.ReplyDelayMs = 300;
    }) << QByteArray("<sy,vq=sw:1.05/>");
    QTest::newRow("flood, cut") << With([](SimulatorOptions &o) {
        o.Flood = true;
        o.CutReplies = 5;
    }) << QByteArray("<sy,v");
    QTest::newRow("flood, silent") << With([](SimulatorOptions &o) {
        o.Flood = true;
        o.Silent = true;
    }) << QByteArray();
}

void TestSimulator::floodOnTheLine()
{
    QFETCH(SimulatorOptions, options);
    QFETCH(QByteArray, reply);

    VirtualLine line(options);
    // Unasked, a read fills at the line's speed: 64 bytes take 67 ms.
    QCOMPARE(line.Port.Read(), QByteArray(LinePort::ReadSize, 'A'));
    // 64 bytes at 960 bytes a second take 66.7 ms, rounded up to whole milliseconds. The read ends
    // on being full, well before its time limit.
    QCOMPARE(line.Clock.NowMs(), 67);

    // Asked, the reply comes among the "A"s; the program's reads never see
    // an end of anything else.
    line.Port.Write("<SY,VQ/>");
    QByteArray stream;
    // 50 reads of 64 bytes cover about 3.3 seconds, enough for the reply that is 300 ms late to be
    // among them.
    for (int read = 0; read < 50; ++read) {
        const QByteArray got = line.Port.Read();
        QCOMPARE(got.size(), LinePort::ReadSize);
        stream += got;
    }
    if (!reply.isEmpty()) {
        // The reply may lie across two reads, so it is searched in the joined stream. Once it is
        // removed, nothing but "A" may remain. For the silent row there is nothing to remove.
        const qsizetype at = stream.indexOf(reply);
        QVERIFY2(at >= 0, stream.constData());
        stream.remove(at, reply.size());
    }
    QCOMPARE(stream, QByteArray(stream.size(), 'A'));
}

void TestSimulator::swappedMixer_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<bool>("labelsAfter");

    QTest::newRow("for an early one") << QByteArray("1.05") << QByteArray("1.04") << false;
    QTest::newRow("for a later one") << QByteArray("1.04") << QByteArray("1.07") << true;
    // This version contains a "!" although the reply is no refusal, and a version that is not a
    // number must not make the mixer count as an early one.
    QTest::newRow("for one that reports garble") << QByteArray("1.05") << QByteArray("x!yz") << true;
}

void TestSimulator::swappedMixer()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(bool, labelsAfter);

    VirtualLine line;
    // The version is changed on a running line, as if another mixer had been plugged in, and the
    // next replies must follow the new version without a restart.
    line.Mixer.SetVersion(before);
    QCOMPARE(line.Ask("SY,VQ"), "<sy,vq=sw:" + before + "/>");
    line.Mixer.SetVersion(after);
    QCOMPARE(line.Ask("SY,VQ"), "<sy,vq=sw:" + after + "/>");
    QCOMPARE(!line.Ask("Z1,LQ").contains('!'), labelsAfter);
}

// A mixer confused on purpose: a stale echo repeats the reply before and
// carries nothing out, a copy of every reply follows later, and without
// echoes the lead-in keeps its length and a query's "q", naming no command.
void TestSimulator::confusedReplies()
{
    MixerSimulator stale;
    stale.Options().StalePrefixes = {"Z1.MU,L3"};
    QCOMPARE(stale.Feed("<Z1.MU,L7/>", 0), QByteArray("<z1.mu,l7/>"));
    // The prefix "Z1.MU,L3" also matches L30. The answer is the reply to the command before, so it
    // names level 7, and the level must still be 7 afterwards.
    QCOMPARE(stale.Feed("<Z1.MU,L30/>", 300), QByteArray("<z1.mu,l7/>"));
    QCOMPARE(stale.Config().Outputs[0].Level, 7);

    MixerSimulator twice;
    twice.Options().RepeatAfterMs = 90;
    QCOMPARE(twice.Feed("<Z1.MU,L7/>", 0), QByteArray("<z1.mu,l7/>"));
    // The copies are due 90 ms after their originals, at 90 and 140. The second reply at 50
    // therefore comes alone, and both copies follow in order at 140.
    QCOMPARE(twice.Feed("<Z2.MU,L8/>", 50), QByteArray("<z2.mu,l8/>"));
    QCOMPARE(twice.NextReplyDueMs(), qint64(90));
    QCOMPARE(twice.TakeReplies(140), QByteArray("<z1.mu,l7/><z2.mu,l8/>"));

    MixerSimulator echoless;
    echoless.Options().NoEchoes = true;
    // Each character of the command's echo becomes a "#": "Z1.MU,L20" has 9. A query keeps its "q"
    // and the value behind it, so positions in the reply still fit.
    QCOMPARE(echoless.Feed("<Z1.MU,L20/>", 0), QByteArray("<#########/>"));
    QCOMPARE(echoless.Feed("<Z1.MU,LQ/>", 150), QByteArray("<#######q20/>"));
    QCOMPARE(echoless.Feed("<Z1.M1,E/>", 300), QByteArray("<#######/>"));
    QCOMPARE(echoless.Feed("<Z1.M1,Q/>", 450), QByteArray("<######q=e, pri = off/>"));
    // The "!" belongs to the label and vanishes with the echo, so this accepted command does not
    // look refused. In the next reply the "!" stands behind the lead-in and is kept.
    QCOMPARE(echoless.Feed("<Z1,L=Hi!/>", 600), QByteArray("<########/>"));
    QCOMPARE(echoless.Feed("<Z9.MU,L1/>", 900), QByteArray("<########!/>"));
    // The version reply keeps its echo even with this option on.
    QCOMPARE(echoless.Feed("<SY,VQ/>", 1200), QByteArray("<sy,vq=sw:1.05/>"));
}

// Runs the tests with a QCoreApplication and so needs no display. The include after it is needed
// because a class with Q_OBJECT is defined in a source file, whose moc output has to be compiled
// in here.
QVR_TEST_GUILESS_MAIN(TestSimulator)
#include "tst_sim.moc"
