/*
 * Turns configurations into text and compares them by that text. Items walks the setting table and
 * asks ValueText for each value, which comes back here through Entry and Bits for lists and bit
 * sets. Differences pairs two such item lists by position, and the line functions only put its
 * results into words, so what counts as a difference is decided in one place.
 */
#include "ConfigReport.h"

#include "Choices.h"
#include "SettingTable.h"

namespace ConfigReport {

namespace {

QString NotInList(const QString &value)
{
    return value + QStringLiteral(" (not in the list)");
}

} // namespace

QString MixerNotKnown()
{
    return QStringLiteral("what the QVR-1 holds is not known");
}

QString Entry(const QStringList &list, int index, const QString &unit)
{
    if (!Choices::InRange(list, index))
        return NotInList(QString::number(index));
    const QString text = list.at(index);
    // Only entries that parse as numbers take the unit: index 20 of the levels gives "-20 dB",
    // index 62 stays "MUTE".
    bool number = false;
    text.toInt(&number);
    return number && !unit.isEmpty() ? text + QLatin1Char(' ') + unit : text;
}

QString Bits(const QStringList &names, qint32 bits)
{
    QStringList set;
    for (int i = 0; i < names.size(); ++i) {
        if (bits & (1 << i))
            set << names.at(i);
    }
    // Masks off the bits that have a name. With four names the mask is 0xF, so bits 0x31 give "Mic
    // 1, 0x30 (not in the list)"; the names must number fewer than 32 for the shift to hold.
    const quint32 beyond = static_cast<quint32>(bits) & ~((1u << names.size()) - 1u);
    if (beyond != 0)
        set << NotInList(QStringLiteral("0x") + QString::number(beyond, 16).toUpper());
    return set.isEmpty() ? QStringLiteral("none") : set.join(QStringLiteral(", "));
}

QList<ReportItem> Items(const DeviceConfig &config)
{
    QList<ReportItem> items;
    for (const SettingTable::Setting &setting : SettingTable::All())
        items.append(
            {setting.Section, setting.Text, SettingTable::ValueText(config, setting), setting.EarlyMixerReports});
    return items;
}

QStringList ShowLines(const DeviceConfig &config)
{
    QStringList lines;
    QString section;
    for (const ReportItem &item : Items(config)) {
        // Starts a heading whenever the section changes, so the items of one section must follow
        // each other in the table or its heading would appear twice.
        if (item.Section != section) {
            section = item.Section;
            lines << section;
        }
        lines << QStringLiteral("  ") + item.Setting + QStringLiteral(": ") + item.Value;
    }
    return lines;
}

QList<ReportDifference> Differences(const DeviceConfig &from, const DeviceConfig &to, bool earlyMixer)
{
    const QList<ReportItem> a = Items(from);
    const QList<ReportItem> b = Items(to);
    // Both lists come from the same layout, item for item.
    Q_ASSERT(a.size() == b.size());
    QList<ReportDifference> differences;
    for (qsizetype i = 0; i < a.size() && i < b.size(); ++i) {
        // Both lists keep their full length even for an early mixer, so index i names the same
        // setting in each; items are skipped here, not taken out beforehand.
        if (earlyMixer && !a[i].EarlyMixerReports)
            continue;
        // Compares the shown texts, not the stored numbers; an index outside its list still shows
        // as a number, so 70 and 71 differ.
        if (a[i].Value != b[i].Value)
            differences.append({a[i].Section, a[i].Setting, a[i].Value, b[i].Value});
    }
    return differences;
}

QStringList DiffLines(const DeviceConfig &from, const DeviceConfig &to, bool earlyMixer)
{
    QStringList lines;
    for (const ReportDifference &d : Differences(from, to, earlyMixer))
        lines << d.Section + QLatin1Char(' ') + d.Setting + QStringLiteral(": ") + d.From + QStringLiteral(" -> ")
                     + d.To;
    return lines;
}

QString SidesLine(const ReportDifference &d, const QString &first, const QString &second)
{
    return d.Section + QLatin1Char(' ') + d.Setting + QStringLiteral(": ") + first + QLatin1Char(' ') + d.From
           + QStringLiteral(", ") + second + QLatin1Char(' ') + d.To;
}

QStringList SidesLines(const DeviceConfig &first, const DeviceConfig &second, const QString &firstSide,
                       const QString &secondSide, bool earlyMixer)
{
    QStringList lines;
    for (const ReportDifference &d : Differences(first, second, earlyMixer))
        lines << SidesLine(d, firstSide, secondSide);
    return lines;
}

QString MixerDiffLine(const ReportDifference &d)
{
    return SidesLine(d, QStringLiteral("pages"), QStringLiteral("mixer"));
}

QStringList FileDiffLines(const DeviceConfig &pages, const DeviceConfig &file)
{
    return SidesLines(pages, file, QStringLiteral("pages"), QStringLiteral("file"));
}

QStringList MixerDiffLines(const DeviceConfig &pages, const DeviceConfig &mixer, bool earlyMixer)
{
    QStringList lines;
    for (const ReportDifference &d : Differences(pages, mixer, earlyMixer))
        lines << MixerDiffLine(d);
    return lines;
}

} // namespace ConfigReport
