/*
 * Runs the ReadBack functions against a simulated mixer and checks which commands go out and what
 * ends up in a DeviceConfig. MixerReplies turns a configuration into a table of replies keyed by
 * query, Mixer answers from that table through a scripted port, and a test changes single entries
 * before it reads. Sample() is what the mixer holds and Before() is what many of the tests start
 * the target with, so a comparison afterwards shows what was replaced, reset or kept. Many
 * expected numbers are positions in one fixed query sequence and shift together if a query is
 * added or removed.
 */
#include <functional>

#include <QHash>
#include <QTest>

#include "Choices.h"
#include "Clock.h"
#include "CommandChannel.h"
#include "DeviceConfig.h"
#include "ReadBack.h"
#include "ScriptedPort.h"

namespace {

QByteArray Num(int value)
{
    return QByteArray::number(value);
}

// Index 62 is the muted level and travels as a word; the indexes below it travel as plain numbers.
QByteArray Level(int index)
{
    return index == 62 ? QByteArray("mute") : Num(index);
}

// Builds the tail shared by microphone and line replies: lead "<z1.m1,q=" with enabled true and
// priority false gives "<z1.m1,q=e, pri = off/>".
QByteArray EnablePriority(const QByteArray &lead, bool enabled, bool priority)
{
    return lead + (enabled ? "e" : "d") + ", pri = " + (priority ? "on" : "off") + "/>";
}

// Replies of a mixer that holds `c`, written by hand from the reply layouts:
// each lead-in is as long as its query's count says, values as the mixer
// reports them (levels positive, 62 as "mute", times in seconds).
QHash<QByteArray, QByteArray> MixerReplies(const DeviceConfig &c, const QByteArray &version)
{
    // Keys are query bodies without the leading "<" and the closing "/>", in the form Mixer's
    // responder looks them up.
    QHash<QByteArray, QByteArray> r;
    r["SY,VQ"] = "<sy,vq, v=" + version + ", hw=2/>";
    for (int o = 0; o < OutputCount; ++o) {
        const OutputSettings &out = c.Outputs[o];
        // Outputs 0 to 7 become Z1 to Z8 and the following ones groups, so index 8 gives G1 and
        // index 11 gives G4. Queries use capitals, replies lower case.
        const QByteArray p = (IsZone(o) ? "Z" + Num(o + 1) : "G" + Num(o - 7));
        const QByteArray lp = p.toLower();
        // The label follows the lead-in with no separator, so any blank in it belongs to the name.
        r[p + ",LQ"] = "<" + lp + ",lq" + out.Name + "/>";
        r[p + ".MU,LQ"] = "<" + lp + ".mu,l=" + Level(out.Level) + "/>";
        // Sources are stored from 0 and reported from 1: a stored 2 goes out as "s=3".
        r[p + ".MU,SQ"] = "<" + lp + ".mu,s=" + Num(out.Source + 1) + "/>";
        for (int m = 1; m <= MicCount; ++m)
            r[p + ".M" + Num(m) + ",Q"] = EnablePriority(
                "<" + lp + ".m" + Num(m) + ",q=", out.MicEnables & (1 << (m - 1)), out.MicPriorities & (1 << (m - 1)));
        // Enables are a mask, but the priority input is a single number with 0 for none, so at
        // most one of the eight replies says "pri = on".
        for (int k = 1; k <= InputCount; ++k)
            r[p + ".L" + Num(k) + ",Q"] = EnablePriority(
                "<" + lp + ".l" + Num(k) + ",q=", out.LineEnables & (1 << (k - 1)), out.PriorityInput == k);
        if (IsZone(o)) {
            r["SY." + p + ",Q"] = "<sy." + lp + ",q=" + (out.Stereo ? "s" : "m") + "/>";
            const EqSettings &eq = c.Eq[o];
            r[p + ".MU,EQ"] = "<" + lp + ".mu,eq t = " + Choices::Eq().at(eq.Treble).toLatin1()
                              + ", m = " + Choices::Eq().at(eq.Mid).toLatin1()
                              + ", b = " + Choices::Eq().at(eq.Bass).toLatin1() + "/>";
            // The two limits are written differently: a maximum of 62 goes out as the number, a
            // minimum of 62 as "mute".
            r[p + ".MU,MQ"] = "<" + lp + ".mu,mx=" + Num(out.MaxLevel) + ", n=" + Level(out.MinLevel) + "/>";
            r[p + ".PM,TQ"] =
                "<" + lp + ".pm,tq =" + Choices::PageTrigger().at(out.PageTrigger).toLower().toLatin1() + "/>";
        } else {
            const GroupSettings &g = c.Groups[o - 8];
            QByteArray members;
            // Members are listed as digits followed by the state letter: mask 0b10101 with the
            // group enabled gives "135e". An enabled group without members gives just "e"; the
            // word "empty" is kept for one that is also disabled.
            for (int z = 0; z < ZoneCount; ++z) {
                if (g.Members & (1 << z))
                    members += Num(z + 1);
            }
            r[p + ",Q"] = "<" + lp + ",q="
                          + (members.isEmpty() && !g.Enabled ? "empty" : members + (g.Enabled ? "e" : "d")) + "/>";
        }
    }
    for (int i = 0; i < InputCount; ++i) {
        const QByteArray p = "L" + Num(i + 1);
        r[p + ",LQ"] = "<l" + Num(i + 1) + ",lq" + c.Inputs[i].Name + "/>";
        r[p + ",GQ"] = "<l" + Num(i + 1) + ",g=" + Choices::Gain().at(c.Inputs[i].Gain).toLatin1() + "/>";
    }
    const SystemSettings &s = c.System;
    // The mode indexes the string, so 0 is sent as f, 1 as d and 2 as p.
    r["SY,IQ"] = QByteArray("<sy,iq=") + "fdp"[s.PowerUpMode] + "/>";
    // The offset is eight times the index, except that index 13 goes out as "14" and not as 104.
    r["RM,ZQ"] = "<rm,zq, offset = " + (s.ZoneOffset == 13 ? QByteArray("14") : Num(8 * s.ZoneOffset)) + "/>";
    r["PM,ZQ"] = "<pm,zq, offset =" + Num(s.PagingMicOffset) + "/>";
    r["PM,IQ"] = QByteArray("<pm,iq, acc =") + (s.AccessContactsInput ? "in" : "out") + "/>";
    // Hold and release are stored from 0 and reported in seconds from 1, so a stored 5 is sent as
    // 6. The text starts with a blank because it follows two different lead-ins.
    const QByteArray pm = " att = " + Num(s.PMPriorityAttenuation) + ", hold = " + Num(s.PMPriorityHold + 1)
                          + ", rel = " + Num(s.PMPriorityRelease + 1) + "/>";
    // Both spellings are in the table because the version decides which is asked: PM,Q on a
    // current mixer, PM,AQ on an early one.
    r["PM,Q"] = "<pm,q," + pm;
    r["PM,AQ"] = "<pm,aq," + pm;
    r["MI,Q"] = "<mi,q, attn = " + Num(s.MicPriorityAttenuation) + "dB, hold = " + Num(s.MicPriorityHold + 1)
                + "s, rel = " + Num(s.MicPriorityRelease + 1) + "s/>";
    r["LI,Q"] = "<li,q, hold = " + Num(s.LinePriorityHold + 1) + "s, rel = " + Num(s.LinePriorityRelease + 1) + "s/>";
    // One number covers all sources: 0 is off, 1 to 8 are the lines, and above that come the
    // microphones, so 10 is sent as "m2".
    const QByteArray source = s.EMSource == 0   ? QByteArray("off")
                              : s.EMSource <= 8 ? "l" + Num(s.EMSource)
                                                : "m" + Num(s.EMSource - 8);
    r["SY.EM,Q"] =
        QByteArray("<sy.em,q=") + (s.MuteContactsNO ? "no" : "nc") + ", s=" + source + ", l=" + Num(s.EMLevel) + "/>";
    for (int m = 1; m <= MicCount; ++m)
        r["SY.M" + Num(m) + ",NQ"] =
            QByteArray("<sy.m") + Num(m) + ",nq =" + (s.MicGates & (1 << (m - 1)) ? "on" : "off") + "/>";
    return r;
}

// Every field the read-back writes differs from its default here.
DeviceConfig Sample()
{
    DeviceConfig c;
    for (int o = 0; o < OutputCount; ++o) {
        OutputSettings &out = c.Outputs[o];
        // Output 4 gets two trailing blanks, so a read-back that trimmed labels would fail the
        // comparison.
        out.Name = "Room " + Num(o + 1) + (o == 3 ? "  " : "");
        out.MicEnables = (o % 3) ? 0b0101 : 0;
        out.MicPriorities = o % 2 ? 0b0100 : 0b1000;
        out.PriorityInput = o % 4 == 0 ? 0 : o % 9;
        out.LineEnables = 0x5A ^ o;
        out.Source = o % 8;
        // Output 6 alone is muted, so a full read covers the word as well as the numbers.
        out.Level = o == 5 ? 62 : 10 + o;
        if (IsZone(o)) {
            out.PageTrigger = o % 3;
            out.MaxLevel = o == 6 ? 62 : o;
            out.MinLevel = o == 7 ? 40 : 62;
            // These are indexes into the list of tone choices, not decibels; treble rises and mid
            // falls with the zone, so swapped fields would show.
            c.Eq[o] = {o % 15, 14 - o, 3};
        }
    }
    // The fixed assignments from here on override what the loop set, so they have to follow it.
    c.Outputs[0].Name = "Sixteen chars 16";
    c.Outputs[0].Stereo = false;
    c.Outputs[1].PriorityInput = 6;
    // The four groups cover each mix of members and state: "135e", "e", "12345678d" and "empty".
    c.Groups[0] = {0b10101, true};
    c.Groups[1] = {0, true};
    c.Groups[2] = {0xFF, false};
    c.Groups[3] = {0, false};
    for (int i = 0; i < InputCount; ++i) {
        c.Inputs[i].Name = "Source " + Num(i + 1);
        c.Inputs[i].Gain = 3 * i;
    }
    // An empty label must be read back as empty and not leave the earlier name standing.
    c.Inputs[2].Name = "";
    SystemSettings &s = c.System;
    // Binary 1101, microphones 1, 3 and 4. The gate rows start from it: switching on gate 2 gives
    // 15, losing gate 1 gives 12.
    s.MicGates = 13;
    s.MicPriorityAttenuation = 12;
    s.MicPriorityHold = 11;
    s.MicPriorityRelease = 4;
    s.PagingMicOffset = 15;
    s.AccessContactsInput = false;
    s.PMPriorityAttenuation = 0;
    s.PMPriorityHold = 5;
    s.PMPriorityRelease = 7;
    s.LinePriorityHold = 0;
    s.LinePriorityRelease = 9;
    s.PowerUpMode = 2;
    // The index whose reply does not follow the eightfold rule, so each full read goes through the
    // special case.
    s.ZoneOffset = 13;
    s.MuteContactsNO = false;
    s.EMLevel = 20;
    s.EMSource = 10;
    return c;
}

// What the configuration held before: every mask full, so bits that the
// read-back fails to clear would show.
DeviceConfig Before()
{
    DeviceConfig c;
    for (OutputSettings &out : c.Outputs) {
        out.MicEnables = 0xF;
        out.MicPriorities = 0xF;
        out.LineEnables = 0xFF;
        // Not a mask but the highest input number, so a zone whose replies claim no priority must
        // come back as 0.
        out.PriorityInput = 8;
    }
    for (GroupSettings &g : c.Groups)
        g = {0xFF, true};
    c.System.MicGates = 0xF;
    // Word tests that match nothing leave these; none is what Sample() holds.
    c.System.PowerUpMode = 2;
    c.System.AccessContactsInput = false;
    c.System.MuteContactsNO = false;
    c.System.EMSource = 5;
    return c;
}

// A mixer in virtual time answering from a reply table; a query it does
// not know, or a command that is no query, gets nothing back.
struct Mixer
{
    // The order of these members matters: the port is built on the clock and the channel on both,
    // and C++ initialises members in the order they are declared.
    VirtualClock clock;
    ScriptedPort port{clock};
    CommandChannel channel{port, clock};
    QHash<QByteArray, QByteArray> replies;

