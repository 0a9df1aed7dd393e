#pragma once

#include <atomic>
#include <deque>
#include <functional>

#include <QByteArray>
#include <QByteArrayList>
#include <QHash>
#include <QString>

#include "LogSink.h"
#include "Result.h"

class Clock;
class LinePort;

enum SendMode : quint8
{
    ModeRecord = 0,
    ModeSend = 1,
};

// How the mixer took one command, from its reply: a reply that holds "!"
// anywhere is a refusal (the log shows it red), an empty one no answer.
// This judges the text of one read, for the log's colours and a quick look;
// what a command got in the end is its ExchangeResult below.
enum class ReplyKind
{
    Answered,
    Refused,
    Unanswered,
};
ReplyKind ClassifyReply(const QByteArray &reply);

// What became of one command sent on the line, from the frames the mixer
// sent back. A frame is "<" ... "/>". It belongs to the command whose body
// it echoes in lower case; one that echoes a command which already has its
// frame, or is no longer owed one, is a stray and answers nothing. Only a
// frame that echoes no command goes, by order, to the oldest command still
// owed one, since the mixer answers in order: credits by order that came
// late (after the next command was written) stand only when the sequence
// ends with every command answered.
enum class ExchangeResult
{
    NotWritten, // the line did not take every byte of it
    NoAnswer,   // nothing came back for it
    Answered,   // a frame of its own without "!"
    Refused,    // a frame of its own with "!" in it (beyond the echo)
    Garbled,    // bytes came, but no complete frame known to be its own
};

struct ExchangeRecord
{
    QByteArray Command; // framed, as the log shows it (a secret masked)
    QByteArray Frame;   // its own frame, whole, as it came (a secret masked)
    ExchangeResult Result = ExchangeResult::NoAnswer;
    bool Owed = true;   // may still get a frame
    bool Noise = false; // bytes that made no frame came in its time
    // Its frame came by order, not by its echo.
    bool ByOrder = false;
    // Its frame came by order after a late credit: whether it is its own is
    // known only when the sequence ends (Settle).
    bool Unconfirmed = false;
    // It was given a frame by order, but the sequence ended with a command
    // still owed one, so the frame may be another's: Result is Garbled, a
    // write not known to be held, a query not read.
    bool Unsure = false;
    // Frames that came in its time and belong to no command owed one: a
    // stale echo, a copy of an earlier answer.
    int Strays = 0;

    // Its result no longer changes.
    bool Ended() const { return !Owed && !Unconfirmed; }
    // It got no frame of its own, only frames that answer other commands.
    bool StrayOnly() const
    {
        return Strays > 0 && (Result == ExchangeResult::NoAnswer || Result == ExchangeResult::Garbled);
    }
    // What came for it does not tell how the mixer took it: garbled bytes,
    // a frame that may be another's, or only strays. A mixer that answers
    // so is not known to be the one it was.
    bool InDoubt() const { return Result == ExchangeResult::Garbled || StrayOnly(); }
};

// Frames one command body, then records it for the export or sends it on the
// line, waits, reads the reply, logs both and keeps the reply. The one way in
// which any part of the program talks to the mixer.
class CommandChannel
{
public:
    static constexpr int PieceLength = 16;
    static constexpr int PiecePauseMs = 250;
    static constexpr int ReplyWaitMs = 100;
    // How soon a wait notices a cancel request.
    static constexpr int CancelSliceMs = 20;
    // How long the end of a transfer waits for frames still owed.
    static constexpr int SettleMs = 500;
    // What settling reads at most: enough for any late frame.
    static constexpr int MaxSettleBytes = 4096;
    // Bytes of an unfinished frame kept at most; beyond that the oldest go.
    static constexpr int MaxPendingBytes = 64 * 1024;
    // Failed writes in a row that mean the line is gone.
    static constexpr int FailedWritesForLoss = 3;
    // Exchanges, replies and sent commands kept for callers to look at;
    // older ones are forgotten (a whole Send All and read-back are 584).
    static constexpr int KeptExchanges = 8192;

    CommandChannel(LinePort &port, Clock &clock, LogSink *log = nullptr);

