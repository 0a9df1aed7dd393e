#include "CopySettings.h"

#include <algorithm>

namespace CopySettings {

namespace {

enum class Has
{
    All,
    Zones,
    StereoZones,
    Groups,
};

// The record of a setting, reached through the output position.
struct Field
{
    const char *Key;
    const char *Words;
    Has Where;
    void (*Give)(const DeviceConfig &from, int source, DeviceConfig &to, int target);
};

template <auto Member>
void GiveOutput(const DeviceConfig &from, int source, DeviceConfig &to, int target)
{
    to.Outputs[target].*Member = from.Outputs[source].*Member;
}

template <auto Member>
void GiveEq(const DeviceConfig &from, int source, DeviceConfig &to, int target)
{
    to.Eq[target].*Member = from.Eq[source].*Member;
}

template <auto Member>
void GiveGroup(const DeviceConfig &from, int source, DeviceConfig &to, int target)
{
    to.Groups[GroupOf(target)].*Member = from.Groups[GroupOf(source)].*Member;
}

// In the order of the pages, as the listing of a configuration has them.
const Field Fields[] = {
    {"name", "Name", Has::All, &GiveOutput<&OutputSettings::Name>},
    {"stereo", "Output type", Has::StereoZones, &GiveOutput<&OutputSettings::Stereo>},
    {"source", "Source", Has::All, &GiveOutput<&OutputSettings::Source>},
    {"level", "Level", Has::All, &GiveOutput<&OutputSettings::Level>},
    {"max_level", "Max level", Has::Zones, &GiveOutput<&OutputSettings::MaxLevel>},
    {"min_level", "Min level", Has::Zones, &GiveOutput<&OutputSettings::MinLevel>},
    {"mic_enables", "Mic inputs", Has::All, &GiveOutput<&OutputSettings::MicEnables>},
    {"mic_priorities", "Mic priority", Has::All, &GiveOutput<&OutputSettings::MicPriorities>},
    {"line_enables", "Line inputs", Has::All, &GiveOutput<&OutputSettings::LineEnables>},
    {"priority_input", "Priority input", Has::All, &GiveOutput<&OutputSettings::PriorityInput>},
    {"page_trigger", "Page trigger", Has::Zones, &GiveOutput<&OutputSettings::PageTrigger>},
    {"treble", "Treble", Has::Zones, &GiveEq<&EqSettings::Treble>},
    {"mid", "Mid", Has::Zones, &GiveEq<&EqSettings::Mid>},
    {"bass", "Bass", Has::Zones, &GiveEq<&EqSettings::Bass>},
    {"members", "Members", Has::Groups, &GiveGroup<&GroupSettings::Members>},
    {"enabled", "Enabled", Has::Groups, &GiveGroup<&GroupSettings::Enabled>},
};

bool Holds(Has where, int position)
{
    switch (where) {
    case Has::All:
        return IsZone(position) || IsGroup(position);
    case Has::Zones:
        return IsZone(position);
    case Has::StereoZones:
        return IsStereoCapable(position);
    case Has::Groups:
        return IsGroup(position);
    }
    return false;
}

const QString NameKey = QStringLiteral("name");

// What the level lists and the priority boxes of the pages keep, for the
// settings that came from elsewhere.
void KeepPageRules(OutputSettings &out, const QStringList &copied)
{
    const bool max = copied.contains(QStringLiteral("max_level"));
    const bool min = copied.contains(QStringLiteral("min_level"));
    if (max && !min && out.MaxLevel >= out.MinLevel)
        out.MaxLevel = out.MinLevel == 0 ? 0 : out.MinLevel - 1;
    if (min && !max && out.MinLevel <= out.MaxLevel)
        out.MinLevel = out.MaxLevel >= MutedLevel - 1 ? MutedLevel : out.MaxLevel + 1;
    if (max || min || copied.contains(QStringLiteral("level")))
        out.Level = std::min(std::max(out.Level, out.MaxLevel), out.MinLevel);
    if (copied.contains(QStringLiteral("mic_priorities")))
        out.MicPriorities &= out.MicEnables;
}

} // namespace

QList<Setting> Settings(int position)
{
    QList<Setting> settings;
    for (const Field &field : Fields) {
        if (Holds(field.Where, position))
            settings.append({QLatin1String(field.Key), QLatin1String(field.Words)});
    }
    return settings;
}

QStringList DefaultKeys(int position)
{
    QStringList keys;
    for (const Setting &setting : Settings(position)) {
        if (setting.Key != NameKey)
            keys.append(setting.Key);
    }
    return keys;
}

void Copy(DeviceConfig &config, int from, const QList<int> &targets, const QStringList &keys)
{
    if (!IsZone(from) && !IsGroup(from))
        return;
    const DeviceConfig source = config;
    for (const int target : targets) {
        if (target == from || (!IsZone(target) && !IsGroup(target)))
            continue;
        QStringList copied;
        for (const Field &field : Fields) {
            const QString key = QLatin1String(field.Key);
            if (keys.contains(key) && Holds(field.Where, from) && Holds(field.Where, target)) {
                field.Give(source, from, config, target);
                copied.append(key);
            }
        }
        KeepPageRules(config.Outputs[target], copied);
    }
}

} // namespace CopySettings