    explicit Mixer(const DeviceConfig &held = Sample(), const QByteArray &version = "1.05")
        : replies(MixerReplies(held, version))
    {
        // A framed "<SY,VQ/>" has 8 characters, and taking 5 from position 1 leaves "SY,VQ". The
        // table is consulted at each command, so a test may change replies after construction. The
        // lambda keeps this, so a Mixer must stay where it was built; a copy would answer from the
        // first one's table.
        port.Responder = [this](const QByteArray &framed) { return replies.value(framed.mid(1, framed.size() - 3)); };
    }

    QByteArrayList Bodies() const
    {
        QByteArrayList bodies;
        // Strips the frame just as the responder does, so the list can be compared directly with
        // table keys, in the order sent.
        for (const QByteArray &framed : port.Commands)
            bodies << framed.mid(1, framed.size() - 3);
        return bodies;
    }
};

using Field = std::function<int(const DeviceConfig &)>;

const QHash<QString, Field> &Fields()
{
    // The keys are the names used in the field column of replyValues_data. Flags are widened to
    // int so that one expected column serves numbers, masks and booleans alike.
    static const QHash<QString, Field> fields{
        {"Z1.Level", [](const DeviceConfig &c) { return c.Outputs[0].Level; }},
        {"Z1.MaxLevel", [](const DeviceConfig &c) { return c.Outputs[0].MaxLevel; }},
        {"Z8.MinLevel", [](const DeviceConfig &c) { return c.Outputs[7].MinLevel; }},
        {"Z1.Source", [](const DeviceConfig &c) { return c.Outputs[0].Source; }},
        {"Z1.Treble", [](const DeviceConfig &c) { return c.Eq[0].Treble; }},
        {"Z1.Mid", [](const DeviceConfig &c) { return c.Eq[0].Mid; }},
        {"Z1.Bass", [](const DeviceConfig &c) { return c.Eq[0].Bass; }},
        {"Z1.PageTrigger", [](const DeviceConfig &c) { return c.Outputs[0].PageTrigger; }},
        {"Z2.MicEnables", [](const DeviceConfig &c) { return c.Outputs[1].MicEnables; }},
        {"Z1.MicPriorities", [](const DeviceConfig &c) { return c.Outputs[0].MicPriorities; }},
        {"Z1.LineEnables", [](const DeviceConfig &c) { return c.Outputs[0].LineEnables; }},
        {"Z2.PriorityInput", [](const DeviceConfig &c) { return c.Outputs[1].PriorityInput; }},
        {"Z1.Stereo", [](const DeviceConfig &c) { return int(c.Outputs[0].Stereo); }},
        {"Z2.Stereo", [](const DeviceConfig &c) { return int(c.Outputs[1].Stereo); }},
        {"G1.Level", [](const DeviceConfig &c) { return c.Outputs[8].Level; }},
        {"G3.Members", [](const DeviceConfig &c) { return c.Groups[2].Members; }},
        {"G3.Enabled", [](const DeviceConfig &c) { return int(c.Groups[2].Enabled); }},
        {"G2.Enabled", [](const DeviceConfig &c) { return int(c.Groups[1].Enabled); }},
        {"L8.Gain", [](const DeviceConfig &c) { return c.Inputs[7].Gain; }},
        {"PowerUpMode", [](const DeviceConfig &c) { return c.System.PowerUpMode; }},
        {"ZoneOffset", [](const DeviceConfig &c) { return c.System.ZoneOffset; }},
        {"PagingMicOffset", [](const DeviceConfig &c) { return c.System.PagingMicOffset; }},
        {"AccessContactsInput", [](const DeviceConfig &c) { return int(c.System.AccessContactsInput); }},
        {"PMPriorityAttenuation", [](const DeviceConfig &c) { return c.System.PMPriorityAttenuation; }},
        {"MicPriorityAttenuation", [](const DeviceConfig &c) { return c.System.MicPriorityAttenuation; }},
        {"LinePriorityHold", [](const DeviceConfig &c) { return c.System.LinePriorityHold; }},
        {"LinePriorityRelease", [](const DeviceConfig &c) { return c.System.LinePriorityRelease; }},
        {"MuteContactsNO", [](const DeviceConfig &c) { return int(c.System.MuteContactsNO); }},
        {"EMSource", [](const DeviceConfig &c) { return c.System.EMSource; }},
        {"EMLevel", [](const DeviceConfig &c) { return c.System.EMLevel; }},
        {"MicGates", [](const DeviceConfig &c) { return c.System.MicGates; }},
    };
    return fields;
}

// Starts with a blank because it is appended to the message that says why the reading stopped.
const QString Unchanged = QStringLiteral(" The configuration is unchanged.");

} // namespace

