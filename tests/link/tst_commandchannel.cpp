#include <QTest>

#include "Clock.h"
#include "CommandChannel.h"
#include "ScriptedPort.h"

Q_DECLARE_METATYPE(LogColor)

namespace {

// What the log window would show: each appended text with the colour in
// force when it was appended.
class RecordingLog final : public LogSink
{
public:
    struct Line
    {
        LogColor Color;
        QByteArray Text;
        bool operator==(const Line &) const = default;
    };

    void SetTextColor(LogColor color) override { m_color = color; }
    void AppendText(const QByteArray &text) override { Lines.append({m_color, text}); }

    QList<Line> Lines;

private:
    LogColor m_color = LogColor::Black;
};

// A virtual clock that lets a test act at a chosen moment of a wait.
class HookedClock final : public Clock
{
public:
    qint64 NowMs() override { return m_clock.NowMs(); }
    void WaitUntil(qint64 deadlineMs) override
    {
        m_clock.WaitUntil(deadlineMs);
        if (OnWait)
            OnWait(m_clock.NowMs());
    }

    std::function<void(qint64)> OnWait;

private:
    VirtualClock m_clock;
};

struct Fixture
{
    Fixture()
        : port(clock)
        , channel(port, clock, &log)
    {
    }

    VirtualClock clock;
    ScriptedPort port;
    RecordingLog log;
    CommandChannel channel;
};

} // namespace

class TestCommandChannel : public QObject
{
    Q_OBJECT

private slots:
    void piecesAndPauses_data();
    void piecesAndPauses();
    void recordModeTouchesNeitherLineNorLog();
    void replyColours_data();
    void replyColours();
    void maskedBodyIsLoggedButNotSent();
    void oneEntryPerSend();
    void closedPortStillLogsAndKeepsAnEmptyEntry();
    void leftoverBytesStartTheNextEntry_data();
    void leftoverBytesStartTheNextEntry();
    void waitMs_data();
    void waitMs();
    void cancelLetsTheExchangeUnderWayFinish();
    void cancelEndsAWaitUnderWay();
    void estimateMsLeft_data();
    void estimateMsLeft();
};

void TestCommandChannel::piecesAndPauses_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("framedLength");
    QTest::addColumn<QByteArrayList>("pieces");
    QTest::addColumn<QList<qint64>>("writtenAtMs");

    QTest::newRow("empty body") << QByteArray() << 3 << QByteArrayList{"</>"} << QList<qint64>{0};
    QTest::newRow("15, one piece, no pause")
        << QByteArray("OP1,LV,10,20") << 15 << QByteArrayList{"<OP1,LV,10,20/>"} << QList<qint64>{0};
    QTest::newRow("16, one piece and a pause")
        << QByteArray("OP1,LV,10,200") << 16 << QByteArrayList{"<OP1,LV,10,200/>"} << QList<qint64>{0};
    QTest::newRow("17, pieces of 16 and 1")
        << QByteArray("OP1,LV,100,200") << 17 << QByteArrayList{"<OP1,LV,100,200/", ">"} << QList<qint64>{0, 250};
    QTest::newRow("33, pieces of 16, 16 and 1")
        << QByteArray("OP1,NM,ABCDEFGHIJKLMNOPQRSTUVW") << 33
        << QByteArrayList{"<OP1,NM,ABCDEFGH", "IJKLMNOPQRSTUVW/", ">"} << QList<qint64>{0, 250, 500};
}

