/*
 * Pins the starting values of a DeviceConfig, the reset back to them, and the choice lists that
 * turn stored indices into text. The defaults are read from a freshly constructed object, and the
 * reset test in turn takes such an object as its reference. The list test is data driven: a row
 * holds a list, its length and a few sampled entries.
 */
#include <QTest>

#include "Choices.h"
#include "DeviceConfig.h"

class TestModel : public QObject
{
    Q_OBJECT

private slots:
    void defaults();
    void resetAfterChanges();
    void choiceLists_data();
    void choiceLists();
};

void TestModel::defaults()
{
    const DeviceConfig c;
    QVERIFY(c.Outputs[0].Stereo);
    QVERIFY(c.Outputs[1].Stereo);
    for (int o = 2; o < OutputCount; ++o)
        QVERIFY2(!c.Outputs[o].Stereo, qPrintable(QString::number(o)));

    // One bit per mic, lowest bit first. Zones 1 to 4 each start with the mic of their own number,
    // bit o, so zone 3 has 4 (Mic 3). Zones 5 to 8 and the four groups start with none.
    const int mics[OutputCount] = {1, 2, 4, 8, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int o = 0; o < OutputCount; ++o) {
        const OutputSettings &out = c.Outputs[o];
        QCOMPARE(out.MicEnables, mics[o]);
        QCOMPARE(out.MicPriorities, 0);
        QCOMPARE(out.PriorityInput, 0);
        QCOMPARE(out.LineEnables, 0xFF);
        QCOMPARE(out.PageTrigger, 0);
        QCOMPARE(out.Source, 0);
        // These are list indices, not dB: level 61 reads -61, maximum 0 reads 0 and minimum 62
        // reads MUTE. The limits therefore start as wide as the lists allow.
        QCOMPARE(out.Level, 61);
        QCOMPARE(out.MaxLevel, 0);
        QCOMPARE(out.MinLevel, 62);
    }
    QCOMPARE(c.Outputs[0].Name, QByteArray("Zone 1"));
    QCOMPARE(c.Outputs[7].Name, QByteArray("Zone 8"));
    QCOMPARE(c.Outputs[8].Name, QByteArray("Group 1"));
    QCOMPARE(c.Outputs[11].Name, QByteArray("Group 4"));
    // Index 7 is the middle of the 15 equalizer entries and reads 0, as index 12 does among the 25
    // gain entries.
    for (const EqSettings &eq : c.Eq)
        QCOMPARE(eq, (EqSettings{7, 7, 7}));
    for (const GroupSettings &g : c.Groups)
        QCOMPARE(g, (GroupSettings{0, false}));
    QCOMPARE(c.Inputs[0].Name, QByteArray("Input 1"));
    QCOMPARE(c.Inputs[7].Name, QByteArray("Input 8"));
    for (const InputSettings &in : c.Inputs)
        QCOMPARE(in.Gain, 12);

    const SystemSettings &s = c.System;
    QCOMPARE(s.MicGates, 0x0F);
    QCOMPARE(s.MicPriorityAttenuation, 30);
    QCOMPARE(s.PMPriorityAttenuation, 3);
    // The time list starts at 1, so a hold index of 2 reads 3 and a release index of 0 reads 1.
    for (int hold : {s.MicPriorityHold, s.PMPriorityHold, s.LinePriorityHold})
        QCOMPARE(hold, 2);
    for (int release : {s.MicPriorityRelease, s.PMPriorityRelease, s.LinePriorityRelease})
        QCOMPARE(release, 0);
    QCOMPARE(s.PagingMicOffset, 0);
    QVERIFY(s.AccessContactsInput);
    QCOMPARE(s.PowerUpMode, 0);
    QCOMPARE(s.ZoneOffset, 0);
    QVERIFY(s.MuteContactsNO);
    QCOMPARE(s.EMLevel, 0);
    QCOMPARE(s.EMSource, 0);
    QVERIFY(s.DeviceVersion.isEmpty());
}

