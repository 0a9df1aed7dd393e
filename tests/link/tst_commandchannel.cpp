/*
 * Drives CommandChannel over a ScriptedPort on a virtual clock, so the timings checked below are
 * exact numbers and no test waits in real time. A typical test scripts what the port brings (a
 * Responder called with the whole framed command, or bytes queued by hand), sends commands, and
 * then compares the writes, the log, the receive buffer and the exchange records. Answers may come
 * later than the command they belong to, so tests of exchange results call Settle() first; before
 * that an exchange can still be owed a frame. Channel, port and clock are local to a test body, so
 * no cancel, loss or leftover byte passes from one test or data row to the next.
 */
#include <QTest>

#include "Clock.h"
#include "CommandChannel.h"
#include "ScriptedPort.h"

// Makes LogColor usable as a test data column; the macro has to stand at global scope, ahead of
// the first addColumn and QFETCH that name the type.
Q_DECLARE_METATYPE(LogColor)

namespace {

// What the log window would show: each appended text with the colour in
// force when it was appended.
class RecordingLog final : public LogSink
{
public:
    // One appended text; the colour is copied in at that moment, so a later colour change does not
    // repaint earlier lines.
    struct Line
    {
        LogColor Color;
        QByteArray Text;
        // Lets QCOMPARE check a whole log at once: number of lines, order, colour and text.
        bool operator==(const Line &) const = default;
    };

    // Affects only texts appended afterwards, so a channel that set the colour after the text
    // would fail the log comparisons.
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
    // Time moves first and the hook runs second, so the hook sees the moment at which the wait
    // ended. What it changes can only take effect when the channel looks again, after this call
    // returns.
    void WaitUntil(qint64 deadlineMs) override
    {
        m_clock.WaitUntil(deadlineMs);
        if (OnWait)
            OnWait(m_clock.NowMs());
    }

    // Gets the time after the wait, in ms; may stay empty, in which case the clock behaves like
    // the virtual one inside it.
    std::function<void(qint64)> OnWait;

private:
    VirtualClock m_clock;
};

// A channel with its port and log, all on one clock that starts at zero, so the time read after a
// send is the time that send took.
struct Fixture
{
    Fixture()
        : port(clock)
        , channel(port, clock, &log)
    {
    }

    // Keep this order: members are built as declared, and the port needs the clock, the channel
    // all three others. They are destroyed in reverse, so the channel goes first.
    VirtualClock clock;
    ScriptedPort port;
    RecordingLog log;
    CommandChannel channel;
};

} // namespace

// Qt Test runs a slot whose name ends in _data before its partner and then the partner once per
// row. No init() or cleanup() is needed because no state is kept in the class.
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
    void exchangeResults_data();
    void exchangeResults();
    void refusalBeyondTheEcho_data();
    void refusalBeyondTheEcho();
    void exchangesInDoubt();
    void settleWaitsOnlyWhileOwed();
    void unfinishedFrameIsBounded();
    void settlingOnNoiseIsBounded();
    void lostAfterThreeFailedWrites();
    void keepsOnlyTheNewest();
};

