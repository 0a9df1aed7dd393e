#include "ReadBack.h"

#include <algorithm>
#include <deque>
#include <initializer_list>

#include "Choices.h"
#include "Clock.h"
#include "CommandChannel.h"
#include "Commands.h"
#include "MixerState.h"
#include "MixerVersion.h"
#include "ReplyGrammar.h"
#include "SilentPort.h"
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
    bool Lost = false;
    QString Message;
};

QString Quoted(const QByteArray &query)
{
    return QStringLiteral("Reading stopped at \"%1\"").arg(QString::fromLatin1(query));
}

// A value that does not convert ends the read-back; the message says what
// the mixer did to make it so.
Stop NotANumber(const QByteArray &query, const QByteArray &text, ExchangeResult result)
{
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

// Settings of a query whose values did not convert, by their names in the
// part ("Level", "Mic input 2").
using Unconverted = QStringList;

// How one query's own frame is cut up and stored. It returns the settings
// whose values did not convert; a value that ends the read-back calls
// Reader::Fail. The frame is empty when the query got none of its own.
using ParseFn = std::function<Unconverted(const QByteArray &frame, ExchangeResult result)>;

// One read step: asks the queries in turn and parses each from its own
// frame once that is in (a late one comes during a later query's read).
// Values of a query go into the configuration as they are parsed; a
// setting is read only when its query got a frame of its own without "!"
// and its value converts.
class Reader
{
public:
    explicit Reader(CommandChannel &channel)
        : m_channel(channel)
    {
    }

    // Asks only the queries that report a setting in `scope`; null asks all.
    void SetScope(const ReadScope *scope) { m_scope = scope; }
    // Counts the commands the steps would send, and sends nothing.
    void SetCounting() { m_counting = true; }
    int Counted() const { return m_counted; }
    bool Wants(const ConfigPart &part, const QString &setting) const
    {
        return !m_scope || m_scope->Wants(SettingRef{part, Commands::SettingIndex(part, setting)});
    }

    ~Reader() { Finish(); }

    // False, with the stop recorded, when nothing could go out (a cancel,
    // a lost line) or a value parsed so far ended the read-back.
    bool Ask(const QByteArray &body, const ConfigPart &part, const QStringList &settings, ParseFn parse)
    {
        if (!Stopped().Message.isEmpty())
            return false;
        QList<SettingRef> refs;
        for (const QString &setting : settings) {
            const SettingRef ref{part, Commands::SettingIndex(part, setting)};
            if (!m_scope || m_scope->Wants(ref))
                refs << ref;
        }
        // A query none of whose settings is wanted stays unasked.
        if (refs.isEmpty())
            return true;
        if (m_counting) {
            ++m_counted;
            return true;
        }
        const qint64 number = m_channel.ExchangeCount();
        m_channel.SendCommand(body, ModeSend);
        if (m_channel.ExchangeCount() == number) {
            m_stop = m_channel.IsLost() ? LostStop(body) : Stop{true, false, CancelledMessage};
            return false;
        }
        for (const SettingRef &ref : std::as_const(refs)) {
            if (!m_read.contains(ref))
                m_read << ref;
        }
        m_pending.push_back({number, body, part, refs, std::move(parse)});
        return Flush(false);
    }

    // Waits for what is still owed and parses it: call before a decision
    // that needs the values so far, and at the end.
    bool Settle()
    {
        if (!m_pending.empty())
            m_channel.Settle();
        return Flush(true);
    }

    // Sends a write command whose reply nobody examines.
    bool Send(const QByteArray &body)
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

    // Every step begins by reading the version; false when it is not a number.
    bool Gate(const QByteArray &deviceVersion, bool &current)
    {
        const std::optional<bool> isCurrent = IsCurrentDevice(deviceVersion);
        if (!isCurrent) {
            m_stop = NotANumber(VersionQuery, deviceVersion, m_versionResult);
            return false;
        }
        current = *isCurrent;
        return true;
    }
    void SetVersionResult(ExchangeResult result) { m_versionResult = result; }

    // A value the read-back itself would send must be one the mixer knows.
    bool Check(const Result &check)
    {
        if (!check)
            m_stop = Stop{false, false, check.Message};
        return check.Ok;
    }

    // For a parse: a number the read-back cannot go on without.
    bool Integer(const QByteArray &query, const QByteArray &text, ExchangeResult result, qint32 &number)
    {
        const std::optional<qint32> value = result == ExchangeResult::Answered ? ToInteger(text) : std::nullopt;
        if (!value) {
            m_stop = NotANumber(query, text, result);
            return false;
        }
        number = *value;
        return true;
    }

    const Stop &Stopped() const { return m_stop; }
    Result Failure() const { return Result::Failure(m_stop.Message); }
    const QList<SettingRef> &NotRead() const { return m_notRead; }
    // The wanted settings whose query went out, read or not.
    const QList<SettingRef> &Asked() const { return m_read; }

private:
    struct Pending
    {
        qint64 Exchange;
        QByteArray Query;
        ConfigPart Part;
        QList<SettingRef> Settings;
        ParseFn Parse;
    };

    Stop LostStop(const QByteArray &query) const
    {
        const QString line = m_channel.LostLine();
        return {false, true,
                Quoted(query) + (line.isEmpty() ? QStringLiteral(": the line to the QVR-1 was lost.")
                                                : QStringLiteral(": the line to the QVR-1 was lost on %1.").arg(line))};
    }

    // Parses, in the order they were asked, the queries whose exchanges
    // have ended; `all` parses the rest too, as without a frame.
    bool Flush(bool all)
    {
        while (!m_pending.empty() && m_stop.Message.isEmpty()) {
            const Pending &pending = m_pending.front();
            const ExchangeRecord &exchange = m_channel.ExchangeAt(pending.Exchange);
            if (exchange.Owed && !all)
                break;
            const bool own = !exchange.Owed
                             && (exchange.Result == ExchangeResult::Answered || exchange.Result == ExchangeResult::Refused);
            const ExchangeResult result = exchange.Owed ? ExchangeResult::NoAnswer : exchange.Result;
            const Unconverted unconverted = pending.Parse(own ? exchange.Frame : QByteArray(), result);
            for (const SettingRef &setting : pending.Settings) {
                const QString name = SettingName(setting);
                const bool converted = !name.isEmpty() && !unconverted.contains(name);
                if ((result != ExchangeResult::Answered || !converted) && !m_notRead.contains(setting))
                    m_notRead << setting;
            }
            m_pending.pop_front();
        }
        return m_stop.Message.isEmpty();
    }

    void Finish()
    {
        // Whatever is still waiting is parsed as without an answer.
        m_pending.clear();
    }

    static QString SettingName(const SettingRef &setting)
    {
        return Commands::SettingName(setting.Part, setting.Setting);
    }

    CommandChannel &m_channel;
    Stop m_stop;
    ExchangeResult m_versionResult = ExchangeResult::Answered;
    std::deque<Pending> m_pending;
    QList<SettingRef> m_notRead;
    QList<SettingRef> m_read;
    const ReadScope *m_scope = nullptr;
    bool m_counting = false;
    int m_counted = 0;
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

bool IsOneOf(const QByteArray &value, std::initializer_list<const char *> words)
{
    for (const char *word : words) {
        if (IsWord(value, word))
            return true;
    }
    return false;
}

// A group's members as the mixer reports them: "empty", or zone digits
// followed by "e" or "d".
bool IsMembersValue(const QByteArray &value)
{
    if (value == "empty")
        return true;
    if (value.isEmpty() || (value.back() != 'e' && value.back() != 'd'))
        return false;
    for (qsizetype n = 0; n + 1 < value.size(); ++n) {
        if (value.at(n) < '1' || value.at(n) > '8')
            return false;
    }
    return true;
}

// Adds `setting` to `unconverted` when `converts` is false.
void Note(Unconverted &unconverted, bool converts, const QString &setting)
{
    if (!converts)
        unconverted << setting;
}

QString Numbered(const char *setting, int number)
{
    return QLatin1String(setting) + QLatin1Char(' ') + QString::number(number);
}

bool ReadOutput(Reader &reader, DeviceConfig &config, int n)
{
    if (n < 1 || n > OutputCount)
        return true;
    bool current = false;
    if (!reader.Gate(config.System.DeviceVersion, current))
        return false;

    const int position = n - 1;
    const ConfigPart part = ConfigPart::Output(position);
    const QByteArray prefix = Wire::OutputPrefix(position);
    OutputSettings &out = config.Outputs[position];

    if (current) {
        if (!reader.Ask(prefix + ",LQ", part, {QStringLiteral("Name")}, [&out](const QByteArray &reply, ExchangeResult) {
                out.Name = TailField(reply, 7);
                return Unconverted();
            }))
            return false;
    }

    if (!reader.Ask(prefix + ".MU,LQ", part, {QStringLiteral("Level")}, [&out](const QByteArray &reply, ExchangeResult) {
            out.Level = NegativeChoiceIndex(Choices::Level(), TailField(reply, 10));
            Unconverted u;
            Note(u, out.Level >= 0, QStringLiteral("Level"));
            return u;
        }))
        return false;

    if (!reader.Ask(prefix + ".MU,SQ", part, {QStringLiteral("Source")}, [&out](const QByteArray &reply, ExchangeResult) {
            out.Source = ChoiceIndex(Choices::Source(), TailField(reply, 10));
            Unconverted u;
            Note(u, out.Source >= 0, QStringLiteral("Source"));
            return u;
        }))
        return false;

    // The masks hold exactly what this read-back hears.
    out.MicEnables = 0;
    out.MicPriorities = 0;
    for (int m = 1; m <= MicCount; ++m) {
        const QString enable = Numbered("Mic input", m);
        const QString priority = Numbered("Mic priority", m);
        if (!reader.Ask(prefix + ".M" + QByteArray::number(m) + ",Q", part, {enable, priority},
                        [&out, m, enable, priority](const QByteArray &reply, ExchangeResult) {
                            const EnablePriority fields = EnableAndPriority(reply);
                            if (IsWord(fields.Enable, "e"))
                                out.MicEnables |= 1 << (m - 1);
                            if (IsWord(fields.Priority, "on"))
                                out.MicPriorities |= 1 << (m - 1);
                            Unconverted u;
                            Note(u, IsOneOf(fields.Enable, {"e", "d"}), enable);
                            Note(u, IsOneOf(fields.Priority, {"on", "off"}), priority);
                            return u;
                        }))
            return false;
    }

    // The priority input is the one line that reports "on": every line's
    // query must have been read for it to be known.
    out.LineEnables = 0;
    out.PriorityInput = 0;
    const QString priorityInput = QStringLiteral("Priority input");
    for (int k = 1; k <= InputCount; ++k) {
        const QString enable = Numbered("Line input", k);
        if (!reader.Ask(prefix + ".L" + QByteArray::number(k) + ",Q", part, {enable, priorityInput},
                        [&out, k, enable, priorityInput](const QByteArray &reply, ExchangeResult) {
                            const EnablePriority fields = EnableAndPriority(reply);
                            if (IsWord(fields.Enable, "e"))
                                out.LineEnables |= 1 << (k - 1);
                            if (IsWord(fields.Priority, "on"))
                                out.PriorityInput = k;
                            Unconverted u;
                            Note(u, IsOneOf(fields.Enable, {"e", "d"}), enable);
                            Note(u, IsOneOf(fields.Priority, {"on", "off"}), priorityInput);
                            return u;
                        }))
            return false;
    }

    if (IsStereoCapable(position)) {
        if (!reader.Ask("SY." + prefix + ",Q", part, {QStringLiteral("Output type")},
                        [&out](const QByteArray &reply, ExchangeResult) {
                            const QByteArray type = TailField(reply, 10);
                            out.Stereo = IsWord(type, "s");
                            Unconverted u;
                            Note(u, IsOneOf(type, {"s", "m"}), QStringLiteral("Output type"));
                            return u;
                        }))
            return false;
    }

    if (IsZone(position)) {
        EqSettings &eq = config.Eq[position];
        if (!reader.Ask(prefix + ".MU,EQ", part, {QStringLiteral("Treble"), QStringLiteral("Mid"), QStringLiteral("Bass")},
                        [&eq](const QByteArray &reply, ExchangeResult) {
                            eq.Treble = ChoiceIndex(Choices::Eq(), MarkedField(reply, "t =", 4, ", m ="));
                            eq.Mid = ChoiceIndex(Choices::Eq(), MarkedField(reply, ", m =", 6, ", b ="));
                            eq.Bass = ChoiceIndex(Choices::Eq(), MarkedField(reply, ", b =", 6, "/>"));
                            Unconverted u;
                            Note(u, eq.Treble >= 0, QStringLiteral("Treble"));
                            Note(u, eq.Mid >= 0, QStringLiteral("Mid"));
                            Note(u, eq.Bass >= 0, QStringLiteral("Bass"));
                            return u;
                        }))
            return false;

        if (!reader.Ask(prefix + ".MU,MQ", part, {QStringLiteral("Max level"), QStringLiteral("Min level")},
                        [&out](const QByteArray &reply, ExchangeResult) {
                            out.MaxLevel = NegativeChoiceIndex(Choices::MaxLevel(), MarkedField(reply, "x=", 2, ", n="));
                            out.MinLevel = NegativeChoiceIndex(Choices::Level(), MarkedField(reply, ", n=", 4, "/>"));
                            Unconverted u;
                            Note(u, out.MaxLevel >= 0, QStringLiteral("Max level"));
                            Note(u, out.MinLevel >= 0, QStringLiteral("Min level"));
                            return u;
                        }))
            return false;

        if (!reader.Ask(prefix + ".PM,TQ", part, {QStringLiteral("Page trigger")},
                        [&out](const QByteArray &reply, ExchangeResult) {
                            out.PageTrigger = ChoiceIndex(Choices::PageTrigger(), TailField(reply, 12));
                            Unconverted u;
                            Note(u, out.PageTrigger >= 0, QStringLiteral("Page trigger"));
                            return u;
                        }))
            return false;
    } else {
        GroupSettings &group = config.Groups[GroupOf(position)];
        if (!reader.Ask(prefix + ",Q", part, {QStringLiteral("Members"), QStringLiteral("Enabled")},
                        [&group](const QByteArray &reply, ExchangeResult) {
                            const QByteArray value = MarkedField(reply, "q=", 2, "/>");
                            const GroupMembership membership = ParseGroupMembers(value);
                            group.Members = membership.Members;
                            group.Enabled = membership.Enabled;
                            if (IsMembersValue(value))
                                return Unconverted();
                            return Unconverted{QStringLiteral("Members"), QStringLiteral("Enabled")};
                        }))
            return false;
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

    const ConfigPart part = ConfigPart::Input(n - 1);
    const QByteArray prefix = Wire::InputPrefix(n - 1);
    InputSettings &in = config.Inputs[n - 1];
    if (current) {
        if (!reader.Ask(prefix + ",LQ", part, {QStringLiteral("Name")}, [&in](const QByteArray &reply, ExchangeResult) {
                in.Name = TailField(reply, 7);
                return Unconverted();
            }))
            return false;
    }
    return reader.Ask(prefix + ",GQ", part, {QStringLiteral("Gain")}, [&in](const QByteArray &reply, ExchangeResult) {
        in.Gain = ChoiceIndex(Choices::Gain(), TailField(reply, 7));
        Unconverted u;
        Note(u, in.Gain >= 0, QStringLiteral("Gain"));
        return u;
    });
}

bool ReadSystem(Reader &reader, DeviceConfig &config, const ReadOptions &options)
{
    bool current = false;
    if (!reader.Gate(config.System.DeviceVersion, current))
        return false;

    const ConfigPart part = ConfigPart::System();
    SystemSettings &sys = config.System;

    if (!reader.Ask("SY,IQ", part, {QStringLiteral("Power up mode")}, [&sys](const QByteArray &reply, ExchangeResult) {
            const QByteArray mode = CharAt(reply, 8);
            if (IsWord(mode, "f"))
                sys.PowerUpMode = 0;
            else if (IsWord(mode, "d"))
                sys.PowerUpMode = 1;
            else if (IsWord(mode, "p"))
                sys.PowerUpMode = 2;
            Unconverted u;
            Note(u, IsOneOf(mode, {"f", "d", "p"}), QStringLiteral("Power up mode"));
            return u;
        }))
        return false;

    if (!reader.Ask("RM,ZQ", part, {QStringLiteral("HLX zone offset")}, [&sys](const QByteArray &reply, ExchangeResult) {
            sys.ZoneOffset = ChoiceIndex(Choices::ZoneOffset(), ZoneOffsetValue(TailField(reply, 18)));
            Unconverted u;
            Note(u, sys.ZoneOffset >= 0, QStringLiteral("HLX zone offset"));
            return u;
        }))
        return false;

    if (!reader.Ask("PM,ZQ", part, {QStringLiteral("TXVA offset")}, [&sys](const QByteArray &reply, ExchangeResult) {
            sys.PagingMicOffset = ChoiceIndex(Choices::PagingMicOffset(), TailField(reply, 17));
            Unconverted u;
            Note(u, sys.PagingMicOffset >= 0, QStringLiteral("TXVA offset"));
            return u;
        }))
        return false;

    if (!reader.Ask("PM,IQ", part, {QStringLiteral("Access contacts")}, [&sys](const QByteArray &reply, ExchangeResult) {
            const QByteArray contacts = TailField(reply, 14);
            if (IsWord(contacts, "out"))
                sys.AccessContactsInput = false;
            else if (IsWord(contacts, "in"))
                sys.AccessContactsInput = true;
            Unconverted u;
            Note(u, IsOneOf(contacts, {"in", "out"}), QStringLiteral("Access contacts"));
            return u;
        }))
        return false;

    // An early mixer cannot report its paging attenuation; it may be given
    // the configuration's own instead, after hold and release are cut out of
    // the query's reply.
    QStringList pmSettings{QStringLiteral("Paging mic hold"), QStringLiteral("Paging mic release")};
    if (current)
        pmSettings.prepend(QStringLiteral("Paging mic attenuation"));
    if (!reader.Ask(current ? "PM,Q" : "PM,AQ", part, pmSettings, [&sys, current](const QByteArray &reply, ExchangeResult) {
            Unconverted u;
            if (current) {
                sys.PMPriorityAttenuation = NegativeChoiceIndex(Choices::Attenuation(), MarkedField(reply, "att", 6, ", hold"));
                Note(u, sys.PMPriorityAttenuation >= 0, QStringLiteral("Paging mic attenuation"));
            }
            sys.PMPriorityHold = ChoiceIndex(Choices::Time(), MarkedField(reply, ", hold", 9, ", rel"));
            sys.PMPriorityRelease = ChoiceIndex(Choices::Time(), MarkedField(reply, ", rel", 8, "/>"));
            Note(u, sys.PMPriorityHold >= 0, QStringLiteral("Paging mic hold"));
            Note(u, sys.PMPriorityRelease >= 0, QStringLiteral("Paging mic release"));
            return u;
        }))
        return false;
    if (!current && options.SendEarlyPMAttenuation && reader.Wants(part, QStringLiteral("Paging mic attenuation"))) {
        if (!reader.Check(Commands::CheckPMAttenuation(sys)) || !reader.Send(Commands::PMAttenuationBody(sys)))
            return false;
    }

    if (!reader.Ask("MI,Q", part,
                    {QStringLiteral("Mic priority attenuation"), QStringLiteral("Mic priority hold"),
                     QStringLiteral("Mic priority release")},
                    [&sys](const QByteArray &reply, ExchangeResult) {
                        sys.MicPriorityAttenuation =
                            NegativeChoiceIndex(Choices::Attenuation(), MarkedField(reply, "attn", 7, "dB, hold"));
                        sys.MicPriorityHold = ChoiceIndex(Choices::Time(), MarkedField(reply, "dB, hold", 11, "s, rel"));
                        sys.MicPriorityRelease = ChoiceIndex(Choices::Time(), MarkedField(reply, "s, rel", 9, "s/>"));
                        Unconverted u;
                        Note(u, sys.MicPriorityAttenuation >= 0, QStringLiteral("Mic priority attenuation"));
                        Note(u, sys.MicPriorityHold >= 0, QStringLiteral("Mic priority hold"));
                        Note(u, sys.MicPriorityRelease >= 0, QStringLiteral("Mic priority release"));
                        return u;
                    }))
        return false;

    if (!reader.Ask("LI,Q", part, {QStringLiteral("Line priority hold"), QStringLiteral("Line priority release")},
                    [&sys](const QByteArray &reply, ExchangeResult) {
                        sys.LinePriorityHold = ChoiceIndex(Choices::Time(), MarkedField(reply, "hold", 7, "s, rel"));
                        sys.LinePriorityRelease = ChoiceIndex(Choices::Time(), MarkedField(reply, "s, rel", 9, "s/>"));
                        Unconverted u;
                        Note(u, sys.LinePriorityHold >= 0, QStringLiteral("Line priority hold"));
                        Note(u, sys.LinePriorityRelease >= 0, QStringLiteral("Line priority release"));
                        return u;
                    }))
        return false;

    // A value here that is not a number ends the read-back, so the rest is
    // asked only once this answer is in.
    const QByteArray emergencyQuery = "SY.EM,Q";
    if (!reader.Ask(emergencyQuery, part,
                    {QStringLiteral("Mute contacts"), QStringLiteral("Emergency source"), QStringLiteral("Mute level")},
                    [&reader, &sys, emergencyQuery](const QByteArray &reply, ExchangeResult result) {
                        Unconverted u;
                        const QByteArray emContacts = MarkedField(reply, "q=", 2, ", s=");
                        if (IsWord(emContacts, "nc"))
                            sys.MuteContactsNO = false;
                        else if (IsWord(emContacts, "no"))
                            sys.MuteContactsNO = true;
                        Note(u, IsOneOf(emContacts, {"nc", "no"}), QStringLiteral("Mute contacts"));
                        const QByteArray source = MarkedField(reply, ", s=", 4, ", l=");
                        qint32 number = 0;
                        if (IsWord(source, "off")) {
                            sys.EMSource = 0;
                        } else if (source.startsWith('l') || source.startsWith('m')) {
                            // Line inputs come as l1-l8, microphones as m1-m4 after the eight lines.
                            if (!reader.Integer(emergencyQuery, source.mid(1), result, number))
                                return u;
                            sys.EMSource = source.startsWith('m') ? number + 8 : number;
                            Note(u, Choices::InRange(Choices::EmSource(), sys.EMSource), QStringLiteral("Emergency source"));
                        } else {
                            u << QStringLiteral("Emergency source");
                        }
                        if (!reader.Integer(emergencyQuery, MarkedField(reply, ", l=", 4, "/>"), result, number))
                            return u;
                        sys.EMLevel = number;
                        Note(u, Choices::InRange(Choices::EmLevel(), number), QStringLiteral("Mute level"));
                        return u;
                    }))
        return false;
    if (!reader.Settle())
        return false;

    if (current) {
        sys.MicGates = 0;
        for (int m = 1; m <= MicCount; ++m) {
            const QString gate = Numbered("Mic gate", m);
            if (!reader.Ask("SY.M" + QByteArray::number(m) + ",NQ", part, {gate},
                            [&sys, m, gate](const QByteArray &reply, ExchangeResult) {
                                const QByteArray value = TailField(reply, 12);
                                if (IsWord(value, "on"))
                                    sys.MicGates |= 1 << (m - 1);
                                Unconverted u;
                                Note(u, IsOneOf(value, {"on", "off"}), gate);
                                return u;
                            }))
                return false;
        }
    }
    return true;
}

// One part's queries; a whole read-back is every part in Send All's order.
bool ReadPart(Reader &reader, DeviceConfig &config, const ConfigPart &part, const ReadOptions &options)
{
    switch (part.Kind) {
    case ConfigPart::Kind::Output:
        return ReadOutput(reader, config, part.Position + 1);
    case ConfigPart::Kind::Input:
        return ReadInput(reader, config, part.Position + 1);
    case ConfigPart::Kind::System:
        return ReadSystem(reader, config, options);
    }
    return true;
}

// The parts `scope` reaches into, in Send All's order; every part for none.
QList<ConfigPart> PartsOf(const ReadScope *scope)
{
    QList<ConfigPart> parts;
    for (const ConfigPart &part : MixerState::Parts()) {
        if (!scope || scope->Touches(part))
            parts << part;
    }
    return parts;
}

} // namespace

bool ReadScope::Wants(const SettingRef &setting) const
{
    return Parts.contains(setting.Part) || Settings.contains(setting);
}

bool ReadScope::Touches(const ConfigPart &part) const
{
    return Parts.contains(part)
           || std::any_of(Settings.begin(), Settings.end(),
                          [&part](const SettingRef &setting) { return setting.Part == part; });
}

bool ReadScope::IsEmpty() const
{
    return Parts.isEmpty() && Settings.isEmpty();
}

QString VersionError()
{
    return QStringLiteral("Cannot receive version.") + QLatin1Char('\n') + QStringLiteral("Check connection");
}

QByteArray AskDevice(CommandChannel &channel, const QByteArray &body)
{
    const qint64 number = channel.ExchangeCount();
    channel.SendCommand(body, ModeSend);
    if (channel.ExchangeCount() == number)
        return {};
    channel.Settle();
    const ExchangeRecord &exchange = channel.ExchangeAt(number);
    const bool own = exchange.Result == ExchangeResult::Answered || exchange.Result == ExchangeResult::Refused;
    return own ? exchange.Frame : QByteArray();
}

namespace {

// The version query, with the result of its exchange.
ExchangeResult AskVersion(CommandChannel &channel, DeviceConfig &config, Result &asked)
{
    const qint64 number = channel.ExchangeCount();
    const QByteArray reply = AskDevice(channel, VersionQuery);
    const ExchangeResult result =
        channel.ExchangeCount() == number ? ExchangeResult::NotWritten : channel.ExchangeAt(number).Result;
    // Only the mixer's own answer, whole and not refused, names its version.
    if (result != ExchangeResult::Answered || !reply.startsWith("<sy,vq")) {
        asked = Result::Failure(VersionError());
        return result;
    }
    config.System.DeviceVersion = Take(reply, 11, 4);
    asked = Result::Success();
    return result;
}

} // namespace

Result QueryVersion(CommandChannel &channel, DeviceConfig &config)
{
    Result asked;
    AskVersion(channel, config, asked);
    return asked;
}

std::optional<bool> IsCurrentDevice(const QByteArray &deviceVersion)
{
    const std::optional<double> version = ToVersionNumber(deviceVersion);
    if (!version)
        return std::nullopt;
    return *version > EarlyVersionLimit;
}

int ExpectedCommandCount(const QByteArray &deviceVersion, const ReadScope &scope, const ReadOptions &options)
{
    if (!IsCurrentDevice(deviceVersion))
        return 1;
    // The same steps as the read, counting instead of asking.
    VirtualClock clock;
    SilentPort port(clock);
    CommandChannel channel(port, clock);
    Reader reader(channel);
    reader.SetScope(&scope);
    reader.SetCounting();
    DeviceConfig config;
    config.System.DeviceVersion = deviceVersion;
    for (const ConfigPart &part : PartsOf(&scope))
        ReadPart(reader, config, part, options);
    return 1 + reader.Counted();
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
    return ReadOutput(reader, config, n) && reader.Settle() ? Result::Success() : reader.Failure();
}

Result ReadInputSettings(CommandChannel &channel, DeviceConfig &config, int n)
{
    Reader reader(channel);
    return ReadInput(reader, config, n) && reader.Settle() ? Result::Success() : reader.Failure();
}

Result ReadSystemSettings(CommandChannel &channel, DeviceConfig &config, const ReadOptions &options)
{
    Reader reader(channel);
    return ReadSystem(reader, config, options) && reader.Settle() ? Result::Success() : reader.Failure();
}

namespace {

// The read-back of the parts and settings in `scope` (every one for none):
// the version, then each part's queries that report something wanted.
ReadAllResult Read(CommandChannel &channel, DeviceConfig &target, const ReadScope *scope,
                   const std::function<void(int)> &onTotalKnown, const ReadOptions &options,
                   const std::function<void(const QString &)> &onVersionWarning)
{
    ReadAllResult result;
    DeviceConfig copy = target;
    result.Report.Title = QStringLiteral("Read");
    channel.ResetLoss();

    const qint64 start = channel.ExchangeCount();
    const auto report = [&channel, &result, start] {
        UnitReport queries;
        queries.Label = QStringLiteral("the queries");
        CountExchanges(channel, start, channel.ExchangeCount(), queries);
        queries.Commands = queries.Sent;
        result.Report.Units = {queries};
        result.Report.Unwritten = queries.NotWritten;
        if (channel.IsLost() && channel.LostAt() >= start) {
            result.Lost = true;
            result.Report.Lost = true;
            result.Report.LostAt = int(channel.LostAt() - start) + 1;
            result.Report.LostCommand = channel.ExchangeAt(channel.LostAt()).Command;
            result.Report.LostLine = channel.LostLine();
        }
    };

    Result version;
    const ExchangeResult versionResult = AskVersion(channel, copy, version);
    if (channel.ExchangeCount() == start) {
        report();
        result.Cancelled = !result.Lost;
        result.Status = Result::Failure(
            (result.Lost ? QStringLiteral("%1: the line to the QVR-1 was lost.").arg(Quoted(VersionQuery))
                         : CancelledMessage)
            + UnchangedSentence);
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
    const ConfigPart system = ConfigPart::System();
    const bool sendsAttenuation =
        !scope || scope->Wants(SettingRef{system, Commands::SettingIndex(system, QStringLiteral("Paging mic attenuation"))});
    if (options.SendEarlyPMAttenuation && sendsAttenuation && IsEarlyDevice(copy.System.DeviceVersion)) {
        if (Result check = Commands::CheckPMAttenuation(copy.System); !check) {
            report();
            result.Status = Result::Failure(check.Message + UnchangedSentence);
            return result;
        }
    }
    if (onTotalKnown) {
        onTotalKnown(scope ? ExpectedCommandCount(copy.System.DeviceVersion, *scope, options)
                           : ExpectedCommandCount(copy.System.DeviceVersion, options));
    }

    Reader reader(channel);
    reader.SetVersionResult(versionResult);
    reader.SetScope(scope);
    bool complete = true;
    for (const ConfigPart &part : PartsOf(scope)) {
        complete = ReadPart(reader, copy, part, options);
        if (!complete)
            break;
    }
    complete = complete && reader.Settle();
    report();

    if (!complete) {
        result.Cancelled = reader.Stopped().Cancelled;
        result.Lost = result.Lost || reader.Stopped().Lost;
        result.Status = Result::Failure(reader.Stopped().Message + UnchangedSentence);
        return result;
    }
    result.NotRead = reader.NotRead();
    result.Read = reader.Asked();
    if (!scope) {
        target = copy;
        return result;
    }
    // The copy holds what the queries' parse left in the settings nobody
    // asked for: only those read go over.
    for (const SettingRef &setting : std::as_const(result.Read))
        Commands::CopyUnit(copy, target, setting.Part, setting.Setting);
    return result;
}

} // namespace

ReadAllResult ReadAll(CommandChannel &channel, DeviceConfig &target, const std::function<void(int)> &onTotalKnown,
                      const ReadOptions &options, const std::function<void(const QString &)> &onVersionWarning)
{
    return Read(channel, target, nullptr, onTotalKnown, options, onVersionWarning);
}

ReadAllResult ReadPartial(CommandChannel &channel, DeviceConfig &target, const ReadScope &scope,
                          const std::function<void(int)> &onTotalKnown, const ReadOptions &options,
                          const std::function<void(const QString &)> &onVersionWarning)
{
    return Read(channel, target, &scope, onTotalKnown, options, onVersionWarning);
}


} // namespace ReadBack
