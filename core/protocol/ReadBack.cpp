/*
 * Reads the mixer's settings back by sending the queries of a table and parsing each reply into a
 * DeviceConfig. The version comes first, because it decides which queries apply; ReadPart then
 * walks one part's queries through a Reader, which keeps the reason when a step returns false.
 * Read works on a copy and hands it over only once everything has completed, while the single-part
 * functions write straight into the caller's configuration. ExpectedCommandCount runs the same
 * ReadPart over a silent port to count the commands of a partial read.
 */
#include "ReadBack.h"

#include <algorithm>

#include "Clock.h"
#include "CommandChannel.h"
#include "Commands.h"
#include "MixerState.h"
#include "MixerVersion.h"
#include "ReadBackQueries.h"
#include "ReadBackReader.h"
#include "ReplyGrammar.h"
#include "SettingTable.h"
#include "SilentPort.h"

using namespace ReplyGrammar;

namespace ReadBack {

namespace {

const QString UnchangedSentence = QStringLiteral(" The configuration is unchanged.");

// The unit of `part` that reports `field`; for a bit set sent bit by bit,
// the one of bit `number` - 1.
int UnitOf(const ConfigPart &part, SettingField field, int number = 1)
{
    // Gives -1 when the part has no such field or the number lies beyond the units. With units 4,
    // 5 and 6, number 3 picks index 2, unit 6; with the single unit 4, every number picks unit 4.
    const SettingTable::Setting *setting = SettingTable::Find(part, field);
    if (!setting)
        return -1;
    const QList<int> units = Commands::SettingUnits(*setting);
    return units.value(units.size() > 1 ? number - 1 : 0, -1);
}

// A query that asks a name alone, from a tail field.
bool IsNameQuery(const ReadBackQueries::Query &query)
{
    return query.Values.size() == 1 && query.Values.constFirst().Conversion == ReadBackQueries::Convert::Text
           && query.Values.constFirst().Where.Kind == ReadBackQueries::Cut::Kind::Tail;
}

// One part's queries, as the table has them, each parsed from its own frame.
bool ReadPart(Reader &reader, DeviceConfig &config, const ConfigPart &part, const ReadOptions &options)
{
    // Gate sets this from the version held in config, and Applies uses it to pick the queries. The
    // version must therefore be in config before a part is read.
    bool current = false;
    if (!reader.Gate(config.System.DeviceVersion, current))
        return false;
    for (const ReadBackQueries::Query &query : ReadBackQueries::Of(part)) {
        if (!ReadBackQueries::Applies(query, part, current))
            continue;
        // Done once ahead of the repeats: inside the loop it would undo what earlier repeats had
        // stored.
        if (query.Repeat > 1)
            ReadBackQueries::Clear(query, config, part);
        for (int n = 1; n <= query.Repeat; ++n) {
            const QByteArray body = ReadBackQueries::Body(query, part, n);
            QList<SettingRef> settings;
            // Several values of one query can belong to the same unit, which is listed once. In a
            // repeated query n also picks the bit, so each repeat can stand for a setting of its
            // own.
            for (const ReadBackQueries::Value &value : query.Values) {
                const SettingRef setting{part, UnitOf(part, value.Field, n)};
                if (!settings.contains(setting))
                    settings << setting;
            }
            // The result comes in by reference because the parse may correct it. The returned list
            // holds the units whose value did not convert.
            const auto parse = [&reader, &config, &query, part, n, body](const QByteArray &frame,
                                                                         ExchangeResult &result) {
                // A name reply classed as refused counts as answered if IsNameReply recognises the
                // frame. This has to precede the loop, since Parse is told whether the exchange
                // was answered.
                if (result == ExchangeResult::Refused && IsNameQuery(query)
                    && IsNameReply(frame, query.Values.constFirst().Where.At))
                    result = ExchangeResult::Answered;
                Unconverted unconverted;
                for (const ReadBackQueries::Value &value : query.Values) {
                    const ReadBackQueries::Parsed parsed =
                        ReadBackQueries::Parse(value, frame, result == ExchangeResult::Answered, config, part, n);
                    // One value that is not a number ends the parsing of this frame: the values
                    // after it are not looked at, while those before it have already been parsed.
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
        // The one place where a read-back sends a setting instead of asking for one. It needs the
        // query's mark, the caller's option and a scope that wants the attenuation; a failed check
        // ends the part before anything is sent.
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
    // The order is that of MixerState::Parts, whatever order the scope lists its parts in, and a
    // part named twice there is still read once.
    for (const ConfigPart &part : MixerState::Parts()) {
        if (!scope || scope->Touches(part))
            parts << part;
    }
    return parts;
}

} // namespace

bool ReadScope::Wants(const SettingRef &setting) const
{
    // A part in Parts wants all its settings. A scope holding only one setting of zone 3 touches
    // zone 3, so its queries are walked, but wants none of the zone's other settings.
    return Parts.contains(setting.Part) || Settings.contains(setting);
}

bool ReadScope::Touches(const ConfigPart &part) const
{
    return Parts.contains(part) || std::any_of(Settings.begin(), Settings.end(), [&part](const SettingRef &setting) {
               return setting.Part == part;
           });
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
    // The count before sending is the number the new exchange will get. If it has not moved
    // afterwards, nothing was exchanged and there is no record to look up.
    const qint64 number = channel.ExchangeCount();
    channel.SendCommand(body, ModeSend);
    if (channel.ExchangeCount() == number)
        return {};
    channel.Settle();
    const ExchangeRecord &exchange = channel.ExchangeAt(number);
    // A refusal's frame is returned too, so a caller that needs an accepted answer has to check
    // the exchange's result as well, as AskVersion does.
    const bool own = exchange.Result == ExchangeResult::Answered || exchange.Result == ExchangeResult::Refused;
    return own ? exchange.Frame : QByteArray();
}

namespace {

// The version query, with the result of its exchange.
ExchangeResult AskVersion(CommandChannel &channel, DeviceConfig &config, Result &asked)
{
    // Noted here again because AskDevice returns only the frame, and an empty one does not tell
    // silence from a command that never went out.
    const qint64 number = channel.ExchangeCount();
    const QByteArray reply = AskDevice(channel, VersionQuery);
    const ExchangeResult result =
        channel.ExchangeCount() == number ? ExchangeResult::NotWritten : channel.ExchangeAt(number).Result;
    // Only the mixer's own answer, whole and not refused, names its version.
    if (result != ExchangeResult::Answered || !reply.startsWith("<sy,vq")) {
        asked = Result::Failure(VersionError());
        return result;
    }
    // Reached only for a good answer: after a failed query config keeps the version it had, and
    // Read carries on with that one.
    config.System.DeviceVersion = VersionOfReply(reply);
    asked = Result::Success();
    return result;
}

} // namespace

QByteArray VersionOfReply(const QByteArray &reply)
{
    // Four characters hold a version such as 1.05. A frame of another kind gives an empty array.
    return reply.startsWith("<sy,vq") ? Take(reply, 11, 4) : QByteArray();
}

Result QueryVersion(CommandChannel &channel, DeviceConfig &config)
{
    Result asked;
    AskVersion(channel, config, asked);
    return asked;
}

std::optional<bool> IsCurrentDevice(const QByteArray &deviceVersion)
{
    // Three outcomes: no value when the text is not a number, true above the limit, false at or
    // below it. A version equal to the limit is an early one.
    const std::optional<double> version = ToVersionNumber(deviceVersion);
    if (!version)
        return std::nullopt;
    return *version > EarlyVersionLimit;
}

int ExpectedCommandCount(const QByteArray &deviceVersion, const ReadScope &scope, const ReadOptions &options)
{
    // This tests whether the version could be judged, not whether it is current: an early device
    // goes on to be counted. Without a usable version only the version query is expected.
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
    // The early total includes the attenuation write, so it is one lower when the option is off.
    return options.SendEarlyPMAttenuation ? EarlyDeviceCommands : EarlyDeviceCommands - 1;
}

Result ReadOutputSettings(CommandChannel &channel, DeviceConfig &config, int n)
{
    // Counted from 1, while ConfigPart counts from 0: output 1 is ConfigPart::Output(0). A number
    // out of range sends nothing and still reports success.
    if (n < 1 || n > OutputCount)
        return Result::Success();
    // No scope is set and no version is asked for; config must already hold it. Values parsed
    // before a failure stay in config, as there is no copy here.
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
    // Replies are parsed into the copy, so a read that stops part way leaves the target's settings
    // as they were. Only the version goes over early.
    DeviceConfig copy = target;
    result.Report.Title = QStringLiteral("Read");
    channel.ResetLoss();

    const qint64 start = channel.ExchangeCount();
    // Run on each way out, so a cancelled or failed read also reports its counts. It covers the
    // exchanges from start onwards, which leaves out earlier traffic on the channel.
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
            // Turned into a position counted from 1: with start at 100, a line lost at exchange
            // 160 was lost at command 61.
            result.Report.LostAt = int(channel.LostAt() - start) + 1;
            result.Report.LostCommand = channel.LostCommand();
            result.Report.LostLine = channel.LostLine();
        }
    };

    Result version;
    const ExchangeResult versionResult = AskVersion(channel, copy, version);
    // Not even the version query made an exchange: either the line was lost or the user cancelled.
    // report() has to run first, because it sets Lost, which decides between the two.
    if (channel.ExchangeCount() == start) {
        report();
        result.Cancelled = !result.Lost;
        result.Status = Result::Failure(
            (result.Lost ? QStringLiteral("%1: the line to the QVR-1 was lost.").arg(Quoted(VersionQuery))
                         : CancelledMessage)
            + UnchangedSentence);
        return result;
    }
    // A version that cannot be read is a warning, not the end. The read goes on with the version
    // the target already held, and Gate judges that one.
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
    // The same conditions under which ReadPart would send the attenuation. A bad value therefore
    // ends the read when only the version query has gone out.
    if (options.SendEarlyPMAttenuation && sendsAttenuation && IsEarlyDevice(copy.System.DeviceVersion)) {
        if (Result check = Commands::CheckPMAttenuation(copy.System); !check) {
            report();
            result.Status = Result::Failure(check.Message + UnchangedSentence);
            return result;
        }
    }
    // The total depends on the version, so it is announced only now. It includes the version query
    // already sent.
    if (onTotalKnown) {
        onTotalKnown(scope ? ExpectedCommandCount(copy.System.DeviceVersion, *scope, options)
                           : ExpectedCommandCount(copy.System.DeviceVersion, options));
    }

    Reader reader(channel);
    // The version was asked outside the reader, which has to be told how that exchange ended.
    reader.SetVersionResult(versionResult);
    reader.SetScope(scope);
    bool complete = true;
    for (const ConfigPart &part : PartsOf(scope)) {
        complete = ReadPart(reader, copy, part, options);
        if (!complete)
            break;
    }
    // Settling is skipped after a part has failed, so that the reader's reason for stopping is the
    // one reported below.
    complete = complete && reader.Settle();
    report();

    if (!complete) {
        result.Cancelled = reader.Stopped().Cancelled;
        // Combined rather than assigned, since report() may already have found the loss.
        result.Lost = result.Lost || reader.Stopped().Lost;
        result.Status = Result::Failure(reader.Stopped().Message + UnchangedSentence);
        return result;
    }
    result.NotRead = reader.NotRead();
    result.Read = reader.Asked();
    // A whole read replaces the target in one assignment; a partial one must not, as the loop
    // below copies unit by unit.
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
    // An empty scope is not the same as none: it touches no part, so only the version is asked
    // for, whereas the null scope of ReadAll means every part.
    return Read(channel, target, &scope, onTotalKnown, options, onVersionWarning);
}

} // namespace ReadBack