void TestCommandChannel::piecesAndPauses_data()
{
    // The lengths count the frame, three bytes more than the body. The rows sit on both sides of
    // the limits: 15 bytes go without a pause, 16 are still one piece but are followed by one, and
    // 17 need a second piece.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("framedLength");
    QTest::addColumn<QByteArrayList>("pieces");
    QTest::addColumn<QList<qint64>>("writtenAtMs");

    QTest::newRow("empty body") << QByteArray() << 3 << QByteArrayList{"</>"} << QList<qint64>{0};
    QTest::newRow("15, one piece, no pause")
        << QByteArray("OP1,LV,10,20") << 15 << QByteArrayList{"<OP1,LV,10,20/>"} << QList<qint64>{0};
    QTest::newRow("16, one piece and a pause")
        << QByteArray("OP1,LV,10,200") << 16 << QByteArrayList{"<OP1,LV,10,200/>"} << QList<qint64>{0};
    // The cut goes by length alone: the closing "/>" is split, and its last byte leaves 250 ms
    // after the first sixteen.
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
    // The row is checked against itself first, so a miscounted length or a wrong piece fails here
    // and not as a fault of the channel.
    QCOMPARE(framed.size(), framedLength);
    QCOMPARE(pieces.join(), framed);
    f.port.Responder = [](const QByteArray &) { return QByteArray("<ok/>"); };

    f.channel.SendCommand(body, ModeSend);

    QCOMPARE(f.port.Writes.size(), pieces.size());
    for (int i = 0; i < pieces.size(); ++i) {
        QCOMPARE(f.port.Writes.at(i).Bytes, pieces.at(i));
        QCOMPARE(f.port.Writes.at(i).AtMs, writtenAtMs.at(i));
    }
    // However many writes it took, the port put the pieces together again into one command.
    QCOMPARE(f.port.Commands, QByteArrayList{framed});
    // A pause after every piece of a long command, the last one included,
    // then 100 ms before the read, which itself lasts 100 ms.
    const qint64 pauses = framed.size() < 16 ? 0 : 250 * pieces.size();
    // For 17 bytes: two pieces, 2 * 250 + 200 = 700 ms. For 33: 3 * 250 + 200 = 950 ms. For 15:
    // just the 200.
    QCOMPARE(f.clock.NowMs(), pauses + 100 + 100);
    // The budget is worked out from the frame alone and must equal the time really taken, or
    // estimates built on it would drift with every command.
    QCOMPARE(CommandChannel::ExchangeBudgetMs(framed), f.clock.NowMs());
    QCOMPARE(f.channel.ReceiveBuffer(), QByteArrayList{"<ok/>"});
}

void TestCommandChannel::recordModeTouchesNeitherLineNorLog()
{
    Fixture f;
    // One real send first, so that the clock, log and receive buffer are not at zero and any
    // change made by recording shows against them.
    f.channel.SendCommand("SY,VQ", ModeSend);
    const qint64 before = f.clock.NowMs();
    const int logged = f.log.Lines.size();

    // A body long enough for three pieces: sent by mistake, it would move the clock by 950 ms.
    f.channel.SendCommand("OP1,NM,ABCDEFGHIJKLMNOPQRSTUVW", ModeRecord);

    QCOMPARE(f.channel.RecordedCommands(), QByteArrayList{"<OP1,NM,ABCDEFGHIJKLMNOPQRSTUVW/>"});
    QCOMPARE(f.port.Writes.size(), 1);
    QCOMPARE(f.log.Lines.size(), logged);
    QCOMPARE(f.channel.ReceiveBuffer().size(), 1);
    QCOMPARE(f.clock.NowMs(), before);

    // Cancel is about the line; recording goes on.
    f.channel.RequestCancel();
    // Sent with ModeSend after the cancel, this would be dropped; recorded, it must still be
    // added.
    f.channel.SendCommand("SY,R", ModeRecord);
    QCOMPARE(f.channel.RecordedCommands().size(), 2);
}

void TestCommandChannel::replyColours_data()
{
    // The colour hangs on one thing, whether a "!" stands anywhere in the reply; whether the bytes
    // form a proper frame does not matter here.
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<LogColor>("color");

    QTest::newRow("acknowledgement") << QByteArray("<op1,lv/>") << LogColor::Green;
    // Silence is shown as an empty green line: only a "!" makes a line red, and no answer is not a
    // refusal.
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

    // Two lines per exchange, the command in black and then what the read brought, in that order.
    const QList<RecordingLog::Line> expected{{LogColor::Black, "<OP1,LV,10,2/>"}, {color, reply}};
    QCOMPARE(f.log.Lines, expected);
    QCOMPARE(f.channel.LastReply(), reply);
}

void TestCommandChannel::maskedBodyIsLoggedButNotSent()
{
    Fixture f;
    // The reply repeats the masked number and adds a "!", so the mask has to work on what comes
    // back as well as on what is sent, and must leave the mark that turns the line red.
    f.port.Responder = [](const QByteArray &) { return QByteArray("<sy,ky,5768!/>"); };
    QList<QByteArray> observed;
    f.channel.SetExchangeObserver([&observed](const QByteArray &framed) { observed << framed; });
    const auto mask = [](const QByteArray &text) { return QByteArray(text).replace("5768", "****"); };
    // The same body and mask in both modes: the first call must write it unmasked to the line, the
    // second only record it, masked.
    f.channel.SendCommand("SY,KY,5768,1234", ModeSend, mask);
    f.channel.SendCommand("SY,KY,5768,1234", ModeRecord, mask);

    // Only the line gets the secret.
    QCOMPARE(f.port.Commands, QByteArrayList{"<SY,KY,5768,1234/>"});
    const QList<RecordingLog::Line> expected{{LogColor::Black, "<SY,KY,****,1234/>"},
                                             {LogColor::Red, "<sy,ky,****!/>"}};
    QCOMPARE(f.log.Lines, expected);
    // The buffer is masked too, since callers can read it as freely as the log.
    QCOMPARE(f.channel.ReceiveBuffer(), QByteArrayList{"<sy,ky,****!/>"});
    QCOMPARE(f.channel.RecordedCommands(), QByteArrayList{"<SY,KY,****,1234/>"});
    // One entry for two calls: the observer is told of the exchange on the line, not of the
    // recorded command, and it gets the masked text.
    QCOMPARE(observed, QList<QByteArray>{"<SY,KY,****,1234/>"});
}

