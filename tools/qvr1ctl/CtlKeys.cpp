/*
 * Finds the script keys under which JSON names settings. Settings walks the setting table and
 * takes the keys straight from it, while Differences and Keys start from the names that listings
 * and commands use and search the table for the entry that carries them. Those names must match
 * the table's texts exactly, letter case included.
 */
#include "CtlKeys.h"

#include "Commands.h"
#include "ConfigReport.h"
#include "SettingTable.h"

namespace CtlKeys {

namespace {

// The key of the setting that listings name "Zone 3" "Level".
QString KeyOf(const QString &section, const QString &text)
{
    for (const SettingTable::Setting &setting : SettingTable::All()) {
        if (setting.Section == section && setting.Text == text)
            return setting.Key;
    }
    // An empty key means that no entry matched; Differences keeps such an entry in its list and
    // does not drop it.
    return {};
}

} // namespace

QList<CtlJsonReport::Setting> Settings(const DeviceConfig &config)
{
    QList<CtlJsonReport::Setting> settings;
    for (const SettingTable::Setting &setting : SettingTable::All()) {
        const std::optional<qint32> stored = SettingTable::StoredValue(config, setting);
        settings.append({setting.Key, SettingTable::ValueText(config, setting),
                         stored ? std::optional<int>(*stored) : std::nullopt});
    }
    return settings;
}

QList<CtlJsonReport::Difference> Differences(const DeviceConfig &file, const DeviceConfig &mixer, bool earlyMixer)
{
    QList<CtlJsonReport::Difference> differences;
    for (const ReportDifference &d : ConfigReport::Differences(file, mixer, earlyMixer))
        differences.append({KeyOf(d.Section, d.Setting), d.From, d.To});
    return differences;
}

QStringList Keys(const QList<SettingRef> &settings)
{
    // A setting the mixer takes as several units (one per mic or line)
    // is one key, named once.
    QStringList keys;
    for (const SettingRef &ref : settings) {
        const QString name = Commands::SettingName(ref.Part, ref.Setting);
        for (const SettingTable::Setting *setting : SettingTable::OfPart(ref.Part)) {
            bool found = false;
            for (int unit = 0; unit < SettingTable::UnitCount(*setting) && !found; ++unit) {
                const QString text = SettingTable::UnitText(*setting, unit);
                // A name may be the unit's text alone or have the section before it: section "Zone
                // 3" and text "Level" match "Zone 3 Level".
                found = text == name || setting->Section + QLatin1Char(' ') + text == name;
            }
            if (found) {
                if (!keys.contains(setting->Key))
                    keys << setting->Key;
                // The first matching setting of the part ends the search, whether or not its key
                // was new. A reference that matches nothing adds no key.
                break;
            }
        }
    }
    return keys;
}

} // namespace CtlKeys