    static QByteArray Frame(const QByteArray &body);
    // What one exchange of this framed command takes on the line: its pieces
    // and their pauses, the wait before the reply and the read. On a fast
    // line the read ends with the reply, which a mixer that answers in time
    // has sent within the wait: the read counts nothing.
    static qint64 ExchangeBudgetMs(const QByteArray &framed, bool fastLine = false);
    // What a run of `total` exchanges still needs once `done` of them took
    // `elapsedMs`: the rest of `budgetMs` when the whole run's budget is
    // known (a planned transfer), otherwise the pace so far. Never below 0,
    // and 0 before the first exchange of a run without a budget.
    static qint64 EstimateMsLeft(int done, int total, qint64 elapsedMs, qint64 budgetMs = 0);

    // Hides a secret in a text: the framed command or the reply.
    using Mask = std::function<QByteArray(const QByteArray &)>;

    // A fast line: each read after a command ends as soon as a frame that
    // is not a stray has ended (or at 64 bytes, or after 100 ms); the wait
    // before it, the pieces and their pauses stay. The default is the
    // described line, whose read always lasts its 100 ms. Safe from any
    // thread; the next read goes by it.
    void SetFastLine(bool fast) { m_fastLine.store(fast); }
    bool IsFastLine() const { return m_fastLine.load(); }

    void SendCommand(const QByteArray &body, SendMode mode);
    // As SendCommand, for a command that carries a secret: only the line
    // gets it in the clear. The log lines of the command and of the reply,
    // the reply's ReceiveBuffer entry and a recorded command all go through
    // `mask` first, since a mixer may echo the secret in its answer.
    void SendCommand(const QByteArray &body, SendMode mode, const Mask &mask);
    void WaitMs(int ms);

    // One entry per command sent, the reply exactly as read (possibly
    // empty), a secret in it masked. Only the newest KeptExchanges or
    // more are kept: older entries go, so a day of transfers does not
    // grow the program.
    const QByteArrayList &ReceiveBuffer() const { return m_receiveBuffer; }
    QByteArray LastReply() const;
    // The framed command of each ReceiveBuffer entry, as the log shows it
    // (a secret masked): entry n of one list belongs to entry n of the other.
    const QByteArrayList &SentCommands() const { return m_sentCommands; }
    // The framed commands recorded in ModeRecord.
    const QByteArrayList &RecordedCommands() const { return m_recorded; }
    void ClearRecordedCommands() { m_recorded.clear(); }

    // Commands sent in ModeSend of which the line did not take every byte
    // (no port open, or the adapter gone). They are still logged and still
    // get their (empty) reply; callers report them.
    int UnwrittenCommands() const { return m_unwritten; }

    // Every command sent in ModeSend gets the next exchange number, from 0;
    // ExchangeCount() is the number the next one will get. Only the newest
    // KeptExchanges can be looked at. A result can still change while the
    // exchange is owed a frame: a late frame makes it answered or refused.
    qint64 ExchangeCount() const { return m_firstKept + qint64(m_exchanges.size()); }
    const ExchangeRecord &ExchangeAt(qint64 number) const;
    // True when any exchange numbered `from` up to (not including) `to` is
    // in doubt (ExchangeRecord::InDoubt).
    bool AnyInDoubt(qint64 from, qint64 to) const;
    // Waits, reading the line, while any command is still owed a frame, at
    // most SettleMs, then closes every exchange: from then on each result
    // is final. Transfers call it after their last command, and a read-back
    // after the version query, which decides what it asks next. Returns at
    // once on a mixer that has answered everything, and after
    // MaxSettleBytes on a line that brings only noise.
    void Settle(int maxMs = SettleMs);
    // The plan of a transfer runs against a line with no mixer: it must not
    // count the settling time a real mixer's late answer would need.
    void SetSettleLimit(int ms) { m_settleLimitMs = ms; }