void TestCommandChannel::oneEntryPerSend()
{
    Fixture f;
    // Silence stands between answers on purpose. If an empty reply left no entry, LastReply()
    // after the third send would still give the version from the second, and a caller would take
    // it for a fresh answer.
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
    // Bytes already waiting when the port closes; they must not turn up as the answer to the
    // command below.
    f.port.QueueReply("<stale/>");
    f.port.Close();

    f.channel.SendCommand("SY,VQ", ModeSend);

    QVERIFY(f.port.Writes.isEmpty());
    // The command is logged although nothing was written, followed by the empty reply, so the log
    // keeps its two lines per exchange.
    const QList<RecordingLog::Line> expected{{LogColor::Black, "<SY,VQ/>"}, {LogColor::Green, ""}};
    QCOMPARE(f.log.Lines, expected);
    QCOMPARE(f.channel.ReceiveBuffer(), QByteArrayList{""});
}

void TestCommandChannel::leftoverBytesStartTheNextEntry_data()
{
    QTest::addColumn<QByteArray>("firstReply");
    QTest::addColumn<QByteArray>("late");
    QTest::addColumn<QByteArrayList>("entries");

    // 3 + 66 + 2 = 71 bytes, seven more than one read takes. Those seven open the second entry,
    // ahead of that command's own "<ok/>".
    const QByteArray long70 = QByteArray(66, 'x').prepend("<op").append("/>");
    QTest::newRow("reply after the read")
        << QByteArray() << QByteArray("<sy,vq,1.05/>") << QByteArrayList{"", "<sy,vq,1.05/><ok/>"};
    QTest::newRow("reply over 64 bytes") << long70 << QByteArray()
                                         << QByteArrayList{long70.left(64), long70.mid(64) + "<ok/>"};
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
    // Queued once the first read is over, so only the next command's read can pick it up; in the
    // row without late bytes this adds nothing.
    f.port.QueueReply(late);
    f.channel.SendCommand("OP1,LV,10,2", ModeSend);

    // The buffer holds what each read brought, not what belongs to each command; sorting answers
    // to commands is left to the exchange records.
    QCOMPARE(f.channel.ReceiveBuffer(), entries);
}

void TestCommandChannel::waitMs_data()
{
    QTest::addColumn<int>("ms");
    QTest::addColumn<qint64>("passed");

    QTest::newRow("zero") << 0 << qint64(0);
    QTest::newRow("negative") << -250 << qint64(0);
    // The lowest int has no positive counterpart, so code that negated it would overflow; like any
    // other negative wait it must simply pass no time.
    QTest::newRow("most negative") << std::numeric_limits<int>::min() << qint64(0);
    QTest::newRow("one") << 1 << qint64(1);
    QTest::newRow("pause between units") << 500 << qint64(500);
}

