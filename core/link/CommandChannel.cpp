#include "CommandChannel.h"

#include <algorithm>

#include <QScopeGuard>

#include "Clock.h"
#include "LinePort.h"
#include "Secrets.h"

ReplyKind ClassifyReply(const QByteArray &reply)
{
    if (reply.contains('!'))
        return ReplyKind::Refused;
    return reply.isEmpty() ? ReplyKind::Unanswered : ReplyKind::Answered;
}

CommandChannel::CommandChannel(LinePort &port, Clock &clock, LogSink *log)
    : m_port(port)
    , m_clock(clock)
    , m_log(log)
{
}

QByteArray CommandChannel::Frame(const QByteArray &body)
{
    return '<' + body + "/>";
}

qint64 CommandChannel::ExchangeBudgetMs(const QByteArray &framed, bool fastLine)
{
    const qint64 pieces = framed.size() < PieceLength ? 0 : (framed.size() + PieceLength - 1) / PieceLength;
    return pieces * PiecePauseMs + ReplyWaitMs + (fastLine ? 0 : LinePort::ReadTimeoutMs);
}

qint64 CommandChannel::EstimateMsLeft(int done, int total, qint64 elapsedMs, qint64 budgetMs)
{
    if (budgetMs > 0)
        return std::max<qint64>(0, budgetMs - elapsedMs);
    if (done <= 0)
        return 0;
    return qint64(std::max(0, total - done)) * std::max<qint64>(0, elapsedMs) / done;
}

void CommandChannel::SendCommand(const QByteArray &body, SendMode mode)
{
    SendCommand(body, mode, Mask());
}

void CommandChannel::SendCommand(const QByteArray &body, SendMode mode, const Mask &mask)
{
    const auto kept = [&mask](const QByteArray &text) { return mask ? mask(text) : text; };
    // A command with a secret leaves no copy of its own behind: the framed
    // text, its pieces and the raw reply are zeroed once used.
    const bool secret = bool(mask);
    QByteArray framed = Frame(body);
    const auto done = qScopeGuard([&framed, secret] {
        if (secret)
            Wipe(framed);
    });
    if (mode == ModeRecord) {
        m_recorded.append(kept(framed));
        return;
    }
    if (m_lost && m_lostAt == ExchangeCount() && m_lostCommand.isEmpty())
        m_lostCommand = kept(framed);
    if (IsCancelled() || m_lost)
        return;

    const qint64 number = ExchangeCount();
    const QByteArray shown = kept(framed);
    ExchangeRecord record;
    record.Command = shown;
    m_exchanges.push_back(record);
    const QByteArray echo = shown.left(shown.size() - 2).toLower();
    m_echoes.push_back(echo);
    ++m_echoCount[echo];
    m_longestEcho = std::max(m_longestEcho, echo.size());
    m_owed.push_back(number);
    while (m_exchanges.size() > size_t(KeptExchanges)) {
        m_exchanges.pop_front();
        Forget(m_echoes.front());
        m_echoes.pop_front();
        ++m_firstKept;
    }
    while (!m_owed.empty() && m_owed.front() < m_firstKept)
        m_owed.pop_front();

    if (m_log)
        m_log->CommandGoesOut();
    qint64 written = 0;
    if (framed.size() < PieceLength) {
        written = m_port.Write(framed);
    } else {
        for (qsizetype at = 0; at < framed.size(); at += PieceLength) {
            QByteArray piece = framed.mid(at, PieceLength);
            written += m_port.Write(piece);
            if (secret)
                Wipe(piece);
            // A port that has found its device gone takes nothing more: the
            // pauses of the pieces left would only delay the news.
            if (m_port.IsGone())
                break;
            // The mixer reads through a 16-character buffer: every piece,
            // the last one too, needs its pause before the next byte comes.
            m_clock.WaitUntil(m_clock.NowMs() + PiecePauseMs);
        }
    }
    const bool writeFailed = written < framed.size();
    if (writeFailed) {
        ++m_unwritten;
        if (ExchangeRecord *exchange = Find(number)) {
            exchange->Result = ExchangeResult::NotWritten;
            exchange->Owed = false;
            m_owed.erase(std::remove(m_owed.begin(), m_owed.end(), number), m_owed.end());
        }
    }
    Log(LogColor::Black, shown);

    CountWrite(writeFailed);
    QByteArray reply;
    if (!m_lost) {
        m_clock.WaitUntil(m_clock.NowMs() + ReplyWaitMs);
        QByteArray raw = ReadLine();
        reply = kept(raw);
        if (secret) {
            Wipe(raw);
            m_port.ForgetRead();
        }
    }
    Log(ClassifyReply(reply) == ReplyKind::Refused ? LogColor::Red : LogColor::Green, reply);
    m_receiveBuffer.append(reply);
    m_sentCommands.append(shown);
    // Nobody reads further back than the transfers under way: over a day of
    // sends the lists keep their newest entries, a quarter going at a time.
    if (m_receiveBuffer.size() > KeptExchanges) {
        m_receiveBuffer.remove(0, KeptExchanges / 4);
        m_sentCommands.remove(0, KeptExchanges / 4);
    }
    // What came before the device went still counts, unless it was a
    // device server's own words as it closed the line: no reply at all.
    if (!SaidByPeer())
        TakeBytes(reply, number);
    CheckGone();

    if (m_observer)
        m_observer(shown);
}