// Changes something in each kind of part (outputs, equalizer, groups, inputs, system), then
// compares the whole configuration with a new one, so a part left out by the reset fails the test.
void TestModel::resetAfterChanges()
{
    DeviceConfig c;
    c.Outputs[5].Name = "Bar";
    c.Outputs[5].Stereo = true;
    c.Outputs[9].MicEnables = 3;
    c.Eq[2].Bass = 0;
    c.Groups[1] = {0x81, true};
    c.Inputs[3] = {"Tuner", 0};
    c.System.EMSource = 9;
    c.System.DeviceVersion = "1.05";
    ResetToDefaults(c);
    QCOMPARE(c, DeviceConfig());
}

void TestModel::choiceLists_data()
{
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("samples"); // "index=text" pairs

    // The typed parameters let the rows pass plain braces for the samples; the templated << of a
    // test row could not deduce a type from them.
    const auto row = [](const char *name, const QStringList &list, int count, const QStringList &samples) {
        QTest::newRow(name) << list << count << samples;
    };
    row("level", Choices::Level(), 63, {"0=0", "1=-1", "20=-20", "61=-61", "62=MUTE"});
    row("max level", Choices::MaxLevel(), 63, {"0=0", "61=-61", "62=-62"});
    row("source", Choices::Source(), 8, {"0=1", "2=3", "7=8"});
    // The steps differ between lists: an equalizer entry is 14 - 2 * index (6 gives +2), a gain
    // entry 12 - index (13 gives -1) and a zone offset 8 * index (13 gives 104).
    row("eq", Choices::Eq(), 15, {"0=+14", "6=+2", "7=0", "8=-2", "14=-14"});
    row("page trigger", Choices::PageTrigger(), 3, {"0=Off", "1=Vox", "2=Access"});
    row("gain", Choices::Gain(), 25, {"0=+12", "11=+1", "12=0", "13=-1", "24=-12"});
    row("zone offset", Choices::ZoneOffset(), 16, {"0=0", "1=8", "13=104", "15=120"});
    row("txva offset", Choices::PagingMicOffset(), 16, {"0=0", "9=9", "15=15"});
    row("attenuation", Choices::Attenuation(), 47, {"0=0", "3=-3", "30=-30", "46=-46"});
    row("time", Choices::Time(), 12, {"0=1", "2=3", "11=12"});
    row("em level", Choices::EmLevel(), 70, {"0=0", "20=-20", "69=-69"});
    row("em source", Choices::EmSource(), 13, {"0=OFF", "1=Input 1", "8=Input 8", "9=Mic 1", "12=Mic 4"});
    row("power up", Choices::PowerUpMode(), 3, {"0=Factory", "1=Default", "2=Last"});
    row("priority input", Choices::PriorityInput(), 9, {"0=None", "1=Line 1", "8=Line 8"});
    row("output type", Choices::OutputType(), 2, {"0=Mono", "1=Stereo"});
    row("access contacts", Choices::AccessContacts(), 2, {"0=Input", "1=Output"});
    row("mute contacts", Choices::MuteContacts(), 2, {"0=NO", "1=NC"});
    row("outputs", Choices::Outputs(), 12, {"0=Zone 1", "7=Zone 8", "8=Group 1", "11=Group 4"});
    row("inputs", Choices::Inputs(), 8, {"0=Input 1", "7=Input 8"});
}

void TestModel::choiceLists()
{
    QFETCH(QStringList, list);
    QFETCH(int, count);
    QFETCH(QStringList, samples);

    // A failed QCOMPARE leaves the function, so a list that is too short stops here and the
    // list.at() below stays within range.
    QCOMPARE(list.size(), count);
    for (const QString &sample : samples) {
        // Splits at the first equals sign: "6=+2" gives index 6 and the text "+2".
        const int at = sample.indexOf('=');
        const int index = sample.left(at).toInt();
        QCOMPARE(list.at(index), sample.mid(at + 1));
    }
    // One index before the list and one past its end both give an empty text.
    QCOMPARE(Choices::Text(list, -1), QString());
    QCOMPARE(Choices::Text(list, count), QString());
}

QVR_TEST_GUILESS_MAIN(TestModel)
#include "tst_model.moc"