void TestCommandChannel::waitMs()
{
    QFETCH(int, ms);
    QFETCH(qint64, passed);
    Fixture f;
    // Starting away from zero makes a step backwards visible: a wait of -250 taken literally would
    // leave 750.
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
        // Runs once the whole command has reached the port, with the closing pauses and the read
        // still to come; the reply returned next must still be read.
        f.channel.RequestCancel();
        return "ack " + command;
    };

    f.channel.SendCommand("OP1,NM,ABCDEFGHIJKLMNOPQRSTUVW", ModeSend);
    QCOMPARE(f.port.Commands, QByteArrayList{"<OP1,NM,ABCDEFGHIJKLMNOPQRSTUVW/>"});
    QCOMPARE(f.channel.ReceiveBuffer(), QByteArrayList{"ack <OP1,NM,ABCDEFGHIJKLMNOPQRSTUVW/>"});
    QCOMPARE(f.log.Lines.size(), 2);

    const qint64 cancelledAt = f.clock.NowMs();
    // Dropped whole: sent, it would add three more writes, two log lines and 950 ms. The wait
    // after it must return at once as well.
    f.channel.SendCommand("OP2,NM,ABCDEFGHIJKLMNOPQRSTUVW", ModeSend);
    f.channel.WaitMs(500);
    // The three pieces of the first command and nothing else.
    QCOMPARE(f.port.Writes.size(), 3);
    QCOMPARE(f.port.Commands.size(), 1);
    QCOMPARE(f.log.Lines.size(), 2);
    // No entry: nothing was asked, so a caller can tell a query that never
    // went out from one that got no answer.
    QCOMPARE(f.channel.ReceiveBuffer().size(), 1);
    QCOMPARE(f.clock.NowMs(), cancelledAt);

    f.channel.ResetCancel();
    // The responder asks for a cancel again during this send, which does not stop it either: it
    // was let through after the reset and runs to its end.
    f.channel.SendCommand("SY,VQ", ModeSend);
    QCOMPARE(f.port.Commands.size(), 2);
    QCOMPARE(f.channel.ReceiveBuffer().size(), 2);
}

void TestCommandChannel::cancelEndsAWaitUnderWay()
{
    // The channel waits on the hooked clock. The port gets a plain clock of its own, as nothing is
    // sent here and only the wait is measured.
    HookedClock clock;
    VirtualClock lineClock;
    ScriptedPort port(lineClock);
    CommandChannel channel(port, clock);
    clock.OnWait = [&](qint64 now) {
        if (now >= 100)
            channel.RequestCancel();
    };

    channel.WaitMs(500);
    // The wait is cut into slices and the request is looked for between them, so it ends at most
    // one slice after the hook fires. A wait made in one go would end at 500.
    QVERIFY2(clock.NowMs() >= 100 && clock.NowMs() <= 100 + CommandChannel::CancelSliceMs,
             qPrintable(QString::number(clock.NowMs())));
}

