/*
 * Copies settings from one output to others by way of the setting table. The keys have their part
 * prefix cut off, so that "level" matches in zone 3 and group 1 alike. Copy walks the settings of
 * each target, looks up the same field in the giving output, moves the value with Give and then
 * lets KeepPageRules bring levels and priorities into line.
 */
#include "CopySettings.h"

#include "ConfigPart.h"
#include "LevelRules.h"
#include "SettingTable.h"

namespace CopySettings {

namespace {

// "level" of "zone3.level": the same for that setting of every part.
QString KeyInPart(const SettingTable::Setting &setting)
{
    return setting.Key.mid(setting.Key.indexOf(QLatin1Char('.')) + 1);
}

void Give(const DeviceConfig &from, const SettingTable::Setting &source, DeviceConfig &to,
          const SettingTable::Setting &target)
{
    // Names and numbers have separate accessors; both settings stand for the same field, so the
    // kind of the source fits the target too.
    if (source.Kind == SettingKind::Name)
        target.SetName(to, source.GetName(from));
    else
        target.SetNumber(to, source.GetNumber(from));
}

// What the level lists and the priority boxes of the pages keep, for the
// settings that came from elsewhere: a limit copied alone is taken as if
// picked on the page, then the level as if picked.
void KeepPageRules(OutputSettings &out, const QList<SettingField> &copied)
{
    using LevelRules::LevelList;
    const bool max = copied.contains(SettingField::MaxLevel);
    const bool min = copied.contains(SettingField::MinLevel);
    // With both limits copied the pair is kept as it came. One alone has to fit the target's other
    // limit: maximum index 10 against a minimum of 5 becomes 4.
    if (max && !min)
        LevelRules::Choose(out, LevelList::MaxLevel, out.MaxLevel);
    if (min && !max)
        LevelRules::Choose(out, LevelList::MinLevel, out.MinLevel);
    // Comes after the limits, because the level is clamped to what they have become.
    if (max || min || copied.contains(SettingField::Level))
        LevelRules::Choose(out, LevelList::Level, out.Level);
    // Priorities 0b0110 over enables 0b0010 leave 0b0010.
    if (copied.contains(SettingField::MicPriorities))
        out.MicPriorities &= out.MicEnables;
}

} // namespace

QList<Setting> Settings(int position)
{
    QList<Setting> settings;
    if (!IsZone(position) && !IsGroup(position))
        return settings;
    for (const SettingTable::Setting *setting : SettingTable::OfPart(ConfigPart::Output(position)))
        settings.append({KeyInPart(*setting), setting->Text});
    return settings;
}

QStringList DefaultKeys(int position)
{
    QStringList keys;
    if (!IsZone(position) && !IsGroup(position))
        return keys;
    for (const SettingTable::Setting *setting : SettingTable::OfPart(ConfigPart::Output(position))) {
        if (setting->Field != SettingField::Name)
            keys.append(KeyInPart(*setting));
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
        QList<SettingField> copied;
        for (const SettingTable::Setting *setting : SettingTable::OfPart(ConfigPart::Output(target))) {
            if (!keys.contains(KeyInPart(*setting)))
                continue;
            // Null when the giving output lacks the field, such as the EQ of a group; the target
            // then keeps its own value.
            if (const SettingTable::Setting *given = SettingTable::Find(ConfigPart::Output(from), setting->Field)) {
                Give(source, *given, config, *setting);
                copied.append(setting->Field);
            }
        }
        KeepPageRules(config.Outputs[target], copied);
    }
}

} // namespace CopySettings