// Qt Test calls each _data slot first and then runs the slot of the same name once per row. Each
// run builds its own Mixer, so changed replies and counted commands do not carry over to the next
// row.
class TestReadBack : public QObject
{
    Q_OBJECT

private slots:
    void version_data();
    void version();
    void completeReadBack_data();
    void completeReadBack();
    void queryOrder();
    void earlyDevice_data();
    void earlyDevice();
    void earlyDeviceBadAttenuation();
    void replyValues_data();
    void replyValues();
    void emptyReplies();
    void stopsUnchanged_data();
    void stopsUnchanged();
    void cancel_data();
    void cancel();
    void outOfRange_data();
    void outOfRange();
};

void TestReadBack::version_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("version");

    QTest::newRow("1.05") << QByteArray("<sy,vq, v=1.05, hw=2/>") << true << QByteArray("1.05");
    // Only a whole frame of the query's own, not refused, names a version.
    QTest::newRow("cut reply") << QByteArray("<sy,vq, v=1.") << false << QByteArray("0.99");
    // The version is cut as four characters after the ten of "<sy,vq, v=". Here only "1." is left
    // before the frame ends, so the closing "/>" is taken along and the query still succeeds.
    QTest::newRow("short frame") << QByteArray("<sy,vq, v=1./>") << true << QByteArray("1./>");
    QTest::newRow("refused") << QByteArray("<sy,vq!/>") << false << QByteArray("0.99");
    // The lead-in is compared with case, so a reply in capitals is not taken as the answer to this
    // query.
    QTest::newRow("capitals") << QByteArray("<SY,VQ, v=1.06/>") << false << QByteArray("0.99");
    QTest::newRow("empty") << QByteArray() << false << QByteArray("0.99");
    QTest::newRow("too short") << QByteArray("<sy,v") << false << QByteArray("0.99");
}

void TestReadBack::version()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, ok);
    QFETCH(QByteArray, version);

    Mixer mixer;
    mixer.replies["SY,VQ"] = reply;
    DeviceConfig config;
    // A recognisable old value: the failing rows expect it back, which shows that a failed query
    // does not clear the version.
    config.System.DeviceVersion = "0.99";
    const Result result = ReadBack::QueryVersion(mixer.channel, config);
    QCOMPARE(result.Ok, ok);
    QCOMPARE(result.Message, ok ? QString() : QStringLiteral("Cannot receive version.\nCheck connection"));
    QCOMPARE(config.System.DeviceVersion, version);
    QCOMPARE(mixer.Bodies(), QByteArrayList{"SY,VQ"});
}

