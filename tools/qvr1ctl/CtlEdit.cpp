/*
 * Reads and changes single values of a configuration by text key, leaving lookup, formatting and
 * parsing to the setting table. Get and Set both resolve each key through Find and pass its
 * failure on as it stands. Both build their result apart and hand it over after the whole list
 * went through, so a failing call leaves the caller's object as it was.
 */
#include "CtlEdit.h"

#include "SettingTable.h"

namespace CtlEdit {

namespace {

// "zone1 ... zone8, group1 ... group4, input1 ... input8, system".
QString PartsText()
{
    return QStringLiteral("zone1 ... zone%1, group1 ... group%2, input1 ... input%3 or system")
        .arg(ZoneCount)
        .arg(GroupCount)
        .arg(InputCount);
}

} // namespace

Result Find(const QString &key, const SettingTable::Setting *&setting)
{
    setting = SettingTable::Find(key);
    if (setting)
        return Result::Success();
    // For a mistyped zone3.levl the part is zone3, and the message lists what follows the first
    // full stop in each key of that part. An unknown part leaves the list empty and gets the parts
    // named instead.
    const QString part = key.section(QLatin1Char('.'), 0, 0);
    QStringList names;
    for (const SettingTable::Setting &s : SettingTable::All()) {
        if (s.Key.section(QLatin1Char('.'), 0, 0) == part)
            names << s.Key.section(QLatin1Char('.'), 1);
    }
    if (names.isEmpty()) {
        return Result::Failure(QStringLiteral("there is no setting \"%1\": a key is a part (%2), a full stop "
                                              "and a setting, such as zone3.level")
                                   .arg(key, PartsText()));
    }
    return Result::Failure(
        QStringLiteral("there is no setting \"%1\"; %2 has %3").arg(key, part, names.join(QStringLiteral(", "))));
}

Result Get(const DeviceConfig &config, const QStringList &keys, QStringList &values)
{
    QStringList found;
    for (const QString &key : keys) {
        const SettingTable::Setting *setting = nullptr;
        if (Result known = Find(key, setting); !known)
            return known;
        found << SettingTable::ValueText(config, *setting);
    }
    values = found;
    return Result::Success();
}

Result Set(DeviceConfig &config, const QStringList &assignments)
{
    DeviceConfig changed = config;
    for (const QString &assignment : assignments) {
        // The first equals sign splits the text, so a value may itself contain more of them, and
        // "zone3.level=" hands Assign an empty value.
        const qsizetype equals = assignment.indexOf(QLatin1Char('='));
        if (equals < 0) {
            return Result::Failure(QStringLiteral("\"%1\" is no KEY=VALUE (such as zone3.level=-20)").arg(assignment));
        }
        const SettingTable::Setting *setting = nullptr;
        if (Result known = Find(assignment.left(equals), setting); !known)
            return known;
        if (Result assigned = SettingTable::Assign(changed, *setting, assignment.mid(equals + 1)); !assigned)
            return assigned;
    }
    config = changed;
    return Result::Success();
}

} // namespace CtlEdit
