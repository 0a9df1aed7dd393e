/*
 * Hands PortProbe::Probe a list of candidates together with a ProbeLine whose callbacks stand in
 * for the system: Open builds a scripted line or refuses, OnAsked hears each answer, and Stop can
 * end the run. One candidate is already open and is reached through its existing CommandChannel.
 * What each line received is kept outside the line, so it can be checked after the probe has
 * destroyed it. A second, table-driven test feeds hand-made answers to PortProbe::OnlyAnswer and
 * checks both the answer picked and the text given.
 */
#include <map>
#include <memory>

#include <QTest>

#include "Clock.h"
#include "CommandChannel.h"
#include "PortProbe.h"
#include "ScriptedPort.h"

// How the finder asks the ports and what it makes of their answers, on
// scripted lines in virtual time. The window's Find QVR-1 and qvr1ctl's
// ports --probe / --port auto are tested over pseudo-terminals elsewhere.

namespace {

using PortProbe::Candidate;

// What one line got, kept beyond the line itself.
struct LineSaw
{
    // Grows with each command over all probes that share this record, so counts must be checked
    // before another probe runs.
    QByteArrayList Commands;
    bool Closed = false;
};

// A scripted line that names its device, as an open serial port does.
class NamedLine final : public LinePort
{
public:
    // The responder copies the reply but keeps a reference to saw, so the record must outlive the
    // line and stay at its address.
    NamedLine(VirtualClock &clock, const QString &device, const QByteArray &reply, LineSaw &saw)
        : m_line(clock)
        , m_device(device)
        , m_saw(saw)
    {
        m_line.Responder = [reply, &saw](const QByteArray &command) {
            saw.Commands << command;
            return reply;
        };
    }

    bool Open(int port) override { return m_line.Open(port); }
    void Close() override
    {
        m_line.Close();
        // Set only by a call to this method. Destroying the line does not set it, so a true value
        // proves an explicit Close.
        m_saw.Closed = true;
    }
    bool IsOpen() const override { return m_line.IsOpen(); }
    qint64 Write(const QByteArray &bytes) override { return m_line.Write(bytes); }
    QByteArray Read() override { return m_line.Read(); }
    // The name is given only while the line is open; before Open and after Close it is empty.
    QString Device() const override { return m_line.IsOpen() ? m_device : QString(); }

private:
    ScriptedPort m_line;
    QString m_device;
    LineSaw &m_saw;
};

} // namespace

class TestPortProbe : public QObject
{
    Q_OBJECT

private slots:
    void probeAsksEachPortOnce();
    void onlyAnswer_data();
    void onlyAnswer();
};

