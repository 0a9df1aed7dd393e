#include "SameMixer.h"

#include <algorithm>

#include "CommandChannel.h"
#include "Commands.h"
#include "MixerState.h"
#include "MixerVersion.h"
#include "SettingTable.h"

namespace {

// The name setting of `part` as an index among its units; none for the
// system settings.
std::optional<SettingRef> NameOf(const ConfigPart &part)
{
    const SettingTable::Setting *name = SettingTable::Find(part, SettingField::Name);
    if (!name)
        return std::nullopt;
    const QList<int> units = Commands::SettingUnits(*name);
    if (units.isEmpty())
        return std::nullopt;
    return SettingRef{part, units.first()};
}

QByteArray NameIn(const DeviceConfig &config, const SettingRef &setting)
{
    const SettingTable::Setting *name = Commands::UnitSetting(setting.Part, setting.Setting);
    return name ? SettingTable::StoredName(config, *name) : QByteArray();
}

} // namespace

namespace SameMixer {

ReadBack::ReadScope Questions(const MixerState &known, const QList<ConfigPart> &parts)
{
    ReadBack::ReadScope scope;
    if (IsEarlyDevice(known.Held().System.DeviceVersion))
        return scope;
    const QList<SettingRef> notKnown = known.NotKnown();
    const auto knownNames = [&notKnown](const QList<ConfigPart> &of) {
        QList<SettingRef> names;
        for (const ConfigPart &part : of) {
            const std::optional<SettingRef> name = NameOf(part);
            if (name && !notKnown.contains(*name) && !names.contains(*name))
                names << *name;
        }
        return names;
    };
    scope.Settings = knownNames(parts);
    if (scope.Settings.isEmpty())
        scope.Settings = knownNames(MixerState::Parts());
    return scope;
}

int QuestionCount(const MixerState &known, const ReadBack::ReadScope &questions)
{
    ReadBack::ReadOptions options;
    options.SendEarlyPMAttenuation = false;
    return ReadBack::ExpectedCommandCount(known.Held().System.DeviceVersion, questions, options);
}

Answer Ask(CommandChannel &channel, const MixerState &known, const ReadBack::ReadScope &questions)
{
    Answer answer;
    const DeviceConfig &held = known.Held();
    // Into a copy of what is known: only what is asked changes in it.
    DeviceConfig read = held;
    ReadBack::ReadOptions options;
    options.SendEarlyPMAttenuation = false;
    const ReadBack::ReadAllResult result = ReadBack::ReadPartial(channel, read, questions, {}, options);
    answer.Report = result.Report;
    answer.Status = result.Status;
    answer.Cancelled = result.Cancelled;
    answer.Version = read.System.DeviceVersion;
    if (result.Cancelled || result.Lost) {
        answer.Told = Verdict::Stopped;
        return answer;
    }
    if (!result.VersionWarning.isEmpty()) {
        answer.Told = Verdict::NoVersion;
        return answer;
    }
    // Known from sends alone, the state names no version yet.
    if (!held.System.DeviceVersion.isEmpty() && read.System.DeviceVersion != held.System.DeviceVersion) {
        answer.Told = Verdict::OtherVersion;
        return answer;
    }
    // A read that stopped part way (a refused or unreadable query) tells
    // nothing of the names after it.
    if (!result.Status.Ok) {
        answer.Told = Verdict::NotAnswered;
        return answer;
    }
    for (const SettingRef &setting : questions.Settings) {
        const QString name = Commands::PartUnits(held, setting.Part).value(setting.Setting).Name;
        if (result.NotRead.contains(setting)) {
            answer.Told = Verdict::NotAnswered;
            answer.Setting = name;
            return answer;
        }
        if (!Commands::NameHeld(NameIn(held, setting), NameIn(read, setting))) {
            answer.Told = Verdict::OtherName;
            answer.Setting = name;
            answer.Name = NameIn(read, setting);
            answer.KnownName = NameIn(held, setting);
            return answer;
        }
    }
    answer.Told = Unsettled(result.Report) ? Verdict::Unsettled : Verdict::Same;
    return answer;
}

bool Unsettled(const TransferReport &line)
{
    // The one rule for exchanges that leave the mixer in doubt: garbled
    // answers (an unsure credit among them), exchanges that got only frames
    // answering other commands (strays), and a line that answered nothing.
    return line.Garbled() > 0 || line.StrayOnly() > 0 || (line.Sent() > 0 && line.Answered() + line.Refused() == 0);
}

} // namespace SameMixer
