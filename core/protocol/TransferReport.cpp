/*
 * Turns the channel's numbered exchanges into counts per unit, and those into totals for a
 * transfer. CountExchanges() fills a unit first; the totals and SettingEnds() then only read what
 * it left, so neither is right before the channel has settled and the unit is counted.
 */
#include "TransferReport.h"

#include <numeric>

#include "CommandChannel.h"

namespace {

// `field` is a pointer to the int member to add up; no units give 0.
template <typename Field>
int Sum(const QList<UnitReport> &units, Field field)
{
    return std::accumulate(units.begin(), units.end(), 0,
                           [field](int sum, const UnitReport &unit) { return sum + unit.*field; });
}

} // namespace

int TransferReport::Commands() const
{
    return Sum(Units, &UnitReport::Commands);
}
int TransferReport::Sent() const
{
    return Sum(Units, &UnitReport::Sent);
}
int TransferReport::Answered() const
{
    return Sum(Units, &UnitReport::Answered);
}
int TransferReport::Refused() const
{
    return Sum(Units, &UnitReport::Refused);
}
int TransferReport::Unanswered() const
{
    return Sum(Units, &UnitReport::Unanswered);
}
int TransferReport::Garbled() const
{
    return Sum(Units, &UnitReport::Garbled);
}
int TransferReport::NotWritten() const
{
    return Sum(Units, &UnitReport::NotWritten);
}

int TransferReport::StrayOnly() const
{
    return Sum(Units, &UnitReport::StrayOnly);
}

QByteArrayList TransferReport::RefusedCommands() const
{
    QByteArrayList commands;
    for (const UnitReport &unit : Units)
        commands += unit.RefusedCommands;
    return commands;
}

QByteArrayList TransferReport::UnansweredCommands() const
{
    QByteArrayList commands;
    for (const UnitReport &unit : Units)
        commands += unit.UnansweredCommands;
    return commands;
}

// Adds to the counts `unit` already has, so a second call over the same range would count its
// exchanges twice. An empty range changes nothing.
void CountExchanges(const CommandChannel &channel, qint64 from, qint64 to, UnitReport &unit)
{
    for (qint64 n = from; n < to; ++n) {
        const ExchangeRecord &exchange = channel.ExchangeAt(n);
        ++unit.Sent;
        unit.Results << exchange.Result;
        // Counted beside the result, not instead of it: such an exchange is also counted in the
        // switch below.
        if (exchange.StrayOnly())
            ++unit.StrayOnly;
        switch (exchange.Result) {
        case ExchangeResult::Answered:
            ++unit.Answered;
            break;
        case ExchangeResult::Refused:
            ++unit.Refused;
            unit.RefusedCommands << exchange.Command;
            break;
        case ExchangeResult::NoAnswer:
            ++unit.Unanswered;
            unit.UnansweredCommands << exchange.Command;
            break;
        case ExchangeResult::Garbled:
            ++unit.Garbled;
            // Listed with the unanswered commands though counted apart, so that list can be longer
            // than Unanswered.
            unit.UnansweredCommands << exchange.Command;
            break;
        case ExchangeResult::NotWritten:
            ++unit.NotWritten;
            break;
        }
    }
}

QList<SettingEnd> SettingEnds(const UnitReport &unit, const QList<qsizetype> &bodies)
{
    QList<SettingEnd> ends;
    qsizetype result = 0;
    for (const int setting : unit.Settings) {
        if (result >= unit.Results.size())
            break;
        if (setting < 0 || setting >= bodies.size())
            continue;
        SettingEnd end;
        end.Setting = setting;
        // With `bodies` {2, 1}, settings {0, 1} and one result, setting 0 needs two, so it is not
        // sent, and the loop ends before setting 1, which gets no entry.
        end.Sent = result + bodies.at(setting) <= unit.Results.size();
        end.Answered = end.Sent;
        for (qsizetype n = 0; n < bodies.at(setting); ++n, ++result) {
            // A command past the last result counts as not written, which clears Answered.
            const ExchangeResult got =
                result < unit.Results.size() ? unit.Results.at(result) : ExchangeResult::NotWritten;
            end.Answered = end.Answered && got == ExchangeResult::Answered;
            end.Refused = end.Refused || got == ExchangeResult::Refused;
        }
        ends << end;
    }
    return ends;
}