void CommandChannel::Forget(const QByteArray &echo)
{
    const auto it = m_echoCount.find(echo);
    if (it != m_echoCount.end() && --it.value() <= 0)
        m_echoCount.erase(it);
}

const ExchangeRecord &CommandChannel::ExchangeAt(qint64 number) const
{
    static const ExchangeRecord none{{}, {}, ExchangeResult::NotWritten, false, false};
    if (number < m_firstKept || number >= ExchangeCount())
        return none;
    return m_exchanges[size_t(number - m_firstKept)];
}

bool CommandChannel::AnyInDoubt(qint64 from, qint64 to) const
{
    for (qint64 n = std::max(from, m_firstKept); n < std::min(to, ExchangeCount()); ++n) {
        if (ExchangeAt(n).InDoubt())
            return true;
    }
    return false;
}

QByteArray CommandChannel::LostCommand() const
{
    if (m_lostAt >= 0 && m_lostAt < ExchangeCount())
        return ExchangeAt(m_lostAt).Command;
    return m_lostCommand;
}

ExchangeRecord *CommandChannel::Find(qint64 number)
{
    if (number < m_firstKept || number >= ExchangeCount())
        return nullptr;
    return &m_exchanges[size_t(number - m_firstKept)];
}

void CommandChannel::TakeBytes(const QByteArray &bytes, qint64 reading)
{
    if (bytes.isEmpty())
        return;
    // Bytes thrown away came in the time of the exchange reading now, and
    // may have begun in the time of the one whose read started them.
    const auto noise = [this, reading] {
        const qint64 whose = reading >= 0 ? reading : (m_owed.empty() ? -1 : m_owed.front());
        for (const qint64 number : {whose, m_pendingFrom}) {
            if (ExchangeRecord *exchange = Find(number))
                exchange->Noise = true;
        }
    };
    if (m_pending.isEmpty())
        m_pendingFrom = reading >= 0 ? reading : (m_owed.empty() ? -1 : m_owed.front());
    m_pending += bytes;
    QByteArrayList frames;
    for (;;) {
        const qsizetype end = m_pending.indexOf("/>");
        if (end < 0) {
            // No frame is complete: keep what may be the start of one, from
            // its last "<"; anything before it can never be part of a frame.
            const qsizetype open = m_pending.lastIndexOf('<');
            if (m_pending.isEmpty()) {
                break;
            } else if (open < 0) {
                noise();
                m_pending.clear();
            } else if (open > 0) {
                noise();
                m_pending.remove(0, open);
            }
            if (m_pending.size() > MaxPendingBytes) {
                noise();
                m_pending.remove(0, m_pending.size() - MaxPendingBytes);
            }
            break;
        }
        const qsizetype open = m_pending.lastIndexOf('<', end);
        if (open < 0) {
            noise();
            m_pending.remove(0, end + 2);
            continue;
        }
        if (open > 0)
            noise();
        frames << m_pending.mid(open, end + 2 - open);
        m_pending.remove(0, end + 2);
    }
    if (m_pending.isEmpty())
        m_pendingFrom = -1;
    if (!frames.isEmpty())
        GiveFrames(frames, reading);
}

QByteArray CommandChannel::ReadLine()
{
    if (!IsFastLine())
        return m_port.Read();
    return m_port.ReadUntil([this](const QByteArray &read) { return FrameEnded(read); });
}

