#include "ReadBack.h"

#include "Choices.h"
#include "Commands.h"
#include "CommandChannel.h"
#include "ReplyGrammar.h"
#include "Wire.h"

using namespace ReplyGrammar;

namespace ReadBack {

namespace {

const QString CancelledMessage = QStringLiteral("Reading was cancelled.");
const QString UnchangedSentence = QStringLiteral(" The configuration is unchanged.");

// Why a read stopped before its last query.
struct Stop
{
    bool Cancelled = false;
    QString Message;
};

Stop NotANumber(const QByteArray &query, const QByteArray &text)
{
    return {false,
            QStringLiteral("Reading stopped at \"%1\": \"%2\" is not a number.")
                .arg(QString::fromLatin1(query), QString::fromLatin1(text))};
}

// One read step: asks the queries in turn and remembers why it stopped.
class Reader
{
public:
    explicit Reader(CommandChannel &channel)
        : m_channel(channel)
    {
    }

    // False, with the stop recorded, when the channel was cancelled before
    // this query could go out.
    bool Ask(const QByteArray &body, QByteArray &reply)
    {
        const qsizetype before = m_channel.ReceiveBuffer().size();
        reply = AskDevice(m_channel, body);
        if (m_channel.ReceiveBuffer().size() == before) {
            m_stop = Stop{true, CancelledMessage};
            return false;
        }
        return true;
    }

    // Sends a write command whose reply nobody examines.
    bool Send(const QByteArray &body)
    {
        if (m_channel.IsCancelled()) {
            m_stop = Stop{true, CancelledMessage};
            return false;
        }
        m_channel.SendCommand(body, ModeSend);
        return true;
    }

    // Every step begins by reading the version; false when it is not a number.
    bool Gate(const QByteArray &deviceVersion, bool &current)
    {
        const std::optional<bool> isCurrent = IsCurrentDevice(deviceVersion);
        if (!isCurrent) {
            m_stop = NotANumber(VersionQuery, deviceVersion);
            return false;
        }
        current = *isCurrent;
        return true;
    }

    // A value the read-back itself would send must be one the mixer knows.
    bool Check(const Result &check)
    {
        if (!check)
            m_stop = Stop{false, check.Message};
        return check.Ok;
    }

    bool Integer(const QByteArray &query, const QByteArray &text, qint32 &number)
    {
        const std::optional<qint32> value = ToInteger(text);
        if (!value) {
            m_stop = NotANumber(query, text);
            return false;
        }
        number = *value;
        return true;
    }