void TestCommandChannel::estimateMsLeft_data()
{
    // A budget of zero means none is known, and the pace so far is used: elapsed / done * (total -
    // done), so 300 ms for one of four leaves 900. With a budget the count is ignored: 2000 - 300
    // = 1700.
    QTest::addColumn<int>("done");
    QTest::addColumn<int>("total");
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<qint64>("budgetMs");
    QTest::addColumn<qint64>("left");

    QTest::newRow("pace, a quarter done") << 1 << 4 << qint64(300) << qint64(0) << qint64(900);
    QTest::newRow("pace, all done") << 4 << 4 << qint64(1200) << qint64(0) << qint64(0);
    // No command done means no pace to go by; the answer is zero and not a division by it.
    QTest::newRow("pace, nothing done yet") << 0 << 4 << qint64(50) << qint64(0) << qint64(0);
    // The pace formula would give 1000 / 5 * (4 - 5) = -200; the time left never goes below zero.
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

// Needed by the data columns that follow, both the single result and the list of them.
Q_DECLARE_METATYPE(ExchangeResult)

void TestCommandChannel::exchangeResults_data()
{
    // Two queries; what the line brings in the read of each, and after the
    // last one (while the channel settles); how each ended and its frame.
    QTest::addColumn<QByteArrayList>("reads");
    QTest::addColumn<QByteArray>("afterLast");
    QTest::addColumn<QList<ExchangeResult>>("results");
    QTest::addColumn<QByteArrayList>("frames");

    using R = ExchangeResult;
    // An echo is the command in lower case, here "z1.mu,lq", with the value behind it. That text
    // is what ties a frame to its command, whichever read it came in.
    const QByteArray one = "<z1.mu,lq20/>";
    const QByteArray two = "<z2.mu,lq30/>";
    QTest::newRow("each in time") << QByteArrayList{one, two} << QByteArray() << QList<R>{R::Answered, R::Answered}
                                  << QByteArrayList{one, two};
    // Both answers slip by one read, and the second arrives only while settling. Matched by order
    // of reading alone, the second command would be given the first one's value.
    QTest::newRow("each one late") << QByteArrayList{"", one} << two << QList<R>{R::Answered, R::Answered}
                                   << QByteArrayList{one, two};
    QTest::newRow("no echo: in order") << QByteArrayList{"", "<ok/><ok/>"} << QByteArray()
                                       << QList<R>{R::Answered, R::Answered} << QByteArrayList{"<ok/>", "<ok/>"};
    // Capitals do not count as an echo, so this frame is credited by order, to the command waiting
    // when it came.
    QTest::newRow("capitals: in order") << QByteArrayList{"<Z1.MU,LQ20/>", ""} << QByteArray()
                                        << QList<R>{R::Answered, R::NoAnswer} << QByteArrayList{"<Z1.MU,LQ20/>", ""};
    // The second's echo shows the first will get nothing.
    QTest::newRow("first dropped") << QByteArrayList{"", two} << QByteArray() << QList<R>{R::NoAnswer, R::Answered}
                                   << QByteArrayList{"", two};
    QTest::newRow("second dropped") << QByteArrayList{one, ""} << QByteArray() << QList<R>{R::Answered, R::NoAnswer}
                                    << QByteArrayList{one, ""};
    // 82 bytes with the "!" at the 80th: the first read ends before it. The first exchange can
    // only be judged when the second read brings the other 18 bytes.
    const QByteArray longRefusal = "<z1.mu,lq" + QByteArray(70, ' ') + "!/>";
    QTest::newRow("refusal beyond byte 64") << QByteArrayList{longRefusal, two} << QByteArray()
                                            << QList<R>{R::Refused, R::Answered} << QByteArrayList{longRefusal, two};
    // Marks outside a closed frame refuse nothing; the second text opens a frame but never closes
    // it.
    QTest::newRow("noise with marks") << QByteArrayList{"x!y!z", "a<b!c"} << QByteArray()
                                      << QList<R>{R::Garbled, R::Garbled} << QByteArrayList{"", ""};
    QTest::newRow("cut, never closed") << QByteArrayList{"<z1.mu,lq2", ""} << QByteArray()
                                       << QList<R>{R::Garbled, R::NoAnswer} << QByteArrayList{"", ""};
    QTest::newRow("noise around a frame") << QByteArrayList{"~~" + one + "~", two} << QByteArray()
                                          << QList<R>{R::Answered, R::Answered} << QByteArrayList{one, two};
    // The first command is already answered and the second not yet sent, so the extra frame is not
    // saved up for it.
    QTest::newRow("a frame nobody asked for") << QByteArrayList{one + "<extra/>", ""} << QByteArray()
                                              << QList<R>{R::Answered, R::NoAnswer} << QByteArrayList{one, ""};
    // A frame that echoes a command already answered answers nothing.
    QTest::newRow("stale echo") << QByteArrayList{one, one} << QByteArray() << QList<R>{R::Answered, R::NoAnswer}
                                << QByteArrayList{one, ""};
    QTest::newRow("each twice") << QByteArrayList{one + one, two + two} << QByteArray()
                                << QList<R>{R::Answered, R::Answered} << QByteArrayList{one, two};
    QTest::newRow("copy in the next read")
        << QByteArrayList{one, one + two} << two << QList<R>{R::Answered, R::Answered} << QByteArrayList{one, two};
    QTest::newRow("stale echo, own one late")
        << QByteArrayList{one, one} << two << QList<R>{R::Answered, R::Answered} << QByteArrayList{one, two};
    // Content first: the echo claims its command before a frame that
    // echoes nothing could take it by order.
    QTest::newRow("leftover before its own") << QByteArrayList{"<left/>" + one, two} << QByteArray()
                                             << QList<R>{R::Answered, R::Answered} << QByteArrayList{one, two};
    // Credits by order that came late stand only when every command got
    // a frame by the end.
    QTest::newRow("no echo: late, all come") << QByteArrayList{"", "<ok/>"} << QByteArray("<ok/>")
                                             << QList<R>{R::Answered, R::Answered} << QByteArrayList{"<ok/>", "<ok/>"};
    // One frame for two silent commands could belong to either, so neither gets it: the first ends
    // garbled, the second unanswered.
    QTest::newRow("no echo: late, one missing")
        << QByteArrayList{"", "<ok/>"} << QByteArray() << QList<R>{R::Garbled, R::NoAnswer} << QByteArrayList{"", ""};
    // A late refusal is held to the same rule and is not pinned on the first command.
    QTest::newRow("no echo: late refusal, one missing")
        << QByteArrayList{"", "<##!/>"} << QByteArray() << QList<R>{R::Garbled, R::NoAnswer} << QByteArrayList{"", ""};
    QTest::newRow("no echo: cut, then in order")
        << QByteArrayList{"<ok", "<ok/>"} << QByteArray() << QList<R>{R::Garbled, R::Garbled} << QByteArrayList{"", ""};
    // In time, order alone is trusted as before.
    QTest::newRow("no echo: refusal in time") << QByteArrayList{"<##!/>", "<ok/>"} << QByteArray()
                                              << QList<R>{R::Refused, R::Answered} << QByteArrayList{"<##!/>", "<ok/>"};
}

void TestCommandChannel::exchangeResults()
{
    QFETCH(QByteArrayList, reads);
    QFETCH(QByteArray, afterLast);
    QFETCH(QList<ExchangeResult>, results);
    QFETCH(QByteArrayList, frames);
    Fixture f;
    int sent = 0;
    // Past the end of the list value() gives an empty array, which is silence, where at() would
    // assert.
    f.port.Responder = [&](const QByteArray &) { return reads.value(sent++); };

    f.channel.SendCommand("Z1.MU,LQ", ModeSend);
    f.channel.SendCommand("Z2.MU,LQ", ModeSend);
    // Both reads are over by now, so these bytes can reach the exchanges only through Settle().
    f.port.QueueReply(afterLast);
    f.channel.Settle();

    // The receive buffer keeps exactly what each read brought.
    const QByteArray rest = reads.at(0).mid(LinePort::ReadSize) + reads.at(1);
    QCOMPARE(f.channel.ReceiveBuffer(),
             (QByteArrayList{reads.at(0).left(LinePort::ReadSize), rest.left(LinePort::ReadSize)}));
    QCOMPARE(f.channel.ExchangeCount(), qint64(2));
    for (int n = 0; n < 2; ++n) {
        const ExchangeRecord &exchange = f.channel.ExchangeAt(n);
        // After settling no exchange may stay open; whatever has come by then decides its result.
        QVERIFY(!exchange.Owed);
        QCOMPARE(exchange.Result, results.at(n));
        QCOMPARE(exchange.Frame, frames.at(n));
    }
    QCOMPARE(f.channel.ExchangeAt(0).Command, QByteArray("<Z1.MU,LQ/>"));
}

void TestCommandChannel::refusalBeyondTheEcho_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<ExchangeResult>("result");

    using R = ExchangeResult;
    QTest::newRow("name echoed") << QByteArray("Z3,L=Hi!") << QByteArray("<z3,l=hi!/>") << R::Answered;
    // The body's own "!" is matched by the echo and the second one is left over, which makes it a
    // refusal. The row above has the same reply without that extra mark.
    QTest::newRow("name refused") << QByteArray("Z3,L=Hi!") << QByteArray("<z3,l=hi!!/>") << R::Refused;
    // With nothing echoed and no "!" the frame is credited by order and counts as an answer,
    // although the body itself holds a "!".
    QTest::newRow("name without echo") << QByteArray("Z3,L=Hi!") << QByteArray("<########/>") << R::Answered;
    QTest::newRow("query refused") << QByteArray("Z3,LQ") << QByteArray("<z3,lq!/>") << R::Refused;
    QTest::newRow("error frame") << QByteArray("Z3,LQ") << QByteArray("<!ERR 5/>") << R::Refused;
    QTest::newRow("mark without echo") << QByteArray("Z3,LQ") << QByteArray("<######!/>") << R::Refused;
    QTest::newRow("write echoed") << QByteArray("Z3.MU,L11") << QByteArray("<z3.mu,l11/>") << R::Answered;
    // The longest echo names the command: this is another level's answer.
    QTest::newRow("a longer body's echo") << QByteArray("Z3.MU,L1") << QByteArray("<z3.mu,l11/>") << R::NoAnswer;
}