// A complete read-back replaces the configuration with what the mixer holds,
// masks rebuilt from nothing, and tells the total once the version is known.
void TestReadBack::completeReadBack_data()
{
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<int>("commands");

    // 239 is 1 version query, 2 zones with 19 queries, 6 zones with 18, 4 groups with 16, 8 inputs
    // with 2 and 12 system queries. An early mixer is spared 20 labels and 4 gates but is sent one
    // attenuation command, which makes 216. The change lies between 1.04 and 1.05.
    QTest::newRow("1.05 current") << QByteArray("1.05") << 239;
    QTest::newRow("2.00 current") << QByteArray("2.00") << 239;
    QTest::newRow("1.04 early") << QByteArray("1.04") << 216;
    QTest::newRow("0.90 early") << QByteArray("0.90") << 216;
}

void TestReadBack::completeReadBack()
{
    QFETCH(QByteArray, version);
    QFETCH(int, commands);

    // The row's count also tells which kind of mixer it is, so the two numbers in the table must
    // stay distinct.
    const bool current = commands == 239;
    Mixer mixer(Sample(), version);
    DeviceConfig target = Before();
    QList<int> totals;
    const ReadBack::ReadAllResult result =
        ReadBack::ReadAll(mixer.channel, target, [&](int total) { totals << total; });

    QVERIFY2(result.Status.Ok, qPrintable(result.Status.Message));
    QVERIFY(result.VersionWarning.isEmpty());
    QVERIFY(!result.Cancelled);
    // One entry in the list means the total was told exactly once, and it must equal the number of
    // commands that really went out.
    QCOMPARE(totals, QList<int>{commands});
    QCOMPARE(mixer.port.Commands.size(), commands);

    // Settings for which no query is sent, such as the stereo flag of Z3, match because Before()
    // and Sample() both leave them at their default.
    DeviceConfig expected = Sample();
    expected.System.DeviceVersion = version;
    if (!current) {
        // An early mixer is not asked labels, gates nor its paging attenuation.
        const DeviceConfig before = Before();
        // These fields must keep the values from Before(). The table does hold replies for them,
        // so asking an early mixer by mistake would bring in Sample()'s names and fail here.
        for (int o = 0; o < OutputCount; ++o)
            expected.Outputs[o].Name = before.Outputs[o].Name;
        for (int i = 0; i < InputCount; ++i)
            expected.Inputs[i].Name = before.Inputs[i].Name;
        expected.System.MicGates = before.System.MicGates;
        expected.System.PMPriorityAttenuation = before.System.PMPriorityAttenuation;
    }
    // Compared part by part, so that a failure names the section that went wrong.
    QCOMPARE(target.Outputs, expected.Outputs);
    QCOMPARE(target.Eq, expected.Eq);
    QCOMPARE(target.Groups, expected.Groups);
    QCOMPARE(target.Inputs, expected.Inputs);
    QCOMPARE(target.System, expected.System);
}

void TestReadBack::queryOrder()
{
    Mixer mixer;
    DeviceConfig target;
    target.System.DeviceVersion = "1.05";
    QVERIFY(ReadBack::ReadAll(mixer.channel, target).Status.Ok);
    const QByteArrayList bodies = mixer.Bodies();
    QCOMPARE(bodies.size(), 239);

    // Z1 and Z2 have one query more than the other zones, SY.Z1,Q and SY.Z2,Q for stereo; the list
    // for Z3 shows the sequence without it.
    const QByteArrayList zone1{"Z1,LQ",   "Z1.MU,LQ", "Z1.MU,SQ", "Z1.M1,Q",  "Z1.M2,Q", "Z1.M3,Q", "Z1.M4,Q",
                               "Z1.L1,Q", "Z1.L2,Q",  "Z1.L3,Q",  "Z1.L4,Q",  "Z1.L5,Q", "Z1.L6,Q", "Z1.L7,Q",
                               "Z1.L8,Q", "SY.Z1,Q",  "Z1.MU,EQ", "Z1.MU,MQ", "Z1.PM,TQ"};
    const QByteArrayList zone3{"Z3,LQ",   "Z3.MU,LQ", "Z3.MU,SQ", "Z3.M1,Q",  "Z3.M2,Q",  "Z3.M3,Q",
                               "Z3.M4,Q", "Z3.L1,Q",  "Z3.L2,Q",  "Z3.L3,Q",  "Z3.L4,Q",  "Z3.L5,Q",
                               "Z3.L6,Q", "Z3.L7,Q",  "Z3.L8,Q",  "Z3.MU,EQ", "Z3.MU,MQ", "Z3.PM,TQ"};
    // A group has no tone, limit or page trigger queries; its sequence ends with the membership
    // query instead.
    const QByteArrayList group1{"G1,LQ",   "G1.MU,LQ", "G1.MU,SQ", "G1.M1,Q", "G1.M2,Q", "G1.M3,Q",
                                "G1.M4,Q", "G1.L1,Q",  "G1.L2,Q",  "G1.L3,Q", "G1.L4,Q", "G1.L5,Q",
                                "G1.L6,Q", "G1.L7,Q",  "G1.L8,Q",  "G1,Q"};
    const QByteArrayList inputs{"L1,LQ", "L1,GQ", "L2,LQ", "L2,GQ"};
    const QByteArrayList system{"SY,IQ", "RM,ZQ",   "PM,ZQ",    "PM,IQ",    "PM,Q",     "MI,Q",
                                "LI,Q",  "SY.EM,Q", "SY.M1,NQ", "SY.M2,NQ", "SY.M3,NQ", "SY.M4,NQ"};

    QCOMPARE(bodies.first(), QByteArray("SY,VQ"));
    QCOMPARE(bodies.mid(1, 19), zone1);
    // Position 20 follows the version query and the 19 of Z1. Z3 then starts at 1 + 2 * 19 = 39,
    // and Z8 five zones of 18 later.
    QCOMPARE(bodies.at(20), QByteArray("Z2,LQ"));
    QCOMPARE(bodies.mid(39, 18), zone3);
    QCOMPARE(bodies.at(39 + 5 * 18), QByteArray("Z8,LQ"));
    // The zones end at 39 + 6 * 18 = 147, and four groups of 16 put the first input at 211.
    QCOMPARE(bodies.mid(147, 16), group1);
    QCOMPARE(bodies.at(147 + 3 * 16), QByteArray("G4,LQ"));
    QCOMPARE(bodies.mid(211, 4), inputs);
    QCOMPARE(bodies.at(226), QByteArray("L8,GQ"));
    // Eight inputs with two queries each fill 211 to 226; the remaining twelve system queries
    // close the sequence at 238.
    QCOMPARE(bodies.mid(227), system);
    // Every query is short enough to go out in one write.
    QCOMPARE(mixer.port.Writes.size(), 239);
}

