#pragma once

#include <atomic>
#include <functional>

#include <QByteArray>
#include <QByteArrayList>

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
// Nothing reads more into a reply to a write.
enum class ReplyKind
{
    Answered,
    Refused,
    Unanswered,
};
ReplyKind ClassifyReply(const QByteArray &reply);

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

    CommandChannel(LinePort &port, Clock &clock, LogSink *log = nullptr);

    static QByteArray Frame(const QByteArray &body);
    // What one exchange of this framed command takes on the line: its pieces
    // and their pauses, the wait before the reply and the read.
    static qint64 ExchangeBudgetMs(const QByteArray &framed);
    // What a run of `total` exchanges still needs once `done` of them took
    // `elapsedMs`: the rest of `budgetMs` when the whole run's budget is
    // known (a planned transfer), otherwise the pace so far. Never below 0,
    // and 0 before the first exchange of a run without a budget.
    static qint64 EstimateMsLeft(int done, int total, qint64 elapsedMs, qint64 budgetMs = 0);

    // Hides a secret in a text: the framed command or the reply.
    using Mask = std::function<QByteArray(const QByteArray &)>;

    void SendCommand(const QByteArray &body, SendMode mode);
    // As SendCommand, for a command that carries a secret: only the line
    // gets it in the clear. The log lines of the command and of the reply,
    // the reply's ReceiveBuffer entry and a recorded command all go through
    // `mask` first, since a mixer may echo the secret in its answer.
    void SendCommand(const QByteArray &body, SendMode mode, const Mask &mask);
    void WaitMs(int ms);

    // One entry per command sent, the reply exactly as read (possibly
    // empty), a secret in it masked.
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

    LinePort &m_port;
    Clock &m_clock;
    LogSink *m_log;
    QByteArrayList m_receiveBuffer;
    QByteArrayList m_sentCommands;
    QByteArrayList m_recorded;
    std::function<void(const QByteArray &)> m_observer;
    int m_unwritten = 0;
    std::atomic<bool> m_cancel{false};
};

// Work on the line: a transfer, a read-back, a single command, opening a
// port. Whoever runs one (the line worker, qvr1ctl, a plan in virtual time)
// hands it the channel.
using LineJob = std::function<Result(CommandChannel &)>;