void TestPortProbe::probeAsksEachPortOnce()
{
    VirtualClock clock;
    // The window's own port: held open, so it must be asked through its channel.
    LineSaw heldSaw;
    NamedLine held(clock, QStringLiteral("/dev/held"), "<sy,vq, v=1.04/>", heldSaw);
    QVERIFY(held.Open(1));
    CommandChannel heldChannel(held, clock);

    // A device absent from this table cannot be opened, while one with an empty reply opens and
    // stays silent. The two must lead to different outcomes.
    const std::map<QString, QByteArray> replies{
        {QStringLiteral("/dev/mixer"), "<sy,vq, v=1.05, hw=2/>"},
        {QStringLiteral("/dev/modem"), "OK\r\n"},
        {QStringLiteral("/dev/silent"), QByteArray()},
    };
    QStringList opened;
    std::map<QString, LineSaw> saw;
    PortProbe::ProbeLine line;
    line.LineClock = &clock;
    line.OpenChannel = &heldChannel;
    line.Open = [&](const QString &device, QString *error) -> std::unique_ptr<LinePort> {
        opened << device;
        const auto reply = replies.find(device);
        // Taken by /dev/ttyS9 alone. The text set here comes back in the outcome as "cannot open:
        // Permission denied".
        if (reply == replies.end()) {
            *error = QStringLiteral("Permission denied");
            return nullptr;
        }
        // Indexing saw creates the record on first use. A std::map keeps its elements in place
        // when others are added, so the reference the line holds stays valid.
        return std::make_unique<NamedLine>(clock, device, reply->second, saw[device]);
    };
    QStringList heard;
    line.OnAsked = [&heard](const PortProbe::Answer &answer) { heard << PortProbe::Outcome(answer); };

    // The second value is the COM number and 0 means none: /dev/silent with 2 is listed as "COM2
    // (/dev/silent)", /dev/mixer with 0 by its device name alone.
    const QList<Candidate> candidates{{"/dev/mixer", 0, "FT232R USB UART", "FTDI", "A50285BI"},
                                      {"/dev/held", 1},
                                      {"/dev/modem", 0},
                                      {"/dev/ttyS9", 0},
                                      {"/dev/silent", 2}};
    const QList<PortProbe::Answer> answers = PortProbe::Probe(candidates, line);
    const QStringList outcomes{"QVR-1 V1.05", "QVR-1 V1.04", "an answer that is not the QVR-1's",
                               "cannot open: Permission denied", "no answer"};
    // Compares order as well as text: answers must be announced in candidate order, the failed
    // open included.
    QCOMPARE(heard, outcomes);
    QCOMPARE(answers.size(), candidates.size());
    // /dev/held is missing because opening it again would bypass the channel that already owns it.
    // /dev/ttyS9 is present because the attempt is noted before it is refused.
    QCOMPARE(opened, (QStringList{"/dev/mixer", "/dev/modem", "/dev/ttyS9", "/dev/silent"}));
    QVERIFY(answers.at(1).OnOpenPort);
    QCOMPARE(heldChannel.SentCommands(), QByteArrayList{"<SY,VQ/>"});
    QCOMPARE(answers.at(0).Version, QByteArray("1.05"));
    // As Find QVR-1 lists them: the adapter where it is known.
    QCOMPARE(PortProbe::AnswerLine(answers.at(0)),
             QStringLiteral("/dev/mixer \u2014 FT232R USB UART, FTDI, A50285BI: QVR-1 V1.05"));
    QCOMPARE(PortProbe::AnswerLine(answers.at(4)), QStringLiteral("COM2 (/dev/silent): no answer"));
    // The modem's "OK" counts as a reply but not as an answer.
    QVERIFY(answers.at(2).Replied && !answers.at(2).Answered);
    // One query each, and every port of its own closed again.
    QCOMPARE(saw.size(), size_t(3));
    // Three records, since /dev/ttyS9 was refused before it got one and the held line writes to
    // heldSaw.
    for (const auto &[device, got] : saw) {
        QCOMPARE(got.Commands, QByteArrayList{"<SY,VQ/>"});
        QVERIFY2(got.Closed, qPrintable(device));
    }
    QVERIFY(!heldSaw.Closed);

    // A stop asked for (the window's Cancel) ends the probe before the next port.
    int asked = 0;
    line.OnAsked = [&asked](const PortProbe::Answer &) { ++asked; };
    // The count goes up in OnAsked, so Stop turns true after the second answer and three of the
    // five candidates are left unasked.
    line.Stop = [&asked] { return asked == 2; };
    QCOMPARE(PortProbe::Probe(candidates, line).size(), 2);
}

void TestPortProbe::onlyAnswer_data()
{
    // In the found column -1 stands for a null result; otherwise it is the index of the single
    // port that answered.
    QTest::addColumn<QList<bool>>("answered");
    QTest::addColumn<int>("found");
    QTest::addColumn<QString>("error");

    QTest::newRow("one of three") << QList<bool>{false, true, false} << 1 << QString();
    QTest::newRow("none") << QList<bool>{false, false} << -1
                          << QStringLiteral(
                                 "No QVR-1 answered. Ports tried: COM1 (/dev/p0): no answer; /dev/p1: no answer");
    QTest::newRow("two") << QList<bool>{true, true} << -1
                         << QStringLiteral("A QVR-1 answered on more than one port. Ports tried: "
                                           "COM1 (/dev/p0): QVR-1 V1.05; /dev/p1: QVR-1 V1.05");
    QTest::newRow("no port") << QList<bool>{} << -1
                             << QStringLiteral("No QVR-1 answered: there is no serial port to try.");
}

void TestPortProbe::onlyAnswer()
{
    QFETCH(QList<bool>, answered);
    QFETCH(int, found);
    QFETCH(QString, error);
    QList<PortProbe::Answer> answers;
    for (int n = 0; n < answered.size(); ++n) {
        PortProbe::Answer answer;
        // Only the first port gets a COM number, so the expected texts cover both ways of naming a
        // port.
        answer.Where = Candidate{QStringLiteral("/dev/p%1").arg(n), n == 0 ? 1 : 0};
        answer.Opened = true;
        answer.Replied = answer.Answered = answered.at(n);
        answer.Version = answered.at(n) ? "1.05" : "";
        answers << answer;
    }
    QString said;
    const PortProbe::Answer *only = PortProbe::OnlyAnswer(answers, &said);
    // The subtraction turns the pointer into an index, which holds only if OnlyAnswer points into
    // this very list and the list is not changed in between.
    QCOMPARE(only ? int(only - answers.constData()) : -1, found);
    QCOMPARE(said, error);
}

QVR_TEST_GUILESS_MAIN(TestPortProbe)
#include "tst_portprobe.moc"