// A "!" inside the command's own echo is its text; any other marks a
// refusal, also where nothing is echoed.
void TestCommandChannel::refusalBeyondTheEcho()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, reply);
    QFETCH(ExchangeResult, result);
    Fixture f;
    // The first command always gets its own echo, so it is settled before the row's command goes
    // out; any other command gets the row's reply.
    f.port.Responder = [&](const QByteArray &command) { return command == "<Z3.MU,L11/>" ? command.toLower() : reply; };
    // Puts a longer body that begins like "Z3.MU,L1" among the commands known to the channel.
    // Without it the last row's reply could pass for an echo of the shorter one with a 1 behind
    // it.
    f.channel.SendCommand("Z3.MU,L11", ModeSend);
    f.channel.SendCommand(body, ModeSend);
    f.channel.Settle();
    QCOMPARE(f.channel.ExchangeAt(1).Result, result);
    // The log still shows a reply with a "!" in red.
    QCOMPARE(f.log.Lines.constLast().Color, reply.contains('!') ? LogColor::Red : LogColor::Green);
}

// What the layers above ask to know whether the mixer answered as itself:
// garbled, unsure or stray-only exchanges are in doubt, answers and
// refusals of their own, and plain silence, are not.
void TestCommandChannel::exchangesInDoubt()
{
    Fixture f;
    // In order: an answer, a stale copy of it, silence, noise with a mark, and a refusal with the
    // command's own echo.
    const QByteArrayList reads{"<z1.mu,lq20/>", "<z1.mu,lq20/>", "", "x!y", "<z4.mu,lq9!/>"};
    int sent = 0;
    f.port.Responder = [&](const QByteArray &) { return reads.value(sent++); };
    for (const QByteArray body : {"Z1.MU,LQ", "Z2.MU,LQ", "Z3.MU,LQ", "Z5.MU,LQ", "Z4.MU,LQ"})
        f.channel.SendCommand(body, ModeSend);
    f.channel.Settle();
    QCOMPARE(f.channel.ExchangeAt(1).Result, ExchangeResult::NoAnswer);
    // Tells this exchange from plain silence: both end as NoAnswer, but here a frame did come, one
    // that belonged to another command.
    QVERIFY(f.channel.ExchangeAt(1).StrayOnly());
    const QList<bool> doubts{false, true, false, true, false};
    for (int n = 0; n < doubts.size(); ++n)
        QCOMPARE(f.channel.ExchangeAt(n).InDoubt(), doubts.at(n));
    // The range leaves out its end: exchange 1 is in doubt, so (0, 1) must be false and (0, 2)
    // true. Likewise (2, 3) must not reach exchange 3.
    QVERIFY(!f.channel.AnyInDoubt(0, 1));
    QVERIFY(f.channel.AnyInDoubt(0, 2));
    QVERIFY(!f.channel.AnyInDoubt(2, 3));
    QVERIFY(!f.channel.AnyInDoubt(4, 5));
}

