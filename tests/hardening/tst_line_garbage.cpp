#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include "Choices.h"
#include "Clock.h"
#include "CommandChannel.h"
#include "DeviceConfig.h"
#include "FaultReplies.h"
#include "LineWorker.h"
#include "MessageBoxCatcher.h"
#include "ProgramLine.h"
#include "ReadBack.h"
#include "ScriptedPort.h"
#include "SimulatedLine.h"
#include "TLogDlog.h"
#include "TLogoAppForm.h"
#include "Transfers.h"

// Garbage and error ("!") replies to every query, in virtual time: the
// simulator reporting a version that is no number, through the line worker
// and the window; the rest of the mixers scripted, each answering every
// query alike.
class TestLineGarbage : public QObject
{
    Q_OBJECT

private slots:
    void errorVersionStopsReadBack();
    void nonsenseEverywhereReadsAsNoSelection();
    void logWindowTakesNoise();
    void readQvr1ButtonNamesTheBadVersion();
};

namespace {

DeviceConfig Edited()
{
    DeviceConfig config;
    config.Outputs[0].Name = "Reception";
    config.Outputs[6].Level = 40;
    config.Inputs[1].Gain = 0;
    config.System.MicGates = 3;
    return config;
}

const QByteArray EmergencyReply = "<sy.em,q=no, s=off, l=20/>";

} // namespace

// The mixer reports "x!yz": the reply is shown red in the log and counts as
// a refusal, so it names no version; the read-back warns and stops at its
// first gate, saying so, the configuration as it was.
void TestLineGarbage::errorVersionStopsReadBack()
{
    SimulatedLine sim;
    sim.Mixer.SetVersion("x!yz");
    ProgramLine line(sim.TakeWorker());

    DeviceConfig config = Edited();
    ReadBack::ReadAllResult outcome;
    // The job's result is outcome.Status, checked below.
    (void)line.Run([&](CommandChannel &c) {
        outcome = ReadBack::ReadAll(c, config);
        return outcome.Status;
    });

    QVERIFY(!outcome.Status.Ok);
    QCOMPARE(outcome.VersionWarning, ReadBack::VersionError());
    QCOMPARE(outcome.Status.Message, QStringLiteral("Reading stopped at \"SY,VQ\": the QVR-1 refused the query. "
                                                    "The configuration is unchanged."));
    QCOMPARE(config, Edited());
    const QList<ProgramLine::LogLine> log = line.Log();
    QCOMPARE(log.size(), 2);
    QCOMPARE(log.at(0).Color, LogColor::Black);
    QCOMPARE(log.at(1).Color, LogColor::Red);
    QCOMPARE(log.at(1).Text, QByteArray("<sy,vq=sw:x!yz/>"));

    // The line is as good as before.
    const Result sent = line.Run([&](CommandChannel &c) { return Transfers::SendInput(c, config, 1); });
    QVERIFY2(sent.Ok, qPrintable(sent.Message));
}

