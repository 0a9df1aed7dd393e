#include "CommandChannel.h"

#include <algorithm>

#include "Clock.h"
#include "LinePort.h"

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

qint64 CommandChannel::ExchangeBudgetMs(const QByteArray &framed)
{
    const qint64 pieces = framed.size() < PieceLength ? 0 : (framed.size() + PieceLength - 1) / PieceLength;
    return pieces * PiecePauseMs + ReplyWaitMs + LinePort::ReadTimeoutMs;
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
    const QByteArray framed = Frame(body);
    if (mode == ModeRecord) {
        m_recorded.append(kept(framed));
        return;
    }
    if (IsCancelled())
        return;

    if (m_log)
        m_log->CommandGoesOut();
    qint64 written = 0;
    if (framed.size() < PieceLength) {
        written = m_port.Write(framed);
    } else {
        for (qsizetype at = 0; at < framed.size(); at += PieceLength) {
            written += m_port.Write(framed.mid(at, PieceLength));
            // The mixer reads through a 16-character buffer: every piece,
            // the last one too, needs its pause before the next byte comes.
            m_clock.WaitUntil(m_clock.NowMs() + PiecePauseMs);
        }
    }
    if (written < framed.size())
        ++m_unwritten;
    Log(LogColor::Black, kept(framed));

    m_clock.WaitUntil(m_clock.NowMs() + ReplyWaitMs);
    const QByteArray reply = kept(m_port.Read());
    Log(ClassifyReply(reply) == ReplyKind::Refused ? LogColor::Red : LogColor::Green, reply);
    m_receiveBuffer.append(reply);
    m_sentCommands.append(kept(framed));

    if (m_observer)
        m_observer(kept(framed));
}

void CommandChannel::WaitMs(int ms)
{
    if (ms <= 0)
        return;
    // In slices, so that a cancel arriving during a long pause between
    // transfers ends it soon rather than at its end.
    const qint64 end = m_clock.NowMs() + ms;
    for (qint64 now = m_clock.NowMs(); now < end && !IsCancelled(); now = m_clock.NowMs())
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