// A mixer that answers in time costs no settling; one that does not, at
// most the settling time after the last command.
void TestCommandChannel::settleWaitsOnlyWhileOwed()
{
    Fixture answering;
    answering.port.Responder = [](const QByteArray &command) { return command.toLower(); };
    answering.channel.SendCommand("SY,SD", ModeSend);
    const qint64 afterCommand = answering.clock.NowMs();
    answering.channel.Settle();
    QCOMPARE(answering.clock.NowMs(), afterCommand);

    Fixture silent;
    // With no responder set, the port takes the command and brings nothing back.
    silent.channel.SendCommand("SY,SD", ModeSend);
    const qint64 before = silent.clock.NowMs();
    silent.channel.Settle();
    // With nothing coming in, the full time passes, and exactly that: settling may not wait longer
    // for a mixer that stays silent.
    QCOMPARE(silent.clock.NowMs() - before, qint64(CommandChannel::SettleMs));
    QCOMPARE(silent.channel.ExchangeAt(0).Result, ExchangeResult::NoAnswer);
}

// A frame that never closes is kept only up to its bound: past it the start
// is gone, so the "/>" that comes at last closes nothing, and the line
// flooded with bytes counts as garbled, not as answered.
void TestCommandChannel::unfinishedFrameIsBounded()
{
    Fixture f;
    // The whole text is MaxPendingBytes + 111 bytes long, so the frame outgrows the bound well
    // before its "/>" arrives.
    f.port.QueueReply("<z1.mu,lq" + QByteArray(CommandChannel::MaxPendingBytes + 100, 'A') + "/>");
    // Each command's read takes 64 bytes of it, one after the other.
    const int reads = (CommandChannel::MaxPendingBytes + 200) / LinePort::ReadSize + 1;
    for (int n = 0; n < reads; ++n)
        f.channel.SendCommand("Z1.MU,LQ", ModeSend);
    f.channel.Settle();
    QCOMPARE(f.channel.ExchangeAt(0).Result, ExchangeResult::Garbled);
    for (qint64 n = 0; n < f.channel.ExchangeCount(); ++n)
        QVERIFY(f.channel.ExchangeAt(n).Frame.isEmpty());
}