// The window hands an early mixer the configuration's paging attenuation;
// qvr1ctl's read leaves the mixer alone. Either way the configuration keeps
// its own, and the total told up front is what goes out.
void TestReadBack::earlyDevice_data()
{
    QTest::addColumn<bool>("sendAttenuation");
    QTest::addColumn<int>("commands");

    // The two rows differ by the single PM,A command, the only one in the sequence that writes to
    // the mixer.
    QTest::newRow("window: attenuation sent") << true << 216;
    QTest::newRow("read only") << false << 215;
}

void TestReadBack::earlyDevice()
{
    QFETCH(bool, sendAttenuation);
    QFETCH(int, commands);

    DeviceConfig held = Sample();
    Mixer mixer(held, "1.04");
    // The write command's reply must not reach hold and release.
    mixer.replies["PM,A7"] = "<pm,a, att = 9, hold = 9, rel = 9/>";
    DeviceConfig target;
    // Differs from the 0 the mixer reports, so a reply that overwrote it would be noticed.
    target.System.PMPriorityAttenuation = 7;
    ReadBack::ReadOptions options;
    options.SendEarlyPMAttenuation = sendAttenuation;
    QList<int> totals;
    QVERIFY(ReadBack::ReadAll(
                mixer.channel, target, [&](int total) { totals << total; }, options)
                .Status.Ok);

    const QByteArrayList bodies = mixer.Bodies();
    QCOMPARE(bodies.size(), commands);
    QCOMPARE(totals, QList<int>{commands});
    // The count worked out in advance must agree with the commands sent under the same options, or
    // progress shown against it would not end at its total.
    QCOMPARE(ReadBack::ExpectedCommandCount("1.04", options), commands);
    const qsizetype pm = bodies.indexOf("PM,AQ");
    // PM,AQ sits at 211 in both cases: 216 - 5 with the write, and 215 - 5 + 1 without it, because
    // one command fewer follows.
    QCOMPARE(pm, commands - 5 + int(!sendAttenuation));
    const QByteArrayList after = sendAttenuation ? QByteArrayList{"PM,A7", "MI,Q"} : QByteArrayList{"MI,Q", "LI,Q"};
    QCOMPARE(bodies.mid(pm + 1, 2), after);
    QCOMPARE(bodies.constLast(), QByteArray("SY.EM,Q"));
    for (const QByteArray &body : bodies) {
        // An early mixer must get no label query. Level queries end in ",LQ" too, as in
        // "Z1.MU,LQ", so the ".MU" tells them apart.
        QVERIFY2(!body.endsWith(",LQ") || body.contains(".MU"), body.constData());
        QVERIFY2(!body.endsWith(",NQ") && body != "PM,Q", body.constData());
    }
    QCOMPARE(target.System.PMPriorityAttenuation, 7);
    // Hold and release still come from the PM,AQ reply: the mixer reports 6 and 8 seconds, stored
    // as 5 and 7. Had the write's reply with its 9s been parsed, both would be 8.
    QCOMPARE(target.System.PMPriorityHold, held.System.PMPriorityHold);
    QCOMPARE(target.System.PMPriorityRelease, held.System.PMPriorityRelease);
    // The labels a new configuration starts with, untouched because none was asked.
    QCOMPARE(target.Outputs[0].Name, QByteArray("Zone 1"));
    QCOMPARE(target.Inputs[7].Name, QByteArray("Input 8"));
}

// An attenuation the early mixer would be handed must be one it knows; that
// is found right after the version, before the long read.
void TestReadBack::earlyDeviceBadAttenuation()
{
    Mixer mixer(Sample(), "1.04");
    DeviceConfig target;
    target.System.PMPriorityAttenuation = -1;
    const DeviceConfig before = target;
    const ReadBack::ReadAllResult result = ReadBack::ReadAll(mixer.channel, target);
    QCOMPARE(result.Status.Message,
             QStringLiteral("The paging mic attenuation has the value -1, outside the list of attenuations.")
                 + Unchanged);
    QCOMPARE(mixer.Bodies(), QByteArrayList{"SY,VQ"});
    // The version is the one thing kept from a reading that stops, since the mixer did report it.
    DeviceConfig expected = before;
    expected.System.DeviceVersion = "1.04";
    QVERIFY(target == expected);

    // Reading the system settings alone stops before the write as well.
    Mixer again(Sample(), "1.04");
    // Called on its own, this step takes the kind of mixer from the version already in the
    // configuration, here the 1.04 set above. It has sent its queries up to PM,AQ by the time it
    // refuses the value.
    const Result system = ReadBack::ReadSystemSettings(again.channel, expected);
    QVERIFY(!system);
    QVERIFY(!again.Bodies().contains("PM,A-1"));
    QCOMPARE(again.Bodies().constLast(), QByteArray("PM,AQ"));

    // Without the write the value does not matter.
    Mixer readOnly(Sample(), "1.04");
    DeviceConfig kept = before;
    // The empty callback is allowed; the total is then simply not told.
    QVERIFY(ReadBack::ReadAll(readOnly.channel, kept, {}, ReadBack::ReadOptions{false}).Status.Ok);
    QCOMPARE(kept.System.PMPriorityAttenuation, -1);
}

