#include <QElapsedTimer>
#include <QTest>

#include "DeviceConfig.h"
#include "ProgramLine.h"
#include "ReadBack.h"
#include "SimProcess.h"
#include "Transfers.h"

// The adapter pulled out in the middle of a job: the simulator, which holds
// the far end of the pseudo-terminal, is killed from inside an exchange.
class TestLineUnplugged : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void sendRunsToItsEnd();
    void readBackEndsWithConfigUnchanged();

private:
    void ProveUsableAgain();

    std::unique_ptr<SimProcess> m_sim;
    std::unique_ptr<ProgramLine> m_line;
};

namespace {

constexpr int UnplugAfter = 5;

DeviceConfig Edited()
{
    DeviceConfig config;
    config.Outputs[0].Name = "Reception";
    config.Outputs[0].Level = 20;
    config.Groups[1].Members = 0x15;
    config.System.EMLevel = 12;
    return config;
}

} // namespace

void TestLineUnplugged::init()
{
    m_sim = std::make_unique<SimProcess>(QStringList());
    QVERIFY(m_sim->IsReady());
    m_line = std::make_unique<ProgramLine>();
    QVERIFY(m_line->Open(m_sim->Device()));
    m_line->OnExchange([this](int done) {
        if (done == UnplugAfter)
            m_sim->Kill();
    });
}

void TestLineUnplugged::cleanup()
{
    m_line.reset();
    m_sim.reset();
}

// With the far end gone the open port cannot reach it again; a mixer on a
// new line can be opened and answers.
void TestLineUnplugged::ProveUsableAgain()
{
    m_line->OnExchange({});
    QVERIFY(m_sim->WaitGone());
    SimProcess replugged{QStringList()};
    QVERIFY(replugged.IsReady());
    QVERIFY(m_line->Open(replugged.Device()));
    DeviceConfig config;
    const Result version = m_line->Run([&](CommandChannel &c) { return ReadBack::QueryVersion(c, config); });
    QVERIFY2(version.Ok, qPrintable(version.Message));
    QCOMPARE(config.System.DeviceVersion, QByteArray("1.05"));
}

// Writes go nowhere after the pull; the zone's commands are all still
// tried, the send ends, and nothing waits for ever.
void TestLineUnplugged::sendRunsToItsEnd()
{
    const DeviceConfig config = Edited();
    QElapsedTimer timer;
    timer.start();
    const Result sent = m_line->Run([&](CommandChannel &c) { return Transfers::SendOutput(c, config, 0); });
    qInfo("Send Output with the line pulled after %d commands took %lld ms", UnplugAfter, timer.elapsed());

    QVERIFY2(sent.Ok, qPrintable(sent.Message));
    const QByteArrayList replies = m_line->ReceiveBuffer();
    const Transfers::TransferPlan plan =
        Transfers::Plan([&](CommandChannel &c) { return Transfers::SendOutput(c, config, 0); });
    QCOMPARE(replies.size(), plan.Commands);
    for (int i = 0; i < UnplugAfter - 1; ++i)
        QVERIFY2(!replies.at(i).isEmpty(), qPrintable(QString::number(i)));
    for (int i = UnplugAfter; i < replies.size(); ++i)
        QVERIFY2(replies.at(i).isEmpty(), qPrintable(QString::number(i)));
    ProveUsableAgain();
}

// Pulled while zone 1 is being read: the read-back ends with the
// configuration untouched, apart from the version the mixer did report.
void TestLineUnplugged::readBackEndsWithConfigUnchanged()
{
    DeviceConfig config = Edited();
    ReadBack::ReadAllResult outcome;
    QElapsedTimer timer;
    timer.start();
    m_line->Run([&](CommandChannel &c) {
        outcome = ReadBack::ReadAll(c, config);
        return outcome.Status;
    });
    qInfo("Read-back with the line pulled after %d queries took %lld ms", UnplugAfter, timer.elapsed());

    // Every query after the pull comes back empty, so the read-back goes on
    // to the emergency query, whose empty level is the first number it must
    // have, as with a mixer that has stopped answering.
    QVERIFY(!outcome.Status.Ok);
    QVERIFY(!outcome.Cancelled);
    QVERIFY2(outcome.Status.Message.contains(QStringLiteral("SY.EM,Q")), qPrintable(outcome.Status.Message));
    QVERIFY(outcome.VersionWarning.isEmpty());
    DeviceConfig expected = Edited();
    expected.System.DeviceVersion = "1.05";
    QCOMPARE(config, expected);
    ProveUsableAgain();
}

QTEST_GUILESS_MAIN(TestLineUnplugged)
#include "tst_line_unplugged.moc"