void TestCommandChannel::piecesAndPauses()
{
    QFETCH(QByteArray, body);
    QFETCH(int, framedLength);
    QFETCH(QByteArrayList, pieces);
    QFETCH(QList<qint64>, writtenAtMs);
    Fixture f;
    const QByteArray framed = '<' + body + "/>";
    QCOMPARE(framed.size(), framedLength);
    QCOMPARE(pieces.join(), framed);
    f.port.Responder = [](const QByteArray &) { return QByteArray("<ok/>"); };

    f.channel.SendCommand(body, ModeSend);

    QCOMPARE(f.port.Writes.size(), pieces.size());
    for (int i = 0; i < pieces.size(); ++i) {
        QCOMPARE(f.port.Writes.at(i).Bytes, pieces.at(i));
        QCOMPARE(f.port.Writes.at(i).AtMs, writtenAtMs.at(i));
    }
    QCOMPARE(f.port.Commands, QByteArrayList{framed});
    // A pause after every piece of a long command, the last one included,
    // then 100 ms before the read, which itself lasts 100 ms.
    const qint64 pauses = framed.size() < 16 ? 0 : 250 * pieces.size();
    QCOMPARE(f.clock.NowMs(), pauses + 100 + 100);
    QCOMPARE(CommandChannel::ExchangeBudgetMs(framed), f.clock.NowMs());
    QCOMPARE(f.channel.ReceiveBuffer(), QByteArrayList{"<ok/>"});
}

void TestCommandChannel::recordModeTouchesNeitherLineNorLog()
{
    Fixture f;
    f.channel.SendCommand("SY,VQ", ModeSend);
    const qint64 before = f.clock.NowMs();
    const int logged = f.log.Lines.size();

    f.channel.SendCommand("OP1,NM,ABCDEFGHIJKLMNOPQRSTUVW", ModeRecord);

    QCOMPARE(f.channel.RecordedCommands(), QByteArrayList{"<OP1,NM,ABCDEFGHIJKLMNOPQRSTUVW/>"});
    QCOMPARE(f.port.Writes.size(), 1);
    QCOMPARE(f.log.Lines.size(), logged);
    QCOMPARE(f.channel.ReceiveBuffer().size(), 1);
    QCOMPARE(f.clock.NowMs(), before);

    // Cancel is about the line; recording goes on.
    f.channel.RequestCancel();
    f.channel.SendCommand("SY,R", ModeRecord);
    QCOMPARE(f.channel.RecordedCommands().size(), 2);
}

void TestCommandChannel::replyColours_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<LogColor>("color");

    QTest::newRow("acknowledgement") << QByteArray("<op1,lv/>") << LogColor::Green;
    QTest::newRow("nothing") << QByteArray() << LogColor::Green;
    QTest::newRow("! first") << QByteArray("!<op1/>") << LogColor::Red;
    QTest::newRow("! inside") << QByteArray("<op1,!/>") << LogColor::Red;
    QTest::newRow("! alone") << QByteArray("!") << LogColor::Red;
    QTest::newRow("line break kept") << QByteArray("<a/>\r\n<b/>") << LogColor::Green;
}

void TestCommandChannel::replyColours()
{
    QFETCH(QByteArray, reply);
    QFETCH(LogColor, color);
    Fixture f;
    f.port.Responder = [reply](const QByteArray &) { return reply; };

    f.channel.SendCommand("OP1,LV,10,2", ModeSend);

    const QList<RecordingLog::Line> expected{{LogColor::Black, "<OP1,LV,10,2/>"}, {color, reply}};
    QCOMPARE(f.log.Lines, expected);
    QCOMPARE(f.channel.LastReply(), reply);
}

void TestCommandChannel::maskedBodyIsLoggedButNotSent()
{
    Fixture f;
    f.port.Responder = [](const QByteArray &) { return QByteArray("<sy,ky,5768!/>"); };
    QList<QByteArray> observed;
    f.channel.SetExchangeObserver([&observed](const QByteArray &framed) { observed << framed; });
    const auto mask = [](const QByteArray &text) { return QByteArray(text).replace("5768", "****"); };
    f.channel.SendCommand("SY,KY,5768,1234", ModeSend, mask);
    f.channel.SendCommand("SY,KY,5768,1234", ModeRecord, mask);

    // Only the line gets the secret.
    QCOMPARE(f.port.Commands, QByteArrayList{"<SY,KY,5768,1234/>"});
    const QList<RecordingLog::Line> expected{{LogColor::Black, "<SY,KY,****,1234/>"},
                                             {LogColor::Red, "<sy,ky,****!/>"}};
    QCOMPARE(f.log.Lines, expected);
    QCOMPARE(f.channel.ReceiveBuffer(), QByteArrayList{"<sy,ky,****!/>"});
    QCOMPARE(f.channel.RecordedCommands(), QByteArrayList{"<SY,KY,****,1234/>"});
    QCOMPARE(observed, QList<QByteArray>{"<SY,KY,****,1234/>"});
}