    // True once the port said its device is gone or FailedWritesForLoss
    // writes in a row failed. A lost channel sends nothing more (no entry
    // in ReceiveBuffer, as after a cancel) and waits return at once, until
    // ResetLoss(), which a new open of the port calls for.
    bool IsLost() const { return m_lost; }
    // The exchange number of the first command that got no answer when the
    // line was found lost: the oldest still owed a frame, or, when every
    // command sent had its answer, the next one (ExchangeCount() then).
    qint64 LostAt() const { return m_lostAt; }
    // That command, framed as the log shows it; for one that could not go
    // out, the first a caller tried to send after the loss (empty if none).
    QByteArray LostCommand() const;
    // The line as the user knows it ("COM1 (/dev/ttyUSB0)") when it was lost.
    const QString &LostLine() const { return m_lostLine; }
    // Once lost to a network peer that said why in words of its own (a busy
    // device server): "the device server at tcp://HOST:PORT said: Port
    // already in use"; empty otherwise.
    QString LostSaid() const;
    void ResetLoss();

    // Called after every exchange in ModeSend with the framed command, as
    // the log shows it.
    void SetExchangeObserver(std::function<void(const QByteArray &)> observer);

    // A cancel request lets the exchange under way finish; after it nothing
    // more goes on the line, a send adds no ReceiveBuffer entry (so callers
    // can tell it from an unanswered one) and every wait, also one under
    // way, returns at once. Safe from any thread.
    void RequestCancel() { m_cancel.store(true); }
    bool IsCancelled() const { return m_cancel.load(); }
    void ResetCancel() { m_cancel.store(false); }

    LinePort &Port() { return m_port; }
    Clock &GetClock() { return m_clock; }
    void SetLog(LogSink *log) { m_log = log; }

private:
    void Log(LogColor color, const QByteArray &text);
    // One read of the line, as the line's pacing has it.
    QByteArray ReadLine();
    // Whether `read`, after what is pending, completes a frame that is not
    // a stray: where a fast line's read ends.
    bool FrameEnded(const QByteArray &read) const;
    // A frame that answers no command: it changes no exchange.
    bool IsStray(const QByteArray &frame) const;
    ExchangeRecord *Find(qint64 number);
    // Takes the bytes of one read into the frames owed: `reading` is the
    // exchange whose read brought them (-1 while settling).
    void TakeBytes(const QByteArray &bytes, qint64 reading);
    // Gives the frames one read completed to their commands: those that
    // echo a command first, then the rest by order.
    void GiveFrames(const QByteArrayList &frames, qint64 reading);
    // The longest echo of a kept command that `frame` starts with.
    QByteArray EchoIn(const QByteArray &frame) const;
    void Forget(const QByteArray &echo);
    void Close(ExchangeRecord &exchange);
    void CloseOwed();
    void CountWrite(bool failed);
    bool SaidByPeer() const;
    void CheckGone();
    void Lose();

    LinePort &m_port;
    Clock &m_clock;
    LogSink *m_log;
    QByteArrayList m_receiveBuffer;
    QByteArrayList m_sentCommands;
    QByteArrayList m_recorded;
    std::function<void(const QByteArray &)> m_observer;
    int m_unwritten = 0;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_fastLine{false};

    std::deque<ExchangeRecord> m_exchanges;
    std::deque<QByteArray> m_echoes; // "<" and the body in lower case, per exchange
    qint64 m_firstKept = 0;
    QHash<QByteArray, int> m_echoCount; // kept exchanges per echo
    qsizetype m_longestEcho = 0;
    std::deque<qint64> m_owed; // oldest first
    // The first exchange given a frame by order after the next command had
    // been written, until the sequence ends; -1 for none.
    qint64 m_firstLate = -1;
    QByteArray m_pending;      // the start of a frame not yet complete
    qint64 m_pendingFrom = -1; // whose read began it
    int m_settleLimitMs = SettleMs;
    int m_failedWrites = 0;
    bool m_lost = false;
    qint64 m_lostAt = -1;
    QString m_lostLine;
    QByteArray m_lostCommand;
};

// Work on the line: a transfer, a read-back, a single command, opening a
// port. Whoever runs one (the line worker, qvr1ctl, a plan in virtual time)
// hands it the channel.
using LineJob = std::function<Result(CommandChannel &)>;
