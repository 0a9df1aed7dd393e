#include "ReadBack.h"

#include <algorithm>
#include <deque>

#include "Clock.h"
#include "CommandChannel.h"
#include "Commands.h"
#include "MixerState.h"
#include "ReadBackQueries.h"
#include "ReplyGrammar.h"
#include "SettingTable.h"
#include "SilentPort.h"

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

// The settings of a query whose values did not convert: indexes into
// Commands::PartUnits() of its part.
using Unconverted = QList<int>;

// How one query's own frame is cut up and stored. It returns the settings
// whose values did not convert; a value that ends the read-back calls
// Reader::NotANumberIn. The frame is empty when the query got none of its own.
using ParseFn = std::function<Unconverted(const QByteArray &frame, ExchangeResult result)>;

// The unit of `part` that reports `field`; for a bit set sent bit by bit,
// the one of bit `number` - 1.
int UnitOf(const ConfigPart &part, SettingField field, int number = 1)
{
    const Setting *setting = SettingTable::Find(part, field);
    if (!setting)
        return -1;
    const int unit = SettingTable::UnitCount(*setting) > 1 ? number - 1 : 0;
    return Commands::SettingIndex(part, SettingTable::UnitText(*setting, unit));
}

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
    bool Wants(const SettingRef &setting) const { return !m_scope || m_scope->Wants(setting); }

    ~Reader() { Finish(); }

    // False, with the stop recorded, when nothing could go out (a cancel,
    // a lost line) or a value parsed so far ended the read-back.
    bool Ask(const QByteArray &body, const QList<SettingRef> &settings, ParseFn parse)
    {
        if (!Stopped().Message.isEmpty())
            return false;
        QList<SettingRef> refs;
        for (const SettingRef &ref : settings) {
            if (Wants(ref))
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
        m_pending.push_back({number, refs, std::move(parse)});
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

    // For a parse: a value that does not read as the number the read-back
    // cannot go on without ends it.
    void NotANumberIn(const QByteArray &query, const QByteArray &text, ExchangeResult result)
    {
        m_stop = NotANumber(query, text, result);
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
                const bool converted = setting.Setting >= 0 && !unconverted.contains(setting.Setting);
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

// One part's queries, as the table has them, each parsed from its own frame.
bool ReadPart(Reader &reader, DeviceConfig &config, const ConfigPart &part, const ReadOptions &options)
{
    bool current = false;
    if (!reader.Gate(config.System.DeviceVersion, current))
        return false;
    for (const ReadBackQueries::Query &query : ReadBackQueries::Of(part)) {
        if (!ReadBackQueries::Applies(query, part, current))
            continue;
        if (query.Repeat > 1)
            ReadBackQueries::Clear(query, config, part);
        for (int n = 1; n <= query.Repeat; ++n) {
            const QByteArray body = ReadBackQueries::Body(query, part, n);
            QList<SettingRef> settings;
            for (const ReadBackQueries::Value &value : query.Values) {
                const SettingRef setting{part, UnitOf(part, value.Field, n)};
                if (!settings.contains(setting))
                    settings << setting;
            }
            const auto parse = [&reader, &config, &query, part, n, body](const QByteArray &frame,
                                                                         ExchangeResult result) {
                Unconverted unconverted;
                for (const ReadBackQueries::Value &value : query.Values) {
                    const ReadBackQueries::Parsed parsed = ReadBackQueries::Parse(
                        value, frame, result == ExchangeResult::Answered, config, part, n);
                    if (parsed.NotANumber) {
                        reader.NotANumberIn(body, *parsed.NotANumber, result);
                        break;
                    }
                    if (!parsed.Converts)
                        unconverted << UnitOf(part, value.Field, n);
                }
                return unconverted;
            };
            if (!reader.Ask(body, settings, parse))
                return false;
        }
        const SettingRef attenuation{part, UnitOf(part, SettingField::PMPriorityAttenuation)};
        if (query.EarlyAttenuationWrite && options.SendEarlyPMAttenuation && reader.Wants(attenuation)) {
            if (!reader.Check(Commands::CheckPMAttenuation(config.System))
                || !reader.Send(Commands::PMAttenuationBody(config.System)))
                return false;
        }
        if (query.SettleAfter && !reader.Settle())
            return false;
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
    if (n < 1 || n > OutputCount)
        return Result::Success();
    Reader reader(channel);
    return ReadPart(reader, config, ConfigPart::Output(n - 1), {}) && reader.Settle() ? Result::Success()
                                                                                     : reader.Failure();
}

Result ReadInputSettings(CommandChannel &channel, DeviceConfig &config, int n)
{
    if (n < 1 || n > InputCount)
        return Result::Success();
    Reader reader(channel);
    return ReadPart(reader, config, ConfigPart::Input(n - 1), {}) && reader.Settle() ? Result::Success()
                                                                                    : reader.Failure();
}

Result ReadSystemSettings(CommandChannel &channel, DeviceConfig &config, const ReadOptions &options)
{
    Reader reader(channel);
    return ReadPart(reader, config, ConfigPart::System(), options) && reader.Settle() ? Result::Success()
                                                                                     : reader.Failure();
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
        !scope || scope->Wants(SettingRef{system, UnitOf(system, SettingField::PMPriorityAttenuation)});
    if (options.SendEarlyPMAttenuation && sendsAttenuation && IsCurrentDevice(copy.System.DeviceVersion) == false) {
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