void TestCommandChannel::oneEntryPerSend()
{
    Fixture f;
    const QByteArrayList replies{"", "<sy,vq,1.05/>", "", "<op1,lv,10/>"};
    int next = 0;
    f.port.Responder = [&](const QByteArray &) { return replies.at(next++); };

    for (int i = 0; i < replies.size(); ++i) {
        f.channel.SendCommand("SY,VQ", ModeSend);
        QCOMPARE(f.channel.ReceiveBuffer().size(), i + 1);
        // The newest entry answers this query, never an earlier one.
        QCOMPARE(f.channel.LastReply(), replies.at(i));
    }
    QCOMPARE(f.channel.ReceiveBuffer(), replies);
}

void TestCommandChannel::closedPortStillLogsAndKeepsAnEmptyEntry()
{
    Fixture f;
    f.port.QueueReply("<stale/>");
    f.port.Close();

    f.channel.SendCommand("SY,VQ", ModeSend);

    QVERIFY(f.port.Writes.isEmpty());
    const QList<RecordingLog::Line> expected{{LogColor::Black, "<SY,VQ/>"}, {LogColor::Green, ""}};
    QCOMPARE(f.log.Lines, expected);
    QCOMPARE(f.channel.ReceiveBuffer(), QByteArrayList{""});
}

void TestCommandChannel::leftoverBytesStartTheNextEntry_data()
{
    QTest::addColumn<QByteArray>("firstReply");
    QTest::addColumn<QByteArray>("late");
    QTest::addColumn<QByteArrayList>("entries");

    const QByteArray long70 = QByteArray(66, 'x').prepend("<op").append("/>");
    QTest::newRow("reply after the read")
        << QByteArray() << QByteArray("<sy,vq,1.05/>") << QByteArrayList{"", "<sy,vq,1.05/><ok/>"};
    QTest::newRow("reply over 64 bytes")
        << long70 << QByteArray() << QByteArrayList{long70.left(64), long70.mid(64) + "<ok/>"};
}

void TestCommandChannel::leftoverBytesStartTheNextEntry()
{
    QFETCH(QByteArray, firstReply);
    QFETCH(QByteArray, late);
    QFETCH(QByteArrayList, entries);
    Fixture f;
    int sent = 0;
    f.port.Responder = [&](const QByteArray &) { return sent++ == 0 ? firstReply : QByteArray("<ok/>"); };

    f.channel.SendCommand("SY,VQ", ModeSend);
    f.port.QueueReply(late);
    f.channel.SendCommand("OP1,LV,10,2", ModeSend);

    QCOMPARE(f.channel.ReceiveBuffer(), entries);
}

void TestCommandChannel::waitMs_data()
{
    QTest::addColumn<int>("ms");
    QTest::addColumn<qint64>("passed");

    QTest::newRow("zero") << 0 << qint64(0);
    QTest::newRow("negative") << -250 << qint64(0);
    QTest::newRow("most negative") << std::numeric_limits<int>::min() << qint64(0);
    QTest::newRow("one") << 1 << qint64(1);
    QTest::newRow("pause between units") << 500 << qint64(500);
}

void TestCommandChannel::waitMs()
{
    QFETCH(int, ms);
    QFETCH(qint64, passed);
    Fixture f;
    f.clock.Advance(1000);
    f.channel.WaitMs(ms);
    QCOMPARE(f.clock.NowMs(), 1000 + passed);
    QVERIFY(f.port.Writes.isEmpty());
}

