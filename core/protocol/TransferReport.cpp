#include "TransferReport.h"

#include <numeric>

#include "CommandChannel.h"

namespace {

template <typename Field> int Sum(const QList<UnitReport> &units, Field field)
{
    return std::accumulate(units.begin(), units.end(), 0,
                           [field](int sum, const UnitReport &unit) { return sum + unit.*field; });
}

} // namespace

int TransferReport::Commands() const { return Sum(Units, &UnitReport::Commands); }
int TransferReport::Sent() const { return Sum(Units, &UnitReport::Sent); }
int TransferReport::Answered() const { return Sum(Units, &UnitReport::Answered); }
int TransferReport::Refused() const { return Sum(Units, &UnitReport::Refused); }
int TransferReport::Unanswered() const { return Sum(Units, &UnitReport::Unanswered); }

QByteArrayList TransferReport::RefusedCommands() const
{
    QByteArrayList commands;
    for (const UnitReport &unit : Units)
        commands += unit.RefusedCommands;
    return commands;
}

void CountExchanges(const CommandChannel &channel, qsizetype from, UnitReport &unit)
{
    const QByteArrayList &replies = channel.ReceiveBuffer();
    const QByteArrayList &commands = channel.SentCommands();
    for (qsizetype n = from; n < replies.size(); ++n) {
        ++unit.Sent;
        switch (ClassifyReply(replies.at(n))) {
        case ReplyKind::Answered:
            ++unit.Answered;
            break;
        case ReplyKind::Refused:
            ++unit.Refused;
            unit.RefusedCommands << commands.value(n);
            break;
        case ReplyKind::Unanswered:
            ++unit.Unanswered;
            break;
        }
    }
}