    const Stop &Stopped() const { return m_stop; }
    Result Failure() const { return Result::Failure(m_stop.Message); }

private:
    CommandChannel &m_channel;
    Stop m_stop;
};

// The microphone and line queries answer "enable" and "priority" alike.
struct EnablePriority
{
    QByteArray Enable;
    QByteArray Priority;
};

EnablePriority EnableAndPriority(const QByteArray &reply)
{
    return {MarkedField(reply, "q=", 2, ", pri"), MarkedField(reply, ", pri", 8, "/>")};
}

struct HoldRelease
{
    qint32 Hold;
    qint32 Release;
};

bool ReadOutput(Reader &reader, DeviceConfig &config, int n)
{
    if (n < 1 || n > OutputCount)
        return true;
    bool current = false;
    if (!reader.Gate(config.System.DeviceVersion, current))
        return false;

    const int position = n - 1;
    const QByteArray prefix = Wire::OutputPrefix(position);
    OutputSettings &out = config.Outputs[position];
    QByteArray reply;

    if (current) {
        if (!reader.Ask(prefix + ",LQ", reply))
            return false;
        out.Name = TailField(reply, 7);
    }

    if (!reader.Ask(prefix + ".MU,LQ", reply))
        return false;
    out.Level = NegativeChoiceIndex(Choices::Level(), TailField(reply, 10));

    if (!reader.Ask(prefix + ".MU,SQ", reply))
        return false;
    out.Source = ChoiceIndex(Choices::Source(), TailField(reply, 10));

    // The masks hold exactly what this read-back hears.
    out.MicEnables = 0;
    out.MicPriorities = 0;
    for (int m = 1; m <= MicCount; ++m) {
        if (!reader.Ask(prefix + ".M" + QByteArray::number(m) + ",Q", reply))
            return false;
        const EnablePriority fields = EnableAndPriority(reply);
        if (IsWord(fields.Enable, "e"))
            out.MicEnables |= 1 << (m - 1);
        if (IsWord(fields.Priority, "on"))
            out.MicPriorities |= 1 << (m - 1);
    }

    out.LineEnables = 0;
    out.PriorityInput = 0;
    for (int k = 1; k <= InputCount; ++k) {
        if (!reader.Ask(prefix + ".L" + QByteArray::number(k) + ",Q", reply))
            return false;
        const EnablePriority fields = EnableAndPriority(reply);
        if (IsWord(fields.Enable, "e"))
            out.LineEnables |= 1 << (k - 1);
        if (IsWord(fields.Priority, "on"))
            out.PriorityInput = k;
    }

    if (IsStereoCapable(position)) {
        if (!reader.Ask("SY." + prefix + ",Q", reply))
            return false;
        out.Stereo = IsWord(TailField(reply, 10), "s");
    }

    if (IsZone(position)) {
        EqSettings &eq = config.Eq[position];
        if (!reader.Ask(prefix + ".MU,EQ", reply))
            return false;
        eq.Treble = ChoiceIndex(Choices::Eq(), MarkedField(reply, "t =", 4, ", m ="));
        eq.Mid = ChoiceIndex(Choices::Eq(), MarkedField(reply, ", m =", 6, ", b ="));
        eq.Bass = ChoiceIndex(Choices::Eq(), MarkedField(reply, ", b =", 6, "/>"));

        if (!reader.Ask(prefix + ".MU,MQ", reply))
            return false;
        out.MaxLevel = NegativeChoiceIndex(Choices::MaxLevel(), MarkedField(reply, "x=", 2, ", n="));
        out.MinLevel = NegativeChoiceIndex(Choices::Level(), MarkedField(reply, ", n=", 4, "/>"));

        if (!reader.Ask(prefix + ".PM,TQ", reply))
            return false;
        out.PageTrigger = ChoiceIndex(Choices::PageTrigger(), TailField(reply, 12));
    } else {
        if (!reader.Ask(prefix + ",Q", reply))
            return false;
        const GroupMembership membership = ParseGroupMembers(MarkedField(reply, "q=", 2, "/>"));
        GroupSettings &group = config.Groups[GroupOf(position)];
        group.Members = membership.Members;
        group.Enabled = membership.Enabled;
    }
    return true;
}

bool ReadInput(Reader &reader, DeviceConfig &config, int n)
{
    if (n < 1 || n > InputCount)
        return true;
    bool current = false;
    if (!reader.Gate(config.System.DeviceVersion, current))
        return false;

    const QByteArray prefix = Wire::InputPrefix(n - 1);
    InputSettings &in = config.Inputs[n - 1];
    QByteArray reply;
    if (current) {
        if (!reader.Ask(prefix + ",LQ", reply))
            return false;
        in.Name = TailField(reply, 7);
    }
    if (!reader.Ask(prefix + ",GQ", reply))
        return false;
    in.Gain = ChoiceIndex(Choices::Gain(), TailField(reply, 7));
    return true;
}

bool ReadSystem(Reader &reader, DeviceConfig &config, const ReadOptions &options)
{
    bool current = false;
    if (!reader.Gate(config.System.DeviceVersion, current))
        return false;

    SystemSettings &sys = config.System;
    QByteArray reply;

    if (!reader.Ask("SY,IQ", reply))
        return false;
    const QByteArray mode = CharAt(reply, 8);
    if (IsWord(mode, "f"))
        sys.PowerUpMode = 0;
    else if (IsWord(mode, "d"))
        sys.PowerUpMode = 1;
    else if (IsWord(mode, "p"))
        sys.PowerUpMode = 2;

    if (!reader.Ask("RM,ZQ", reply))
        return false;
    sys.ZoneOffset = ChoiceIndex(Choices::ZoneOffset(), ZoneOffsetValue(TailField(reply, 18)));

    if (!reader.Ask("PM,ZQ", reply))
        return false;
    sys.PagingMicOffset = ChoiceIndex(Choices::PagingMicOffset(), TailField(reply, 17));

    if (!reader.Ask("PM,IQ", reply))
        return false;
    const QByteArray contacts = TailField(reply, 14);
    if (IsWord(contacts, "out"))
        sys.AccessContactsInput = false;
    else if (IsWord(contacts, "in"))
        sys.AccessContactsInput = true;

    // An early mixer cannot report its paging attenuation; it may be given
    // the configuration's own instead, after hold and release are cut out of
    // the query's reply.
    if (!reader.Ask(current ? "PM,Q" : "PM,AQ", reply))
        return false;
    const QByteArray pmAttenuation = MarkedField(reply, "att", 6, ", hold");
    const HoldRelease pm{ChoiceIndex(Choices::Time(), MarkedField(reply, ", hold", 9, ", rel")),
                         ChoiceIndex(Choices::Time(), MarkedField(reply, ", rel", 8, "/>"))};
    if (current) {
        sys.PMPriorityAttenuation = NegativeChoiceIndex(Choices::Attenuation(), pmAttenuation);
    } else if (options.SendEarlyPMAttenuation) {
        if (!reader.Check(Commands::CheckPMAttenuation(sys)) || !reader.Send(Commands::PMAttenuationBody(sys)))
            return false;
    }
    sys.PMPriorityHold = pm.Hold;
    sys.PMPriorityRelease = pm.Release;

    if (!reader.Ask("MI,Q", reply))
        return false;
    sys.MicPriorityAttenuation = NegativeChoiceIndex(Choices::Attenuation(), MarkedField(reply, "attn", 7, "dB, hold"));
    sys.MicPriorityHold = ChoiceIndex(Choices::Time(), MarkedField(reply, "dB, hold", 11, "s, rel"));
    sys.MicPriorityRelease = ChoiceIndex(Choices::Time(), MarkedField(reply, "s, rel", 9, "s/>"));

    if (!reader.Ask("LI,Q", reply))
        return false;
    sys.LinePriorityHold = ChoiceIndex(Choices::Time(), MarkedField(reply, "hold", 7, "s, rel"));
    sys.LinePriorityRelease = ChoiceIndex(Choices::Time(), MarkedField(reply, "s, rel", 9, "s/>"));

    const QByteArray emergencyQuery = "SY.EM,Q";
    if (!reader.Ask(emergencyQuery, reply))
        return false;
    const QByteArray emContacts = MarkedField(reply, "q=", 2, ", s=");
    if (IsWord(emContacts, "nc"))
        sys.MuteContactsNO = false;
    else if (IsWord(emContacts, "no"))
        sys.MuteContactsNO = true;
    const QByteArray source = MarkedField(reply, ", s=", 4, ", l=");
    qint32 number = 0;
    if (IsWord(source, "off")) {
        sys.EMSource = 0;
    } else if (source.startsWith('l') || source.startsWith('m')) {
        // Line inputs come as l1-l8, microphones as m1-m4 after the eight lines.
        if (!reader.Integer(emergencyQuery, source.mid(1), number))
            return false;
        sys.EMSource = source.startsWith('m') ? number + 8 : number;
    }
    if (!reader.Integer(emergencyQuery, MarkedField(reply, ", l=", 4, "/>"), number))
        return false;
    sys.EMLevel = number;

    if (current) {
        sys.MicGates = 0;
        for (int m = 1; m <= MicCount; ++m) {
            if (!reader.Ask("SY.M" + QByteArray::number(m) + ",NQ", reply))
                return false;
            if (IsWord(TailField(reply, 12), "on"))
                sys.MicGates |= 1 << (m - 1);
        }
    }
    return true;
}

} // namespace

QString VersionError()
{
    return QStringLiteral("Cannot receive version.") + QLatin1Char('\n') + QStringLiteral("Check connection");
}

QByteArray AskDevice(CommandChannel &channel, const QByteArray &body)
{
    const qsizetype before = channel.ReceiveBuffer().size();
    channel.SendCommand(body, ModeSend);
    if (channel.ReceiveBuffer().size() == before)
        return {};
    return channel.ReceiveBuffer().constLast();
}

Result QueryVersion(CommandChannel &channel, DeviceConfig &config)
{
    const QByteArray reply = AskDevice(channel, VersionQuery);
    if (!reply.startsWith("<sy,vq"))
        return Result::Failure(VersionError());
    config.System.DeviceVersion = Take(reply, 11, 4);
    return Result::Success();
}

std::optional<bool> IsCurrentDevice(const QByteArray &deviceVersion)
{
    const std::optional<double> version = ToVersionNumber(deviceVersion);
    if (!version)
        return std::nullopt;
    return *version > EarlyVersionLimit;
}

int ExpectedCommandCount(const QByteArray &deviceVersion, const ReadOptions &options)
{
    const std::optional<bool> current = IsCurrentDevice(deviceVersion);
    if (!current)
        return 1;
    if (*current)
        return CurrentDeviceCommands;
    return options.SendEarlyPMAttenuation ? EarlyDeviceCommands : EarlyDeviceCommands - 1;
}

Result ReadOutputSettings(CommandChannel &channel, DeviceConfig &config, int n)
{
    Reader reader(channel);
    return ReadOutput(reader, config, n) ? Result::Success() : reader.Failure();
}

Result ReadInputSettings(CommandChannel &channel, DeviceConfig &config, int n)
{
    Reader reader(channel);
    return ReadInput(reader, config, n) ? Result::Success() : reader.Failure();
}

Result ReadSystemSettings(CommandChannel &channel, DeviceConfig &config, const ReadOptions &options)
{
    Reader reader(channel);
    return ReadSystem(reader, config, options) ? Result::Success() : reader.Failure();
}

ReadAllResult ReadAll(CommandChannel &channel, DeviceConfig &target, const std::function<void(int)> &onTotalKnown,
                      const ReadOptions &options, const std::function<void(const QString &)> &onVersionWarning)
{
    ReadAllResult result;
    DeviceConfig copy = target;

    const qsizetype before = channel.ReceiveBuffer().size();
    const Result version = QueryVersion(channel, copy);
    if (channel.ReceiveBuffer().size() == before) {
        result.Cancelled = true;
        result.Status = Result::Failure(CancelledMessage + UnchangedSentence);
        return result;
    }
    if (!version) {
        result.VersionWarning = version.Message;
        if (onVersionWarning)
            onVersionWarning(version.Message);
    }
    // A version the mixer reported stays, however the rest goes.
    target.System.DeviceVersion = copy.System.DeviceVersion;
    // Found now rather than at the system settings, most of a minute later.
    if (options.SendEarlyPMAttenuation && IsCurrentDevice(copy.System.DeviceVersion) == false) {
        if (Result check = Commands::CheckPMAttenuation(copy.System); !check) {
            result.Status = Result::Failure(check.Message + UnchangedSentence);
            return result;
        }
    }
    if (onTotalKnown)
        onTotalKnown(ExpectedCommandCount(copy.System.DeviceVersion, options));

    Reader reader(channel);
    bool complete = true;
    for (int n = 1; complete && n <= OutputCount; ++n)
        complete = ReadOutput(reader, copy, n);
    for (int n = 1; complete && n <= InputCount; ++n)
        complete = ReadInput(reader, copy, n);
    complete = complete && ReadSystem(reader, copy, options);

    if (!complete) {
        result.Cancelled = reader.Stopped().Cancelled;
        result.Status = Result::Failure(reader.Stopped().Message + UnchangedSentence);
        return result;
    }
    target = copy;
    return result;
}

} // namespace ReadBack
