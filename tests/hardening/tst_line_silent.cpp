#include <QPushButton>
#include <QTest>

#include "DeviceConfig.h"
#include "MessageBoxCatcher.h"
#include "ProgramLine.h"
#include "ReadBack.h"
#include "SimulatedLine.h"
#include "TLogoAppForm.h"
#include "Transfers.h"

// A mixer that takes commands but never answers (its transmit line broken),
// through the line worker and the window, in virtual time.
class TestLineSilent : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void sendEndsAndLineStaysUsable();
    void knownVersionReadBackIsCancelled();
    void readQvr1ButtonTellsAndKeepsConfig();

private:
    std::unique_ptr<SimulatedLine> m_sim;
    std::unique_ptr<ProgramLine> m_line;
};

namespace {

DeviceConfig Edited()
{
    DeviceConfig config;
    config.Outputs[0].Name = "Reception";
    config.Inputs[2].Gain = 4;
    return config;
}

SimulatorOptions Silent()
{
    SimulatorOptions options;
    options.Silent = true;
    return options;
}

} // namespace

void TestLineSilent::init()
{
    m_sim = std::make_unique<SimulatedLine>(Silent());
    m_line = std::make_unique<ProgramLine>(m_sim->TakeWorker());
}

void TestLineSilent::cleanup()
{
    m_line.reset();
    m_sim.reset();
}

// Replies to writes are not examined: the send runs to its end, reports,
// and the line takes the next job.
void TestLineSilent::sendEndsAndLineStaysUsable()
{
    const DeviceConfig config = Edited();
    const Result sent = m_line->Run([&](CommandChannel &c) { return Transfers::SendInput(c, config, 2); });
    QVERIFY2(sent.Ok, qPrintable(sent.Message));
    const QByteArrayList replies = m_line->ReceiveBuffer();
    QCOMPARE(replies.size(), 2);
    QCOMPARE(replies, (QByteArrayList{QByteArray(), QByteArray()}));
    QVERIFY(!m_line->Worker().IsBusy());

    DeviceConfig again = config;
    const Result version = m_line->Run([&](CommandChannel &c) { return ReadBack::QueryVersion(c, again); });
    QCOMPARE(version.Message, ReadBack::VersionError());
    QCOMPARE(again, config);
}

// With a version from before, a silent mixer would be asked every query
// until the emergency query stops the read-back; the installer can stop it
// sooner, and the configuration is kept as it was.
void TestLineSilent::knownVersionReadBackIsCancelled()
{
    constexpr int CancelAfter = 10;
    DeviceConfig config = Edited();
    config.System.DeviceVersion = "1.05";
    const DeviceConfig before = config;
    m_line->OnExchange([this](int done) {
        if (done == CancelAfter)
            m_line->Worker().RequestCancel();
    });
    ReadBack::ReadAllResult outcome;
    // The job's result is outcome.Status, checked below.
    (void)m_line->Run([&](CommandChannel &c) {
        outcome = ReadBack::ReadAll(c, config);
        return outcome.Status;
    });

    QVERIFY(outcome.Cancelled);
    QVERIFY2(outcome.Status.Message.contains(QStringLiteral("cancelled")), qPrintable(outcome.Status.Message));
    QCOMPARE(config, before);
    QCOMPARE(m_line->ReceiveBuffer().size(), CancelAfter);
}

// The window's Read QVR1 right after start with the mixer silent: first
// the version message, then why the read stopped; the configuration, the
// pages and the caption stay as they were.
void TestLineSilent::readQvr1ButtonTellsAndKeepsConfig()
{
    SimulatedLine line(Silent());
    TLogoAppForm window(line.TakeWorker());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.Config() = Edited();
    const QString caption = window.windowTitle();
    auto *read = window.findChild<QPushButton *>(QStringLiteral("ReadQvr1Button"));
    QVERIFY(read);

    MessageBoxCatcher catcher;
    read->click();
    QTRY_COMPARE(catcher.Texts.size(), 2);

    QCOMPARE(catcher.Texts.at(0), ReadBack::VersionError());
    QVERIFY2(catcher.Texts.at(1).contains(QStringLiteral("the QVR-1 gave no answer")), qPrintable(catcher.Texts.at(1)));
    QCOMPARE(catcher.Icons, (QList<QMessageBox::Icon>{QMessageBox::Critical, QMessageBox::Critical}));
    QCOMPARE(window.Config(), Edited());
    QVERIFY(!window.State().Modified);
    QCOMPARE(window.windowTitle(), caption);
    QVERIFY(window.isEnabled());
    QVERIFY(window.close());
}

QVR_TEST_MAIN(TestLineSilent)
#include "tst_line_silent.moc"
