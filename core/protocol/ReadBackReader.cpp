/*
 * Sends queries and parses each reply when its exchange has ended, which may be while a later
 * query is being asked. Ask queues the query with its exchange number and its parse function, and
 * Flush works through that queue from the front. Settle empties the queue at points where the
 * values must be in. A stop message that is not empty is the sign that the read has ended, so a
 * Stop recorded without one would go unnoticed. In counting mode Ask and Send only add to a
 * counter.
 */
#include "ReadBackReader.h"

namespace ReadBack {

namespace {

// A value that does not convert ends the read-back; the message says what
// the mixer did to make it so.
Stop NotANumber(const QByteArray &query, const QByteArray &text, ExchangeResult result)
{
    // Only a proper answer gets its text quoted; in the other cases the exchange itself explains
    // why there is no number.
    switch (result) {
    case ExchangeResult::NoAnswer:
    case ExchangeResult::NotWritten:
        return {false, false, Quoted(query) + QStringLiteral(": the QVR-1 gave no answer.")};
    case ExchangeResult::Garbled:
        return {false, false, Quoted(query) + QStringLiteral(": the QVR-1's answer was garbled.")};
    case ExchangeResult::Refused:
        return {false, false, Quoted(query) + QStringLiteral(": the QVR-1 refused the query.")};
    case ExchangeResult::Answered:
        break;
    }
    return {false, false, Quoted(query) + QStringLiteral(": \"%1\" is not a number.").arg(QString::fromLatin1(text))};
}

} // namespace

QString Quoted(const QByteArray &query)
{
    return QStringLiteral("Reading stopped at \"%1\"").arg(QString::fromLatin1(query));
}

bool Reader::Ask(const QByteArray &body, const QList<SettingRef> &settings, ParseFn parse)
{
    if (!Stopped().Message.isEmpty())
        return false;
    QList<SettingRef> refs;
    for (const SettingRef &ref : settings) {
        if (Wants(ref))
            refs << ref;
    }
    // Leaving out an unwanted query is no failure, so the caller carries on.
    if (refs.isEmpty())
        return true;
    if (m_counting) {
        ++m_counted;
        return true;
    }
    // The count before sending is also the index of the exchange about to be made: at 12, this
    // query becomes exchange 12 and the count goes to 13. A count that stays put means nothing
    // went out.
    const qint64 number = m_channel.ExchangeCount();
    m_channel.SendCommand(body, ModeSend);
    if (m_channel.ExchangeCount() == number) {
        m_stop = m_channel.IsLost() ? LostStop(body) : Stop{true, false, CancelledMessage};
        return false;
    }
    // Repeated queries report the same setting, so it is listed once.
    for (const SettingRef &ref : std::as_const(refs)) {
        if (!m_read.contains(ref))
            m_read << ref;
    }
    m_pending.push_back({number, refs, std::move(parse)});
    // Can fail because of an earlier query whose late value ended the read, not only because of
    // this one.
    return Flush(false);
}

bool Reader::Settle()
{
    if (!m_pending.empty())
        m_channel.Settle();
    // Whatever still has no ended exchange is now parsed as unanswered.
    return Flush(true);
}

bool Reader::Send(const QByteArray &body)
{
    if (m_counting) {
        ++m_counted;
        return true;
    }
    if (m_channel.IsCancelled()) {
        m_stop = Stop{true, false, CancelledMessage};
        return false;
    }
    if (m_channel.IsLost()) {
        m_stop = LostStop(body);
        return false;
    }
    m_channel.SendCommand(body, ModeSend);
    return true;
}

bool Reader::Gate(const QByteArray &deviceVersion, bool &current)
{
    const std::optional<bool> isCurrent = IsCurrentDevice(deviceVersion);
    if (!isCurrent) {
        m_stop = NotANumber(VersionQuery, deviceVersion, m_versionResult);
        return false;
    }
    // Written only on success; after a failure the caller's value is untouched.
    current = *isCurrent;
    return true;
}

bool Reader::Check(const Result &check)
{
    if (!check)
        m_stop = Stop{false, false, check.Message};
    return check.Ok;
}

void Reader::NotANumberIn(const QByteArray &query, const QByteArray &text, ExchangeResult result)
{
    m_stop = NotANumber(query, text, result);
}

Stop Reader::LostStop(const QByteArray &query) const
{
    const QString line = m_channel.LostLine();
    return {false, true,
            Quoted(query)
                + (line.isEmpty() ? QStringLiteral(": the line to the QVR-1 was lost.")
                                  : QStringLiteral(": the line to the QVR-1 was lost on %1.").arg(line))};
}

// Replies are stored in the order asked, so an open exchange holds back later ones that have
// already ended. A parse function must not call Ask or Settle: its entry is still at the front and
// would be parsed again.
bool Reader::Flush(bool all)
{
    while (!m_pending.empty() && m_stop.Message.isEmpty()) {
        const Pending &pending = m_pending.front();
        const ExchangeRecord &exchange = m_channel.ExchangeAt(pending.Exchange);
        // A frame given by order after a late one is parsed only once the
        // sequence has shown it to be this query's.
        if (!exchange.Ended() && !all)
            break;
        const bool own = exchange.Ended()
                         && (exchange.Result == ExchangeResult::Answered || exchange.Result == ExchangeResult::Refused);
        // A copy, so a parse that accepts a refusal as an answer changes the verdict here and not
        // the channel's record.
        ExchangeResult result = exchange.Ended() ? exchange.Result : ExchangeResult::NoAnswer;
        const Unconverted unconverted = pending.Parse(own ? exchange.Frame : QByteArray(), result);
        for (const SettingRef &setting : pending.Settings) {
            // A negative setting index never counts as converted. Entries are only added to the
            // not-read list, so one bad reply among four microphones marks the whole bit set.
            const bool converted = setting.Setting >= 0 && !unconverted.contains(setting.Setting);
            if ((result != ExchangeResult::Answered || !converted) && !m_notRead.contains(setting))
                m_notRead << setting;
        }
        m_pending.pop_front();
    }
    return m_stop.Message.isEmpty();
}

} // namespace ReadBack