// One reply changed against the sample mixer; the field it feeds.
void TestReadBack::replyValues_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("expected");

    // A row names the query whose reply is replaced and the one field to look at; several rows
    // share a reply and look at different fields of it.
    auto row = [](const char *name, const char *query, const char *reply, const char *field, int expected) {
        QTest::newRow(name) << QByteArray(query) << QByteArray(reply) << QString::fromLatin1(field) << expected;
    };
    // A level is muted only by the lower-case word. The number 62 is turned down with -1, although
    // 62 is the index "mute" is stored as.
    row("level 0", "Z1.MU,LQ", "<z1.mu,l=0/>", "Z1.Level", 0);
    row("level mute", "Z1.MU,LQ", "<z1.mu,l=mute/>", "Z1.Level", 62);
    row("level MUTE", "Z1.MU,LQ", "<z1.mu,l=MUTE/>", "Z1.Level", -1);
    row("level 62", "Z1.MU,LQ", "<z1.mu,l=62/>", "Z1.Level", -1);
    row("group level 61", "G1.MU,LQ", "<g1.mu,l=61/>", "G1.Level", 61);
    row("source 3", "Z1.MU,SQ", "<z1.mu,s=3/>", "Z1.Source", 2);
    // The limits take opposite forms: the maximum accepts 62 and refuses the word, the minimum
    // accepts the word.
    row("max 62", "Z1.MU,MQ", "<z1.mu,mx=62, n=mute/>", "Z1.MaxLevel", 62);
    row("max mute", "Z1.MU,MQ", "<z1.mu,mx=mute, n=mute/>", "Z1.MaxLevel", -1);
    row("min mute", "Z8.MU,MQ", "<z8.mu,mx=7, n=mute/>", "Z8.MinLevel", 62);
    // Tone values are matched as text against the list of choices: "+2" is entry 6, while "2"
    // without its sign matches none and gives -1.
    row("treble +2", "Z1.MU,EQ", "<z1.mu,eq t = +2, m = 0, b = -14/>", "Z1.Treble", 6);
    row("mid 0", "Z1.MU,EQ", "<z1.mu,eq t = +2, m = 0, b = -14/>", "Z1.Mid", 7);
    row("bass -14", "Z1.MU,EQ", "<z1.mu,eq t = +2, m = 0, b = -14/>", "Z1.Bass", 14);
    row("treble 2", "Z1.MU,EQ", "<z1.mu,eq t = 2, m = 0, b = -14/>", "Z1.Treble", -1);
    // The page trigger is found whatever the case of its letters, unlike the level word and the
    // state letters.
    row("trigger vOx", "Z1.PM,TQ", "<z1.pm,tq =vOx/>", "Z1.PageTrigger", 1);
    // Only a small e enables. The sample has microphones 1 and 3 on for Z2; the capital drops
    // microphone 1 and leaves 0b0100.
    row("mic capital E", "Z2.M1,Q", "<z2.m1,q=E, pri = off/>", "Z2.MicEnables", 0b0100);
    // The sample gives Z1 priority on microphone 4 only, 0b1000; the reply adds microphone 1. The
    // capital E next to it has no effect on the priority.
    row("mic priority on", "Z1.M1,Q", "<z1.m1,q=E, pri = on/>", "Z1.MicPriorities", 0b1001);
    row("line d", "Z1.L2,Q", "<z1.l2,q=d, pri = off/>", "Z1.LineEnables", 0x58);
    row("priorities 2 and 6", "Z2.L2,Q", "<z2.l2,q=e, pri = on/>", "Z2.PriorityInput", 6);
    row("priority ON", "Z2.L6,Q", "<z2.l6,q=e, pri = ON/>", "Z2.PriorityInput", 0);
    row("stereo s", "SY.Z1,Q", "<sy.z1,q=s/>", "Z1.Stereo", 1);
    row("stereo S", "SY.Z2,Q", "<sy.z2,q=S/>", "Z2.Stereo", 0);
    // The last character before the frame end is the state and those before it are members: "135e"
    // sets bits 0, 2 and 4.
    row("group 135e", "G3,Q", "<g3,q=135e/>", "G3.Members", 0b10101);
    row("group e", "G3,Q", "<g3,q=e/>", "G3.Enabled", 1);
    // With no state letter the 2 is taken for the state, so only member 1 is left and the group
    // counts as disabled.
    row("group 12 members", "G3,Q", "<g3,q=12/>", "G3.Members", 0b1);
    row("group 12 disabled", "G2,Q", "<g2,q=12/>", "G2.Enabled", 0);
    // Zones run from 1 to 8, so a 9 or a 0 adds no member while the e after it still enables the
    // group.
    row("group 9e", "G3,Q", "<g3,q=9e/>", "G3.Members", 0);
    row("group 0e", "G3,Q", "<g3,q=0e/>", "G3.Enabled", 1);
    // The word ends in y, which is not e, so the group, enabled in the sample, is read as
    // disabled.
    row("group empty", "G2,Q", "<g2,q=empty/>", "G2.Enabled", 0);
    row("group capital E", "G2,Q", "<g2,q=13E/>", "G2.Enabled", 0);
    row("gain -12", "L8,GQ", "<l8,g=-12/>", "L8.Gain", 24);
    row("power-up d", "SY,IQ", "<sy,iq=d/>", "PowerUpMode", 1);
    row("power-up f", "SY,IQ", "<sy,iq=f/>", "PowerUpMode", 0);
    // A letter that matches none of the modes leaves the 2 that Before() put there.
    row("power-up D", "SY,IQ", "<sy,iq=D/>", "PowerUpMode", 2);
    // Both 14 and 104 lead to index 13, the first as the special case and the second as 8 * 13.
    // 112 gives 14 by the same rule, and 12 is neither a multiple of 8 nor the special value, so
    // it gives -1.
    row("zone offset 14", "RM,ZQ", "<rm,zq, offset = 14/>", "ZoneOffset", 13);
    row("zone offset 104", "RM,ZQ", "<rm,zq, offset = 104/>", "ZoneOffset", 13);
    row("zone offset 112", "RM,ZQ", "<rm,zq, offset = 112/>", "ZoneOffset", 14);
    row("zone offset 12", "RM,ZQ", "<rm,zq, offset = 12/>", "ZoneOffset", -1);
    row("pm offset 3", "PM,ZQ", "<pm,zq, offset =3/>", "PagingMicOffset", 3);
    row("access in", "PM,IQ", "<pm,iq, acc =in/>", "AccessContactsInput", 1);
    row("access IN", "PM,IQ", "<pm,iq, acc =IN/>", "AccessContactsInput", 0);
    row("pm attenuation 0", "PM,Q", "<pm,q, att = 0, hold = 3, rel = 1/>", "PMPriorityAttenuation", 0);
    row("pm attenuation 3", "PM,Q", "<pm,q, att = 3, hold = 3, rel = 1/>", "PMPriorityAttenuation", 3);
    // The unit written after the number must not keep it from being read.
    row("mic attenuation 30", "MI,Q", "<mi,q, attn = 30dB, hold = 3s, rel = 1s/>", "MicPriorityAttenuation", 30);
    // Seconds count from 1 and indexes from 0, so 3 s is stored as 2. Zero and 13 seconds fall
    // outside the list and both give -1.
    row("hold 3", "LI,Q", "<li,q, hold = 3s, rel = 1s/>", "LinePriorityHold", 2);
    row("release 1", "LI,Q", "<li,q, hold = 3s, rel = 1s/>", "LinePriorityRelease", 0);
    row("hold 0", "LI,Q", "<li,q, hold = 0s, rel = 13s/>", "LinePriorityHold", -1);
    row("release 13", "LI,Q", "<li,q, hold = 0s, rel = 13s/>", "LinePriorityRelease", -1);
    row("contacts no", "SY.EM,Q", "<sy.em,q=no, s=off, l=0/>", "MuteContactsNO", 1);
    row("contacts NO", "SY.EM,Q", "<sy.em,q=NO, s=off, l=0/>", "MuteContactsNO", 0);
    row("source off", "SY.EM,Q", "<sy.em,q=nc, s=off, l=0/>", "EMSource", 0);
    // Lines keep their number and microphones are placed after the eight lines, so m2 becomes 8 +
    // 2 = 10. An unknown letter such as x leaves the 5 from Before().
    row("source l3", "SY.EM,Q", "<sy.em,q=nc, s=l3, l=0/>", "EMSource", 3);
    row("source m2", "SY.EM,Q", "<sy.em,q=nc, s=m2, l=0/>", "EMSource", 10);
    row("source x", "SY.EM,Q", "<sy.em,q=nc, s=x, l=0/>", "EMSource", 5);
    row("level 20", "SY.EM,Q", "<sy.em,q=nc, s=off, l=20/>", "EMLevel", 20);
    // This level is stored as reported, with no check against a list.
    row("level 75", "SY.EM,Q", "<sy.em,q=nc, s=off, l=75/>", "EMLevel", 75);
    row("gate 2 on", "SY.M2,NQ", "<sy.m2,nq =on/>", "MicGates", 15);
    row("gate 1 On", "SY.M1,NQ", "<sy.m1,nq =On/>", "MicGates", 12);
}