bool CommandChannel::FrameEnded(const QByteArray &read) const
{
    // Frames are found as TakeBytes finds them: from the last "<" before
    // each "/>", among the bytes no earlier frame took.
    const QByteArray text = m_pending + read;
    qsizetype from = 0;
    for (qsizetype end = text.indexOf("/>"); end >= 0; end = text.indexOf("/>", from)) {
        const qsizetype open = text.lastIndexOf('<', end);
        if (open >= from && !IsStray(text.mid(open, end + 2 - open)))
            return true;
        from = end + 2;
    }
    return false;
}

bool CommandChannel::IsStray(const QByteArray &frame) const
{
    // One that echoes a command is a stray when no command of that body is
    // still owed a frame; one that echoes none when no command is.
    const QByteArray echo = EchoIn(frame);
    if (echo.isEmpty())
        return m_owed.empty();
    return std::none_of(m_owed.begin(), m_owed.end(),
                        [this, &echo](qint64 number) { return m_echoes[size_t(number - m_firstKept)] == echo; });
}

QByteArray CommandChannel::EchoIn(const QByteArray &frame) const
{
    // The longest wins: "<z1.mu,l20/>" answers "Z1.MU,L20", not "Z1.MU,L2".
    for (qsizetype length = std::min(frame.size(), m_longestEcho); length >= 2; --length) {
        const QByteArray start = frame.left(length);
        if (m_echoCount.contains(start))
            return start;
    }
    return {};
}

void CommandChannel::GiveFrames(const QByteArrayList &frames, qint64 reading)
{
    const qint64 newest = ExchangeCount() - 1;
    const auto stray = [this, reading] {
        const qint64 whose = reading >= 0 ? reading : (m_owed.empty() ? ExchangeCount() - 1 : m_owed.front());
        if (ExchangeRecord *exchange = Find(whose))
            ++exchange->Strays;
    };
    const auto give = [](ExchangeRecord &exchange, const QByteArray &frame, qsizetype echoLength) {
        exchange.Frame = frame;
        // A "!" inside the echo is the command's own text ("<z3,l=hi!/>"
        // for the name "Hi!"); without an echo any "!" is a refusal.
        exchange.Result = frame.mid(echoLength).contains('!') ? ExchangeResult::Refused : ExchangeResult::Answered;
        exchange.Owed = false;
    };

    // Content first: a frame that echoes a command is that command's, the
    // oldest of that body still owed one; with none owed, it is a stray.
    QList<bool> byEcho(frames.size(), false);
    qint64 lastByEcho = -1;
    for (qsizetype i = 0; i < frames.size(); ++i) {
        const QByteArray echo = EchoIn(frames.at(i));
        if (echo.isEmpty())
            continue;
        byEcho[i] = true;
        if (IsStray(frames.at(i))) {
            stray();
            continue;
        }
        const auto owner = std::find_if(m_owed.begin(), m_owed.end(), [this, &echo](qint64 number) {
            return m_echoes[size_t(number - m_firstKept)] == echo;
        });
        const qint64 number = *owner;
        m_owed.erase(owner);
        if (ExchangeRecord *exchange = Find(number))
            give(*exchange, frames.at(i), echo.size());
        lastByEcho = std::max(lastByEcho, number);
    }
    // Then order: a frame that echoes nothing goes to the oldest command
    // still owed one. One that comes after the next command was written is
    // a late credit, and from it on credits by order wait for the end of
    // the sequence to stand.
    for (qsizetype i = 0; i < frames.size(); ++i) {
        if (byEcho.at(i))
            continue;
        if (IsStray(frames.at(i))) {
            stray();
            continue;
        }
        const qint64 number = m_owed.front();
        m_owed.pop_front();
        const bool late = reading >= 0 ? number < reading : number < newest;
        if (late && m_firstLate < 0)
            m_firstLate = number;
        if (ExchangeRecord *exchange = Find(number)) {
            give(*exchange, frames.at(i), 0);
            exchange->ByOrder = true;
            exchange->Unconfirmed = m_firstLate >= 0;
        }
    }
    // The mixer answers in order: a command before one that got its echo,
    // still owed a frame, will get none.
    while (!m_owed.empty() && m_owed.front() < lastByEcho) {
        if (ExchangeRecord *skipped = Find(m_owed.front()))
            Close(*skipped);
        m_owed.pop_front();
    }
}

void CommandChannel::Close(ExchangeRecord &exchange)
{
    if (!exchange.Owed)
        return;
    exchange.Owed = false;
    exchange.Result = exchange.Noise ? ExchangeResult::Garbled : ExchangeResult::NoAnswer;
}