// A mixer that answers every query with its emergency reply: the read-back
// completes, every value looked up in a list finds nothing (-1, no
// selection on the pages), the masks are empty, and only the emergency
// settings take what the reply says.
void TestLineGarbage::nonsenseEverywhereReadsAsNoSelection()
{
    VirtualClock clock;
    ScriptedPort port(clock);
    port.Responder = [](const QByteArray &) { return EmergencyReply; };
    CommandChannel channel(port, clock);
    DeviceConfig config = Edited();
    config.System.DeviceVersion = "1.05";
    config.System.MuteContactsNO = false;
    config.System.EMSource = 5;

    const ReadBack::ReadAllResult outcome = ReadBack::ReadAll(channel, config);

    QVERIFY2(outcome.Status.Ok, qPrintable(outcome.Status.Message));
    QCOMPARE(outcome.VersionWarning, ReadBack::VersionError());
    for (int n = 0; n < OutputCount; ++n) {
        const OutputSettings &out = config.Outputs[n];
        QCOMPARE(out.Level, -1);
        QCOMPARE(out.Source, -1);
        QCOMPARE(out.MicEnables, 0);
        QCOMPARE(out.MicPriorities, 0);
        QCOMPARE(out.LineEnables, 0);
        QCOMPARE(out.PriorityInput, 0);
        if (IsZone(n)) {
            QCOMPARE(out.MaxLevel, -1);
            QCOMPARE(out.MinLevel, -1);
            QCOMPARE(out.PageTrigger, -1);
            QCOMPARE(config.Eq[n], (EqSettings{-1, -1, -1}));
        } else {
            // "no, s=off, l=20" does not end in "e"; its "2" names zone 2.
            QCOMPARE(config.Groups[GroupOf(n)], (GroupSettings{0x02, false}));
        }
    }
    for (const InputSettings &in : config.Inputs)
        QCOMPARE(in.Gain, -1);
    const SystemSettings &s = config.System;
    for (qint32 value :
         {s.ZoneOffset, s.PagingMicOffset, s.PMPriorityAttenuation, s.PMPriorityHold, s.PMPriorityRelease,
          s.MicPriorityAttenuation, s.MicPriorityHold, s.MicPriorityRelease, s.LinePriorityHold, s.LinePriorityRelease})
        QCOMPARE(value, -1);
    QCOMPARE(s.MicGates, 0);
    QCOMPARE(s.MuteContactsNO, true);
    QCOMPARE(s.EMSource, 0);
    QCOMPARE(s.EMLevel, 20);
    // An index of -1 shows as no selection; nothing on the pages breaks.
    QCOMPARE(Choices::Text(Choices::Level(), config.Outputs[0].Level), QString());
}

// The communication log window is fed the whole read-back of a mixer that
// answers noise (NULs, line breaks, bytes above 127) through the line
// worker, as in the program: every command still stands in it.
void TestLineGarbage::logWindowTakesNoise()
{
    VirtualClock clock;
    auto scripted = std::make_unique<ScriptedPort>(clock);
    ScriptedPort *port = scripted.get();
    port->Responder = [](const QByteArray &command) { return "!" + FaultReplies::Noise(command) + "\0\xFF\r"; };
    LineWorker worker(std::move(scripted), &clock);
    TLogDlog log;
    log.show();
    QObject::connect(&worker, &LineWorker::LogEvent, &log, &TLogDlog::LogText);

    DeviceConfig config = Edited();
    config.System.DeviceVersion = "1.05";
    const Result ran = worker.RunSync([&](CommandChannel &c) { return ReadBack::ReadAll(c, config).Status; });
    QVERIFY(!ran.Ok);
    QCoreApplication::processEvents();

    const QString text = log.Edit()->toPlainText();
    QVERIFY(!port->Commands.isEmpty());
    for (const QByteArray &command : port->Commands)
        QVERIFY2(text.contains(QString::fromLatin1(command)), command.constData());
}

// The same through the window's Read QVR1: the version message, then why
// the read stopped; the window keeps its configuration.
void TestLineGarbage::readQvr1ButtonNamesTheBadVersion()
{
    SimulatedLine sim;
    sim.Mixer.SetVersion("x!yz");
    TLogoAppForm window(sim.TakeWorker());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.Config() = Edited();
    auto *read = window.findChild<QPushButton *>(QStringLiteral("ReadQvr1Button"));
    QVERIFY(read);

    MessageBoxCatcher catcher;
    read->click();
    QTRY_COMPARE(catcher.Texts.size(), 2);

    QCOMPARE(catcher.Texts.at(0), ReadBack::VersionError());
    QVERIFY2(catcher.Texts.at(1).contains(QStringLiteral("the QVR-1 refused the query")),
             qPrintable(catcher.Texts.at(1)));
    QCOMPARE(window.Config(), Edited());
    QVERIFY(!window.State().Modified);
    QVERIFY(window.isEnabled());
    QVERIFY(window.close());
}

QVR_TEST_MAIN(TestLineGarbage)
#include "tst_line_garbage.moc"