void TestReadBack::replyValues()
{
    QFETCH(QByteArray, query);
    QFETCH(QByteArray, reply);
    QFETCH(QString, field);
    QFETCH(int, expected);

    Mixer mixer;
    // Guards the table of rows: a mistyped query would add a reply nobody asks for, and the row
    // would then only test the sample value.
    QVERIFY(mixer.replies.contains(query));
    mixer.replies[query] = reply;
    DeviceConfig target = Before();
    const ReadBack::ReadAllResult result = ReadBack::ReadAll(mixer.channel, target);
    QVERIFY2(result.Status.Ok, qPrintable(result.Status.Message));
    // A name missing from the map would yield an empty std::function, which throws when called;
    // this check makes it a plain test failure.
    QVERIFY(Fields().contains(field));
    QCOMPARE(Fields().value(field)(target), expected);
}

// What a mixer that has stopped answering leaves in the configuration the
// steps write into; the driver throws such a copy away.
void TestReadBack::emptyReplies()
{
    Mixer mixer;
    mixer.replies.clear();
    DeviceConfig config = Sample();
    // Makes the steps treat the mixer as a current one, so that labels are asked too and the empty
    // answers reach them.
    config.System.DeviceVersion = "1.05";

    // An output step succeeds even when nothing is answered. Numbers and list choices turn into
    // -1, masks and flags into 0 or false, and the label becomes empty.
    QVERIFY(ReadBack::ReadOutputSettings(mixer.channel, config, 1));
    const OutputSettings &zone = config.Outputs[0];
    QCOMPARE(zone.Name, QByteArray());
    QCOMPARE(zone.Level, -1);
    QCOMPARE(zone.Source, -1);
    QCOMPARE(zone.MicEnables, 0);
    QCOMPARE(zone.MicPriorities, 0);
    QCOMPARE(zone.LineEnables, 0);
    QCOMPARE(zone.PriorityInput, 0);
    QCOMPARE(zone.Stereo, false);
    QCOMPARE(config.Eq[0], (EqSettings{-1, -1, -1}));
    QCOMPARE(zone.MaxLevel, -1);
    QCOMPARE(zone.MinLevel, -1);
    QCOMPARE(zone.PageTrigger, -1);

    // Outputs are numbered from 1 here, so 9 is the first group, G1, and its members land in
    // Groups[0].
    QVERIFY(ReadBack::ReadOutputSettings(mixer.channel, config, 9));
    QCOMPARE(config.Groups[0], (GroupSettings{0, false}));
    QVERIFY(ReadBack::ReadInputSettings(mixer.channel, config, 1));
    QCOMPARE(config.Inputs[0], (InputSettings{QByteArray(), -1}));

    const Result system = ReadBack::ReadSystemSettings(mixer.channel, config);
    // SY.EM,Q is where silence becomes an error; the system queries before it went unanswered and
    // merely left -1 or the old value.
    QCOMPARE(system.Message, QStringLiteral("Reading stopped at \"SY.EM,Q\": the QVR-1 gave no answer."));
    const SystemSettings &s = config.System;
    QCOMPARE(s.PowerUpMode, 2);
    QCOMPARE(s.AccessContactsInput, false);
    QCOMPARE(s.ZoneOffset, -1);
    QCOMPARE(s.PagingMicOffset, -1);
    QCOMPARE(s.PMPriorityAttenuation, -1);
    QCOMPARE(s.LinePriorityRelease, -1);
    QCOMPARE(s.MuteContactsNO, false);
    // Kept from Sample(), as the step ends before it takes anything from the missing reply. The
    // gates below are asked later still and are not reached.
    QCOMPARE(s.EMSource, 10);
    QCOMPARE(s.MicGates, 13);
    QCOMPARE(mixer.Bodies().constLast(), QByteArray("SY.EM,Q"));
}