// Settling on a line that brings nothing but noise stops after a few
// reads' worth, long before its time is up.
void TestCommandChannel::settlingOnNoiseIsBounded()
{
    Fixture f;
    f.channel.SendCommand("Z1.MU,LQ", ModeSend);
    // Queued after the send, so the command's own read found nothing and the exchange is still
    // owed when settling begins. Read to the end in 64-byte steps, this would take 15625 reads.
    f.port.QueueReply(QByteArray(1000000, 'A'));
    const qint64 before = f.clock.NowMs();
    f.channel.Settle();
    QVERIFY(f.clock.NowMs() - before < CommandChannel::SettleMs);
    QCOMPARE(f.channel.ExchangeAt(0).Result, ExchangeResult::Garbled);
}

// A line that takes no byte three times in a row is lost: the channel sends
// nothing more until the loss is reset, and says where it happened.
void TestCommandChannel::lostAfterThreeFailedWrites()
{
    Fixture f;
    f.port.Close();
    for (int n = 0; n < 5; ++n)
        f.channel.SendCommand("SY,SD", ModeSend);
    QVERIFY(f.channel.IsLost());
    // Named by the first command that got no answer.
    QCOMPARE(f.channel.LostAt(), qint64(0));
    QCOMPARE(f.channel.LostCommand(), QByteArray("<SY,SD/>"));
    // Five calls but only as many exchanges as it takes to call the line lost; the later ones
    // leave no record, as after a cancel.
    QCOMPARE(f.channel.ExchangeCount(), qint64(CommandChannel::FailedWritesForLoss));
    QCOMPARE(f.channel.ExchangeAt(0).Result, ExchangeResult::NotWritten);
    const qint64 before = f.clock.NowMs();
    f.channel.WaitMs(500);
    // A lost line ends waits at once too, so a long job does not sit out its pauses with nothing
    // to send.
    QCOMPARE(f.clock.NowMs(), before);

    QVERIFY(f.port.Open(1));
    f.channel.ResetLoss();
    f.channel.SendCommand("SY,SD", ModeSend);
    // Nothing answers this command, but the port took its bytes, and silence is not a loss.
    QVERIFY(!f.channel.IsLost());
    QCOMPARE(f.channel.ExchangeCount(), qint64(CommandChannel::FailedWritesForLoss + 1));
}

// Over a day of transfers the replies, the sent commands and the exchanges
// keep their newest entries only, the last one always the last sent.
void TestCommandChannel::keepsOnlyTheNewest()
{
    Fixture f;
    f.port.Responder = [](const QByteArray &command) { return command.toLower(); };
    // Half as many again as are kept, enough to force old entries out.
    const int sends = CommandChannel::KeptExchanges + CommandChannel::KeptExchanges / 2;
    for (int n = 0; n < sends; ++n)
        f.channel.SendCommand("Z1.MU,L" + QByteArray::number(n % 62), ModeSend);
    QVERIFY(f.channel.ReceiveBuffer().size() <= CommandChannel::KeptExchanges);
    // The two lists are cut together, so the same index still means a command and its reply.
    QCOMPARE(f.channel.SentCommands().size(), f.channel.ReceiveBuffer().size());
    const QByteArray last = "<Z1.MU,L" + QByteArray::number((sends - 1) % 62) + "/>";
    QCOMPARE(f.channel.SentCommands().constLast(), last);
    QCOMPARE(f.channel.LastReply(), last.toLower());
    // The count goes on past what is kept, and ExchangeAt() takes numbers from that count, so a
    // number noted earlier still means the same exchange after old ones are dropped.
    QCOMPARE(f.channel.ExchangeCount(), qint64(sends));
    QCOMPARE(f.channel.ExchangeAt(sends - 1).Command, last);
    QCOMPARE(f.channel.ExchangeAt(sends - 1).Result, ExchangeResult::Answered);
    // An exchange forgotten reads as one that never went out.
    QCOMPARE(f.channel.ExchangeAt(0).Result, ExchangeResult::NotWritten);
}

QVR_TEST_GUILESS_MAIN(TestCommandChannel)
#include "tst_commandchannel.moc"