void TestCommandChannel::cancelLetsTheExchangeUnderWayFinish()
{
    Fixture f;
    // The request comes while the first command is on the line.
    f.port.Responder = [&](const QByteArray &command) {
        f.channel.RequestCancel();
        return "ack " + command;
    };

    f.channel.SendCommand("OP1,NM,ABCDEFGHIJKLMNOPQRSTUVW", ModeSend);
    QCOMPARE(f.port.Commands, QByteArrayList{"<OP1,NM,ABCDEFGHIJKLMNOPQRSTUVW/>"});
    QCOMPARE(f.channel.ReceiveBuffer(), QByteArrayList{"ack <OP1,NM,ABCDEFGHIJKLMNOPQRSTUVW/>"});
    QCOMPARE(f.log.Lines.size(), 2);

    const qint64 cancelledAt = f.clock.NowMs();
    f.channel.SendCommand("OP2,NM,ABCDEFGHIJKLMNOPQRSTUVW", ModeSend);
    f.channel.WaitMs(500);
    QCOMPARE(f.port.Writes.size(), 3);
    QCOMPARE(f.port.Commands.size(), 1);
    QCOMPARE(f.log.Lines.size(), 2);
    // No entry: nothing was asked, so a caller can tell a query that never
    // went out from one that got no answer.
    QCOMPARE(f.channel.ReceiveBuffer().size(), 1);
    QCOMPARE(f.clock.NowMs(), cancelledAt);

    f.channel.ResetCancel();
    f.channel.SendCommand("SY,VQ", ModeSend);
    QCOMPARE(f.port.Commands.size(), 2);
    QCOMPARE(f.channel.ReceiveBuffer().size(), 2);
}

void TestCommandChannel::cancelEndsAWaitUnderWay()
{
    HookedClock clock;
    VirtualClock lineClock;
    ScriptedPort port(lineClock);
    CommandChannel channel(port, clock);
    clock.OnWait = [&](qint64 now) {
        if (now >= 100)
            channel.RequestCancel();
    };

    channel.WaitMs(500);
    QVERIFY2(clock.NowMs() >= 100 && clock.NowMs() <= 100 + CommandChannel::CancelSliceMs,
             qPrintable(QString::number(clock.NowMs())));
}

void TestCommandChannel::estimateMsLeft_data()
{
    QTest::addColumn<int>("done");
    QTest::addColumn<int>("total");
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<qint64>("budgetMs");
    QTest::addColumn<qint64>("left");

    QTest::newRow("pace, a quarter done") << 1 << 4 << qint64(300) << qint64(0) << qint64(900);
    QTest::newRow("pace, all done") << 4 << 4 << qint64(1200) << qint64(0) << qint64(0);
    QTest::newRow("pace, nothing done yet") << 0 << 4 << qint64(50) << qint64(0) << qint64(0);
    QTest::newRow("pace, more done than the total") << 5 << 4 << qint64(1000) << qint64(0) << qint64(0);
    QTest::newRow("budget, on time") << 1 << 4 << qint64(300) << qint64(2000) << qint64(1700);
    QTest::newRow("budget, before the first") << 0 << 4 << qint64(0) << qint64(2000) << qint64(2000);
    QTest::newRow("budget, overrun") << 3 << 4 << qint64(2500) << qint64(2000) << qint64(0);
}

void TestCommandChannel::estimateMsLeft()
{
    QFETCH(int, done);
    QFETCH(int, total);
    QFETCH(qint64, elapsedMs);
    QFETCH(qint64, budgetMs);
    QFETCH(qint64, left);
    QCOMPARE(CommandChannel::EstimateMsLeft(done, total, elapsedMs, budgetMs), left);
}

QTEST_GUILESS_MAIN(TestCommandChannel)
#include "tst_commandchannel.moc"
