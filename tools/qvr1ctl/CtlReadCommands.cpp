#include <optional>

#include <QFileInfo>

#include "Backups.h"
#include "CommandChannel.h"
#include "Commands.h"
#include "ConfigFile.h"
#include "ConfigReport.h"
#include "CtlKeys.h"
#include "CtlLine.h"
#include "CtlSession.h"
#include "MixerState.h"
#include "Outcome.h"
#include "SettingTable.h"

// read, sync and verify: the subcommands that read the mixer's settings
// back, and the read-back that sync also does after its send.
namespace CtlRunner::detail {

namespace {

// A read that ended without its last query: what the mixer or the line did
// to stop it. A stop the counts do not explain is an answer that did not
// read as the number the read-back needs.
CtlFaults FaultsOfStop(const ReadBack::ReadAllResult &read)
{
    CtlFaults faults = CtlExit::FaultsOf(read.Report);
    if (read.Lost)
        faults << CtlFault::LineLost;
    if (read.Cancelled)
        faults << CtlFault::Interrupted;
    if (faults.isEmpty())
        faults << CtlFault::Unanswered;
    return faults;
}

// What was read, with the file's value in every setting that could not be
// read, and the file with each name the mixer holds put as the mixer
// reports it: a comparison of the two shows only what the mixer was seen
// to hold otherwise.
struct Compared
{
    DeviceConfig Mixer;
    DeviceConfig File;
};

Compared CompareRead(const DeviceConfig &file, const DeviceConfig &read, const QList<SettingRef> &notRead)
{
    Compared compared{read, {}};
    for (const SettingRef &setting : notRead)
        Commands::CopyUnit(file, compared.Mixer, setting.Part, setting.Setting);
    compared.File = Commands::AsMixerHolds(file, compared.Mixer);
    return compared;
}

// The parts that --only names, for a read; none for the whole mixer.
// What verify and sync print: "Zone 3 Name: file "Bar", mixer "Zone 3"".
QStringList FileMixerLines(const Compared &compared, bool earlyMixer)
{
    return ConfigReport::SidesLines(compared.File, compared.Mixer, QStringLiteral("file"), QStringLiteral("mixer"),
                                    earlyMixer);
}

std::optional<ReadBack::ReadScope> ScopeOf(const CtlRequest &request)
{
    if (request.Only == SendPart::All)
        return std::nullopt;
    ReadBack::ReadScope scope;
    scope.Parts = Transfers::PartsTouched(SendKind(request.Only), request.OnlyPosition);
    return scope;
}

// What an early mixer cannot report of the parts `scope` reaches (every
// part for none): never compared, and sent by sync on every run.
QList<SettingRef> Unreported(const std::optional<ReadBack::ReadScope> &scope)
{
    QList<SettingRef> settings;
    for (const ConfigPart &part : MixerState::Parts()) {
        if (scope && !scope->Touches(part))
            continue;
        for (const SettingTable::Setting *setting : SettingTable::OfPart(part)) {
            if (setting->EarlyMixerReports)
                continue;
            for (const int unit : Commands::SettingUnits(*setting))
                settings << SettingRef{part, unit};
        }
    }
    return settings;
}

// "Zone 3 Name, Zone 3 Mic gate 1"
QString Names(const QList<SettingRef> &settings)
{
    QStringList names;
    for (const SettingRef &setting : settings) {
        const QList<Commands::CommandUnit> units = Commands::PartUnits(DeviceConfig(), setting.Part);
        if (setting.Setting >= 0 && setting.Setting < units.size())
            names << units.at(setting.Setting).Name;
    }
    return names.join(QStringLiteral(", "));
}

} // namespace

CtlFaults Session::ReadMixer(Line &line, DeviceConfig &config, ReadBack::ReadAllResult &read, const QString &notDone,
                             const ReadBack::ReadScope *scope)
{
    Progress progress(QStringLiteral("Reading"), m_environment.Err, line.LineClock(),
                      ProgressShownFor(m_request, m_environment.Err));
    line.Watch(progress);
    // The tool leaves the mixer as it is, also an early one, which the
    // window would hand its paging attenuation.
    ReadBack::ReadOptions options;
    options.SendEarlyPMAttenuation = false;
    const auto total = [&progress](int commands) { progress.SetTotal(commands); };
    read = scope ? ReadBack::ReadPartial(line.Channel(), config, *scope, total, options)
                 : ReadBack::ReadAll(line.Channel(), config, total, options);
    progress.Finish();
    line.Channel().SetExchangeObserver({});
    if (!read.VersionWarning.isEmpty())
        Note(line.About(read.VersionWarning));
    if (!read.Status) {
        Err(line.About(notDone.isEmpty() ? read.Status.Message : read.Status.Message + QLatin1Char(' ') + notDone));
        return FaultsOfStop(read);
    }
    if (scope)
        return {};
    // A backup that cannot be written costs the user nothing of this read.
    if (const Result backup = Backups::Write(config, m_request.Port); !backup)
        Note(QStringLiteral("warning: ") + OneLine(backup.Message));
    return {};
}

CtlFaults Session::ReadToCompare(Line &line, const DeviceConfig &file, DeviceConfig &read,
                                 ReadBack::ReadAllResult &result, const QString &notDone)
{
    const std::optional<ReadBack::ReadScope> scope = ScopeOf(m_request);
    read = scope ? file : DeviceConfig();
    return ReadMixer(line, read, result, notDone, scope ? &*scope : nullptr);
}

CtlFaults Session::Read()
{
    if (const Result target = CheckTarget(m_request.Output); !target)
        return Fail(CtlFault::FileFailed, target.Message);
    Line line(m_request, m_environment);
    if (CtlFaults failed = Open(line); !failed.isEmpty())
        return failed;
    DeviceConfig config;
    const std::optional<ReadBack::ReadScope> scope = ScopeOf(m_request);
    // One part goes into the file as it is, the rest staying as it has it.
    if (scope && QFileInfo::exists(m_request.Output) && !OpenConfig(m_request.Output, config))
        return {CtlFault::FileFailed};
    ReadBack::ReadAllResult read;
    CtlFaults stopped = ReadMixer(line, config, read, QStringLiteral("%1 was not written.").arg(m_request.Output),
                                  scope ? &*scope : nullptr);
    m_json.Count(read.Report);
    if (!stopped.isEmpty())
        return stopped;
    m_json.Settings = CtlKeys::Settings(config);
    m_json.NotRead = CtlKeys::Keys(read.NotRead);
    // Saved also when some settings could not be read: everything else
    // that was read is in it.
    if (IsStandardStream(m_request.Output)) {
        QByteArray bytes;
        for (const QByteArray &fileLine : ConfigFileLines(config))
            bytes += fileLine + "\r\n";
        Write(m_environment.Out, bytes);
    } else if (const Result saved = SaveConfigFile(m_request.Output, config); !saved) {
        return Fail(CtlFault::FileFailed, AsGiven(saved.Message, m_request.Output));
    }
    if (IsEarly(config)) {
        const QString attenuation = SettingTable::ValueText(
            config, *SettingTable::Find(ConfigPart::System(), SettingField::PMPriorityAttenuation));
        Note(line.About(QStringLiteral("The QVR-1 (version %1) is an early mixer: it cannot report its paging mic "
                                       "priority attenuation, so %2 holds the default, %3.")
                            .arg(QString::fromLatin1(config.System.DeviceVersion), m_request.Output, attenuation)));
    }
    if (read.NotRead.isEmpty())
        return {};
    Err(line.About(Outcome::NotReadWords(read.NotRead)
                   + QStringLiteral(" %1 was written all the same: what it holds for them is not the mixer's.")
                         .arg(m_request.Output)));
    return CtlExit::FaultsOf(read.Report) << CtlFault::Unanswered;
}

CtlFaults Session::Sync()
{
    DeviceConfig config;
    if (!OpenConfig(m_request.Files.at(0), config))
        return {CtlFault::FileFailed};
    // Whatever part turns out to differ, none may hold a value that
    // cannot be sent: found now, not after a read of most of a minute.
    if (const Transfers::TransferPlan whole =
            Transfers::Plan([&config](CommandChannel &c) { return Transfers::SendAll(c, config); });
        !whole.Check)
        return Fail(CtlFault::FileFailed, InFile(m_request.Files.at(0), whole.Check.Message));
    Line line(m_request, m_environment);
    if (CtlFaults failed = Open(line); !failed.isEmpty())
        return failed;
    DeviceConfig read;
    ReadBack::ReadAllResult result;
    if (CtlFaults stopped = ReadToCompare(line, config, read, result, QStringLiteral("Nothing was sent."));
        !stopped.isEmpty())
        return stopped;
    const std::optional<ReadBack::ReadScope> scope = ScopeOf(m_request);
    const Compared compared = CompareRead(config, read, result.NotRead);
    m_json.Differences = CtlKeys::Differences(compared.File, compared.Mixer, IsEarly(read));
    m_json.NotRead = CtlKeys::Keys(result.NotRead);
    // What could not be read is not known, so it goes out: the send's
    // answers then say whether the mixer took it.
    if (!result.NotRead.isEmpty())
        Err(line.About(Outcome::NotReadWords(result.NotRead) + QStringLiteral(" They are sent as the file has them.")));
    MixerState known;
    known.ReadComplete(read, result.NotRead);
    if (scope) {
        // Also what an early mixer cannot report, outside the part.
        QList<SettingRef> outside;
        for (const ConfigPart &part : MixerState::Parts()) {
            for (int n = 0; !scope->Touches(part) && n < int(Commands::PartUnits(read, part).size()); ++n)
                outside << SettingRef{part, n};
        }
        known.ReadPartial(read, outside, {});
    }
    const ReportedTransfer transfer = [&config, &known](CommandChannel &c, TransferReport *report) {
        return Transfers::SendChanges(c, config, known, report);
    };
    const Transfers::TransferPlan plan =
        Transfers::Plan([&transfer](CommandChannel &c) { return transfer(c, nullptr); }, m_request.Fast);
    if (plan.Commands == 0) {
        Say(NothingToSend);
        return {};
    }
    TransferReport report;
    const CtlFaults sent = SendOn(line, transfer, plan, config, &report);
    if (sent.contains(CtlFault::LineLost) || sent.contains(CtlFault::Interrupted))
        return sent;
    for (const QString &difference : FileMixerLines(compared, IsEarly(read)))
        Say(difference + QLatin1Char('\n'));
    if (IsEarly(read)) {
        m_json.Unreported = CtlKeys::Keys(Unreported(scope));
        Say(QStringLiteral("The %1 were sent as well: the QVR-1 (version %2) cannot report them.\n")
                .arg(SettingTable::EarlyMixerUnreported(), QString::fromLatin1(read.System.DeviceVersion)));
    }
    return ConfirmSent(line, config, read, report, known, sent);
}

CtlFaults Session::ConfirmSent(Line &line, const DeviceConfig &config, const DeviceConfig &read,
                               const TransferReport &report, MixerState &known, const CtlFaults &sent)
{
    ReadBack::ReadScope scope;
    for (const UnitReport &unit : report.Units) {
        for (const int setting : unit.Settings) {
            if (unit.Part)
                scope.Settings << SettingRef{*unit.Part, setting};
        }
    }
    known.SendEnded(report, config);
    DeviceConfig after = read;
    ReadBack::ReadAllResult check;
    // A setting sent is held only when its read-back query's own frame
    // shows it: one refused or unanswered, or whose query a stopped read
    // never asked, is not known, however the mixer answered the write.
    // What an early mixer cannot report has no query: its write's answer
    // is all there is.
    const bool readEnded = ReadMixer(line, after, check, QString(), &scope).isEmpty();
    const QList<SettingRef> unreported = IsEarly(read) ? Unreported(std::nullopt) : QList<SettingRef>();
    QList<SettingRef> unshown;
    for (const SettingRef &setting : std::as_const(scope.Settings)) {
        if (unreported.contains(setting))
            continue;
        if (!readEnded || !check.Read.contains(setting) || check.NotRead.contains(setting))
            unshown << setting;
    }
    known.ReadPartial(after, scope.Settings, unshown);
    QStringList notHeld;
    for (const SettingRef &setting : std::as_const(scope.Settings)) {
        if (known.ChangedSettings(config, setting.Part).contains(setting.Setting))
            notHeld << Commands::PartUnits(config, setting.Part).at(setting.Setting).Name;
    }
    const int count = int(scope.Settings.size());
    if (notHeld.isEmpty()) {
        Say(count == 1 ? QStringLiteral("Read back: the QVR-1 holds the setting sent.\n")
                       : QStringLiteral("Read back: the QVR-1 holds the %1 settings sent.\n").arg(count));
        return {};
    }
    Err(line.About(QStringLiteral("Read back: %1 of the %2 settings sent %3 not known to be held: %4.")
                       .arg(notHeld.size())
                       .arg(count)
                       .arg(notHeld.size() == 1 ? QStringLiteral("is") : QStringLiteral("are"))
                       .arg(notHeld.join(QStringLiteral(", ")))));
    return sent.isEmpty() ? CtlFaults{CtlFault::NotRead} : sent;
}

CtlFaults Session::Verify()
{
    const QString file = m_request.Files.at(0);
    DeviceConfig config;
    if (!OpenConfig(file, config))
        return {CtlFault::FileFailed};
    Line line(m_request, m_environment);
    if (CtlFaults failed = Open(line); !failed.isEmpty())
        return failed;
    DeviceConfig read;
    ReadBack::ReadAllResult result;
    CtlFaults stopped = ReadToCompare(line, config, read, result, QString());
    m_json.Count(result.Report);
    if (!stopped.isEmpty())
        return stopped;
    const std::optional<ReadBack::ReadScope> scope = ScopeOf(m_request);
    if (IsEarly(read)) {
        // Named one by one: a "holds" below covers none of them.
        const QList<SettingRef> unreported = Unreported(scope);
        m_json.Unreported = CtlKeys::Keys(unreported);
        Note(line.About(QStringLiteral("The QVR-1 (version %1) is an early mixer: its %2 cannot be read and were "
                                       "not compared (%3).")
                            .arg(QString::fromLatin1(read.System.DeviceVersion), SettingTable::EarlyMixerUnreported(),
                                 Names(unreported))));
    }
    CtlFaults faults;
    if (!result.NotRead.isEmpty()) {
        Err(line.About(Outcome::NotReadWords(result.NotRead) + QStringLiteral(" They were not compared.")));
        faults << CtlFault::NotRead;
    }
    const Compared compared = CompareRead(config, read, result.NotRead);
    const QStringList differences = FileMixerLines(compared, IsEarly(read));
    for (const QString &difference : differences)
        Out(difference + QLatin1Char('\n'));
    m_json.Differences = CtlKeys::Differences(compared.File, compared.Mixer, IsEarly(read));
    m_json.NotRead = CtlKeys::Keys(result.NotRead);
    if (!differences.isEmpty()) {
        faults << CtlFault::Differs;
        m_json.Words = differences;
    }
    if (faults.isEmpty() && scope)
        Say(QStringLiteral("The QVR-1 holds %1 for %2 (nothing else was compared).\n")
                .arg(file, Outcome::PartsWords(scope->Parts)));
    else if (faults.isEmpty())
        Say(QStringLiteral("The QVR-1 holds %1.\n").arg(file));
    return faults;
}

} // namespace CtlRunner::detail
