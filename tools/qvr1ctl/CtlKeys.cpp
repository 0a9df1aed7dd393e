#include "CtlKeys.h"

#include "Commands.h"
#include "ConfigReport.h"

namespace CtlKeys {

namespace {

// "Zone 3" and "Level" as "zone3.level".
QString KeyOf(const QString &section, const QString &setting)
{
    QString part = section.toLower();
    part.remove(QLatin1Char(' '));
    QString name = setting.toLower();
    name.replace(QLatin1Char(' '), QLatin1Char('_'));
    return part + QLatin1Char('.') + name;
}

} // namespace

QList<CtlJsonReport::Setting> Settings(const DeviceConfig &config)
{
    QList<CtlJsonReport::Setting> settings;
    for (const ReportItem &item : ConfigReport::Items(config))
        settings.append({KeyOf(item.Section, item.Setting), item.Value, 0});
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
    QStringList keys;
    for (const SettingRef &setting : settings) {
        const QString name = Commands::SettingName(setting.Part, setting.Setting);
        const qsizetype space = name.indexOf(QLatin1Char(' '), name.indexOf(QLatin1Char(' ')) + 1);
        keys << (space < 0 ? name : KeyOf(name.left(space), name.mid(space + 1)));
    }
    return keys;
}

} // namespace CtlKeys