// A read-back that stops leaves the configuration as it was, apart from a
// version the mixer did report.
void TestReadBack::stopsUnchanged_data()
{
    QTest::addColumn<QByteArray>("versionBefore");
    QTest::addColumn<QByteArray>("versionReply");
    QTest::addColumn<QByteArray>("emergencyReply");
    QTest::addColumn<bool>("warning");
    QTest::addColumn<QByteArray>("versionAfter");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("commands");

    const QByteArray good = "<sy,vq, v=1.05/>";
    // With no version from the mixer and none held before, the kind of mixer cannot be told, so
    // the reading ends after one command.
    QTest::newRow("no version since reset")
        << QByteArray() << QByteArray() << QByteArray("<sy.em,q=no, s=off, l=0/>") << true << QByteArray()
        << "Reading stopped at \"SY,VQ\": the QVR-1 gave no answer." << 1;
    QTest::newRow("version in capitals, none before")
        << QByteArray() << QByteArray("<SY,VQ, v=1.05/>") << QByteArray("<sy.em,q=no, s=off, l=0/>") << true
        << QByteArray() << "Reading stopped at \"SY,VQ\": \"\" is not a number." << 1;
    // The frame itself is in order, so its text is stored and no version warning is given; the
    // reading stops only because "x.yz" cannot be compared as a number.
    QTest::newRow("version not a number")
        << QByteArray("1.05") << QByteArray("<sy,vq, v=x.yz/>") << QByteArray("<sy.em,q=no, s=off, l=0/>") << false
        << QByteArray("x.yz") << "Reading stopped at \"SY,VQ\": \"x.yz\" is not a number." << 1;
    // SY.EM,Q is command 235 of 239, and the four gate queries that follow are not sent.
    QTest::newRow("source l alone") << QByteArray() << good << QByteArray("<sy.em,q=no, s=l, l=0/>") << false
                                    << QByteArray("1.05") << "Reading stopped at \"SY.EM,Q\": \"\" is not a number."
                                    << 235;
    QTest::newRow("source m9x") << QByteArray() << good << QByteArray("<sy.em,q=no, s=m9x, l=0/>") << false
                                << QByteArray("1.05") << "Reading stopped at \"SY.EM,Q\": \"9x\" is not a number."
                                << 235;
    // The 0.50 held before would make this an early mixer; the 1.05 just reported decides instead,
    // hence 235 commands.
    QTest::newRow("level not a number") << QByteArray("0.50") << good << QByteArray("<sy.em,q=no, s=l2, l=-x/>")
                                        << false << QByteArray("1.05")
                                        << "Reading stopped at \"SY.EM,Q\": \"-x\" is not a number." << 235;
    // The version held before is enough to go on, so the reading continues, with a warning, until
    // the emergency query gets no answer.
    QTest::newRow("silent after a version")
        << QByteArray("1.05") << QByteArray() << QByteArray() << true << QByteArray("1.05")
        << "Reading stopped at \"SY.EM,Q\": the QVR-1 gave no answer." << 235;
}

void TestReadBack::stopsUnchanged()
{
    QFETCH(QByteArray, versionBefore);
    QFETCH(QByteArray, versionReply);
    QFETCH(QByteArray, emergencyReply);
    QFETCH(bool, warning);
    QFETCH(QByteArray, versionAfter);
    QFETCH(QString, message);
    QFETCH(int, commands);

    Mixer mixer;
    // Only the row with both replies empty silences the whole mixer. The two assignments below
    // come after the clear, which would otherwise remove them.
    if (versionReply.isEmpty() && emergencyReply.isEmpty())
        mixer.replies.clear();
    mixer.replies["SY,VQ"] = versionReply;
    mixer.replies["SY.EM,Q"] = emergencyReply;

    DeviceConfig target = Before();
    target.System.DeviceVersion = versionBefore;
    DeviceConfig expected = target;
    expected.System.DeviceVersion = versionAfter;

    QList<int> totals;
    const ReadBack::ReadAllResult result =
        ReadBack::ReadAll(mixer.channel, target, [&](int total) { totals << total; });
    QVERIFY(!result.Status.Ok);
    QVERIFY(!result.Cancelled);
    QCOMPARE(result.Status.Message, message + Unchanged);
    QCOMPARE(result.VersionWarning, warning ? ReadBack::VersionError() : QString());
    QCOMPARE(mixer.port.Commands.size(), commands);
    // The total told is that of a complete reading, 239, even when it ends at 235. It is 1 when
    // the version cannot be used.
    QCOMPARE(totals, QList<int>{commands == 1 ? 1 : 239});
    QVERIFY(target == expected);
}

void TestReadBack::cancel_data()
{
    QTest::addColumn<int>("cancelAfter");
    // The number is how many commands go out before the request takes effect; with 238 only the
    // last gate query is held back.
    QTest::addRow("before the version") << 0;
    QTest::addRow("after the version") << 1;
    QTest::addRow("inside a zone") << 30;
    QTest::addRow("before the last query") << 238;
}

void TestReadBack::cancel()
{
    QFETCH(int, cancelAfter);

    Mixer mixer;
    int exchanges = 0;
    // The observer runs after each exchange, so a request made on the 30th must keep the 31st
    // command from being sent.
    mixer.channel.SetExchangeObserver([&](const QByteArray &) {
        if (++exchanges == cancelAfter)
            mixer.channel.RequestCancel();
    });
    // The counter starts at 1 in the observer and would not match 0, so this case asks for the
    // stop up front. ReadAll must honour a request made before it began.
    if (cancelAfter == 0)
        mixer.channel.RequestCancel();

    DeviceConfig target = Before();
    DeviceConfig expected = target;
    // One exchange is enough for the version to be known, and it then stays although the rest is
    // given up.
    expected.System.DeviceVersion = cancelAfter == 0 ? "" : "1.05";
    const ReadBack::ReadAllResult result = ReadBack::ReadAll(mixer.channel, target);
    QVERIFY(result.Cancelled);
    QCOMPARE(result.Status.Message, QStringLiteral("Reading was cancelled.") + Unchanged);
    QCOMPARE(mixer.port.Commands.size(), cancelAfter);
    QVERIFY(target == expected);
}

void TestReadBack::outOfRange_data()
{
    QTest::addColumn<bool>("output");
    QTest::addColumn<int>("n");
    // Numbers are counted from 1, up to 12 for outputs and 8 for inputs; the rows take the values
    // just outside, and a negative one.
    QTest::newRow("output 0") << true << 0;
    QTest::newRow("output 13") << true << 13;
    QTest::newRow("input 0") << false << 0;
    QTest::newRow("input 9") << false << 9;
    QTest::newRow("input -1") << false << -1;
}

void TestReadBack::outOfRange()
{
    QFETCH(bool, output);
    QFETCH(int, n);
    Mixer mixer;
    DeviceConfig config;
    const DeviceConfig before = config;
    const Result result = output ? ReadBack::ReadOutputSettings(mixer.channel, config, n)
                                 : ReadBack::ReadInputSettings(mixer.channel, config, n);
    // A number outside the range is not reported as an error: the call succeeds, sends nothing and
    // leaves the configuration alone, so callers cannot learn of it from the result.
    QVERIFY(result.Ok);
    QVERIFY(mixer.port.Commands.isEmpty());
    QVERIFY(config == before);
}

QVR_TEST_GUILESS_MAIN(TestReadBack)
#include "tst_readback.moc"