void CommandChannel::CloseOwed()
{
    // Bytes of a frame that never closed came in somebody's time.
    if (!m_pending.isEmpty()) {
        if (ExchangeRecord *exchange = Find(m_pendingFrom))
            exchange->Noise = true;
        m_pending.clear();
        m_pendingFrom = -1;
    }
    const bool everyAnswered = m_owed.empty();
    for (const qint64 number : m_owed) {
        if (ExchangeRecord *exchange = Find(number))
            Close(*exchange);
    }
    m_owed.clear();
    // The sequence has ended: credits by order after a late one stand when
    // every command got a frame, and are unsure otherwise, since a frame
    // still owed means some frame went to the wrong command.
    if (m_firstLate >= 0) {
        for (qint64 n = m_firstLate; n < ExchangeCount(); ++n) {
            ExchangeRecord *exchange = Find(n);
            if (!exchange || !exchange->Unconfirmed)
                continue;
            exchange->Unconfirmed = false;
            if (!everyAnswered) {
                exchange->Unsure = true;
                exchange->Result = ExchangeResult::Garbled;
                exchange->Frame.clear();
            }
        }
        m_firstLate = -1;
    }
}

void CommandChannel::Settle(int maxMs)
{
    const qint64 end = m_clock.NowMs() + std::min(maxMs, m_settleLimitMs);
    // A late frame is a few reads long; a line that has brought more and
    // still owes frames is sending noise, and waiting on it shows nothing.
    qint64 taken = 0;
    while (!m_owed.empty() && !m_lost && !IsCancelled() && m_port.IsOpen() && m_clock.NowMs() < end
           && taken < MaxSettleBytes) {
        const qint64 before = m_clock.NowMs();
        const QByteArray late = ReadLine();
        // A port that answers a read at once with nothing must not make
        // this a busy loop.
        if (late.isEmpty() && m_clock.NowMs() == before)
            m_clock.WaitUntil(std::min(end, before + CancelSliceMs));
        taken += late.size();
        if (!late.isEmpty()) {
            // Shown where it came, but no command's entry in ReceiveBuffer:
            // those belong to the reads that follow a command.
            Log(ClassifyReply(late) == ReplyKind::Refused ? LogColor::Red : LogColor::Green, late);
            if (!SaidByPeer())
                TakeBytes(late, -1);
        }
        CheckGone();
    }
    CloseOwed();
}

void CommandChannel::CountWrite(bool failed)
{
    m_failedWrites = failed ? m_failedWrites + 1 : 0;
    if (m_failedWrites >= FailedWritesForLoss)
        Lose();
    else
        CheckGone();
}

bool CommandChannel::SaidByPeer() const
{
    return m_port.IsGone() && !m_port.PeerSaid().isEmpty();
}

QString CommandChannel::LostSaid() const
{
    // The port names the server and quotes it as the reason it went.
    return m_lost && SaidByPeer() ? m_port.OpenError() : QString();
}

void CommandChannel::CheckGone()
{
    if (m_port.IsGone())
        Lose();
}

void CommandChannel::Lose()
{
    if (m_lost)
        return;
    m_lost = true;
    // Named by the first command that got no answer: one whose answer came
    // before the line went is not where it was lost.
    // Writes the line did not take, the failed ones in a row, got none.
    m_lostAt = ExchangeCount() - m_failedWrites;
    if (!m_owed.empty())
        m_lostAt = std::min(m_lostAt, m_owed.front());
    m_lostCommand.clear();
    m_lostLine = m_port.Name();
    CloseOwed();
}

void CommandChannel::ResetLoss()
{
    m_lost = false;
    m_lostAt = -1;
    m_lostLine.clear();
    m_lostCommand.clear();
    m_failedWrites = 0;
}

void CommandChannel::WaitMs(int ms)
{
    if (ms <= 0)
        return;
    // In slices, so that a cancel arriving during a long pause between
    // transfers ends it soon rather than at its end.
    const qint64 end = m_clock.NowMs() + ms;
    for (qint64 now = m_clock.NowMs(); now < end && !IsCancelled() && !m_lost; now = m_clock.NowMs())
        m_clock.WaitUntil(std::min(end, now + CancelSliceMs));
}

QByteArray CommandChannel::LastReply() const
{
    return m_receiveBuffer.isEmpty() ? QByteArray() : m_receiveBuffer.constLast();
}

void CommandChannel::SetExchangeObserver(std::function<void(const QByteArray &)> observer)
{
    m_observer = std::move(observer);
}

void CommandChannel::Log(LogColor color, const QByteArray &text)
{
    if (!m_log)
        return;
    m_log->SetTextColor(color);
    m_log->AppendText(text);
}
