#include "Transfers.h"

#include <QList>

#include "Choices.h"
#include "Clock.h"
#include "Commands.h"
#include "InstallerKey.h"
#include "SilentPort.h"

namespace Transfers {

namespace {

// One output, one input, the system settings or a single command: the parts
// a cancelled transfer is reported in.
struct Unit
{
    QString Label;
    std::function<Result(CommandChannel &, SendMode)> Send;
    int PauseAfterMs = 0;
};

Unit OutputUnit(const DeviceConfig &config, int position, int pauseMs)
{
    return {IsZone(position) || IsGroup(position) ? Choices::Outputs().at(position) : QString(),
            [&config, position](CommandChannel &c, SendMode mode) {
                return Commands::SendOutputCommands(c, config, position, mode);
            },
            pauseMs};
}

Unit InputUnit(const DeviceConfig &config, int position, int pauseMs)
{
    return {position >= 0 && position < InputCount ? Choices::Inputs().at(position) : QString(),
            [&config, position](CommandChannel &c, SendMode mode) {
                return Commands::SendInputCommands(c, config, position, mode);
            },
            pauseMs};
}

Unit SystemUnit(const DeviceConfig &config)
{
    return {QStringLiteral("the system settings"),
            [&config](CommandChannel &c, SendMode mode) { return Commands::SendSystemCommands(c, config, mode); },
            0};
}

Unit FixedUnit(const QByteArray &body)
{
    return {QString::fromLatin1(body),
            [body](CommandChannel &c, SendMode mode) {
                c.SendCommand(body, mode);
                return Result::Success();
            },
            0};
}

Result Cancelled(const QString &title, const QList<Unit> &units, const QList<int> &counts, int sent, int total)
{
    if (sent == 0)
        return Result::Failure(QStringLiteral("%1 was cancelled before any command was sent.").arg(title));
    int before = 0;
    int unit = 0;
    while (unit < counts.size() - 1 && before + counts[unit] < sent)
        before += counts[unit++];
    const bool whole = before + counts[unit] == sent;
    return Result::Failure(QStringLiteral("%1 was cancelled after %2 of %3 commands, %4 %5.")
                               .arg(title)
                               .arg(sent)
                               .arg(total)
                               .arg(whole ? QStringLiteral("after") : QStringLiteral("part way through"))
                               .arg(units[unit].Label));
}

// Nothing reads the mixer's replies to a write, but a command that never
// left the computer is known: the user must not be told it was sent.
Result Unwritten(const QString &title, int unwritten, int sent)
{
    return Result::Failure(QStringLiteral("%1 did not reach the QVR-1: %2 of %3 commands could not be written to "
                                          "the line.\nCheck that the port is open and the cable is connected.")
                               .arg(title)
                               .arg(unwritten)
                               .arg(sent));
}

Result Run(CommandChannel &channel, const QString &title, const QList<Unit> &units, SendMode mode)
{
    // Record everything first: that checks every value of the whole transfer
    // before the first command goes out, and counts the commands of each unit
    // for the report of a cancel.
    VirtualClock scratchClock;
    SilentPort scratchPort(scratchClock);
    CommandChannel scratch(scratchPort, scratchClock);
    QList<int> counts;
    int total = 0;
    for (const Unit &unit : units) {
        const qsizetype before = scratch.RecordedCommands().size();
        if (Result check = unit.Send(scratch, ModeRecord); !check)
            return check;
        counts << int(scratch.RecordedCommands().size() - before);
        total += counts.constLast();
    }

    if (mode == ModeRecord) {
        for (const Unit &unit : units) {
            if (Result recorded = unit.Send(channel, mode); !recorded)
                return recorded;
        }
        return Result::Success();
    }

    const qsizetype start = channel.ReceiveBuffer().size();
    const int unwrittenBefore = channel.UnwrittenCommands();
    for (const Unit &unit : units) {
        if (channel.IsCancelled())
            break;
        if (Result sent = unit.Send(channel, mode); !sent)
            return sent;
        channel.WaitMs(unit.PauseAfterMs);
    }
    const int sent = int(channel.ReceiveBuffer().size() - start);
    if (channel.IsCancelled() && sent < total)
        return Cancelled(title, units, counts, sent, total);
    if (const int unwritten = channel.UnwrittenCommands() - unwrittenBefore; unwritten > 0)
        return Unwritten(title, unwritten, sent);
    return Result::Success();
}

} // namespace

Result SendAll(CommandChannel &channel, const DeviceConfig &config, SendMode mode)
{
    QList<Unit> units;
    for (int position = 0; position < OutputCount; ++position)
        units << OutputUnit(config, position, PauseAfterUnitMs);
    for (int position = 0; position < InputCount; ++position)
        units << InputUnit(config, position, PauseAfterUnitMs);
    units << SystemUnit(config);
    return Run(channel, QStringLiteral("Send All"), units, mode);
}

Result SendOutput(CommandChannel &channel, const DeviceConfig &config, int position)
{
    return Run(channel, QStringLiteral("Send Output"), {OutputUnit(config, position, 0)}, ModeSend);
}

Result SendAllOutputs(CommandChannel &channel, const DeviceConfig &config)
{
    QList<Unit> units;
    for (int position = 0; position < OutputCount; ++position)
        units << OutputUnit(config, position, 0);
    return Run(channel, QStringLiteral("Send All Outputs"), units, ModeSend);
}

Result SendInput(CommandChannel &channel, const DeviceConfig &config, int position)
{
    return Run(channel, QStringLiteral("Send Input"), {InputUnit(config, position, 0)}, ModeSend);
}

Result SendAllInputs(CommandChannel &channel, const DeviceConfig &config)
{
    QList<Unit> units;
    for (int position = 0; position < InputCount; ++position)
        units << InputUnit(config, position, 0);
    return Run(channel, QStringLiteral("Send All Inputs"), units, ModeSend);
}

Result SendSystem(CommandChannel &channel, const DeviceConfig &config)
{
    return Run(channel, QStringLiteral("Send System"), {SystemUnit(config)}, ModeSend);
}

Result SetDefaults(CommandChannel &channel)
{
    return Run(channel, QStringLiteral("Set Defaults"), {FixedUnit("SY,SD")}, ModeSend);
}

Result ResetMixer(CommandChannel &channel)
{
    return Run(channel, QStringLiteral("Reset QVR1"), {FixedUnit("SY,R")}, ModeSend);
}

Result SendKey(CommandChannel &channel, const QString &oldKey, const QString &newKey, const QString &repeatKey)
{
    const InstallerKey::KeyCheck check = InstallerKey::CheckKeys(oldKey, newKey, repeatKey);
    if (!check.Passed())
        return Result::Failure(check.Messages.join(QStringLiteral("\n\n")));
    // Sent straight, never through the recording run above: the key must not
    // be kept anywhere, not even in a scratch list.
    const qsizetype before = channel.ReceiveBuffer().size();
    const int unwrittenBefore = channel.UnwrittenCommands();
    channel.SendCommand(InstallerKey::KeyBody(oldKey, newKey), ModeSend, [&oldKey, &newKey](const QByteArray &text) {
        return InstallerKey::MaskKeys(text, oldKey, newKey);
    });
    if (channel.ReceiveBuffer().size() == before)
        return Result::Failure(QStringLiteral("Send Key was cancelled before any command was sent."));
    if (channel.UnwrittenCommands() > unwrittenBefore)
        return Unwritten(QStringLiteral("Send Key"), 1, 1);
    // The one reply that is judged: after a refused change (a wrong old key)
    // the mixer keeps its old key while the installer believes in the new.
    const QByteArray reply = channel.LastReply();
    if (ClassifyReply(reply) == ReplyKind::Refused)
        return Result::Failure(QStringLiteral("The QVR-1 refused the installer key change.\n") + QString::fromLatin1(reply));
    return Result::Success();
}

TransferPlan Plan(const LineJob &transfer)
{
    VirtualClock clock;
    SilentPort port(clock);
    CommandChannel channel(port, clock);
    TransferPlan plan;
    plan.Check = transfer(channel);
    if (!plan.Check)
        return plan;
    plan.Commands = int(channel.ReceiveBuffer().size());
    plan.BudgetMs = clock.NowMs();
    return plan;
}

} // namespace Transfers
