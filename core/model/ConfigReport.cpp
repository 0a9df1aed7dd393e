#include "ConfigReport.h"

#include "Choices.h"

namespace ConfigReport {

namespace {

QString NotInList(const QString &value)
{
    return value + QStringLiteral(" (not in the list)");
}

QString YesNo(bool value)
{
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

// Names are shown in quotes, so that leading blanks and an empty name show.
QString Quoted(const QByteArray &name)
{
    return QLatin1Char('"') + QString::fromLatin1(name) + QLatin1Char('"');
}

class Builder
{
public:
    explicit Builder(QList<ReportItem> &items)
        : m_items(items)
    {
    }

    void Section(const QString &section) { m_section = section; }
    void Add(const char *setting, const QString &value)
    {
        m_items.append({m_section, QLatin1String(setting), value, true});
    }
    // A setting an early mixer does not report.
    void AddUnreported(const char *setting, const QString &value)
    {
        m_items.append({m_section, QLatin1String(setting), value, false});
    }

private:
    QList<ReportItem> &m_items;
    QString m_section;
};

const QString Db = QStringLiteral("dB");
const QString Seconds = QStringLiteral("s");

} // namespace

QString Entry(const QStringList &list, int index, const QString &unit)
{
    if (!Choices::InRange(list, index))
        return NotInList(QString::number(index));
    const QString text = list.at(index);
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
    const quint32 beyond = static_cast<quint32>(bits) & ~((1u << names.size()) - 1u);
    if (beyond != 0)
        set << NotInList(QStringLiteral("0x") + QString::number(beyond, 16).toUpper());
    return set.isEmpty() ? QStringLiteral("none") : set.join(QStringLiteral(", "));
}

QList<ReportItem> Items(const DeviceConfig &config)
{
    QList<ReportItem> items;
    Builder b(items);
    for (int o = 0; o < OutputCount; ++o) {
        const OutputSettings &out = config.Outputs[o];
        b.Section(Choices::Outputs().at(o));
        b.AddUnreported("Name", Quoted(out.Name));
        if (IsStereoCapable(o))
            b.Add("Output type", Entry(Choices::OutputType(), out.Stereo ? 1 : 0));
        b.Add("Source", Entry(Choices::Inputs(), out.Source));
        b.Add("Level", Entry(Choices::Level(), out.Level, Db));
        if (IsZone(o)) {
            b.Add("Max level", Entry(Choices::MaxLevel(), out.MaxLevel, Db));
            b.Add("Min level", Entry(Choices::Level(), out.MinLevel, Db));
        }
        b.Add("Mic inputs", Bits(Choices::Mics(), out.MicEnables));
        b.Add("Mic priority", Bits(Choices::Mics(), out.MicPriorities));
        b.Add("Line inputs", Bits(Choices::Lines(), out.LineEnables));
        b.Add("Priority input", Entry(Choices::PriorityInput(), out.PriorityInput));
        if (IsZone(o)) {
            const EqSettings &eq = config.Eq[o];
            b.Add("Page trigger", Entry(Choices::PageTrigger(), out.PageTrigger));
            b.Add("Treble", Entry(Choices::Eq(), eq.Treble, Db));
            b.Add("Mid", Entry(Choices::Eq(), eq.Mid, Db));
            b.Add("Bass", Entry(Choices::Eq(), eq.Bass, Db));
        } else {
            const GroupSettings &group = config.Groups[GroupOf(o)];
            b.Add("Members", Bits(Choices::Zones(), group.Members));
            b.Add("Enabled", YesNo(group.Enabled));
        }
    }
    for (int i = 0; i < InputCount; ++i) {
        const InputSettings &in = config.Inputs[i];
        b.Section(Choices::Inputs().at(i));
        b.AddUnreported("Name", Quoted(in.Name));
        b.Add("Gain", Entry(Choices::Gain(), in.Gain, Db));
    }
    const SystemSettings &s = config.System;
    b.Section(QStringLiteral("System"));
    b.Add("TXVA offset", Entry(Choices::PagingMicOffset(), s.PagingMicOffset));
    b.Add("Access contacts", Entry(Choices::AccessContacts(), s.AccessContactsInput ? 0 : 1));
    b.Add("Paging mic hold", Entry(Choices::Time(), s.PMPriorityHold, Seconds));
    b.Add("Paging mic release", Entry(Choices::Time(), s.PMPriorityRelease, Seconds));
    b.AddUnreported("Paging mic attenuation", Entry(Choices::Attenuation(), s.PMPriorityAttenuation, Db));
    b.AddUnreported("Mic gates", Bits(Choices::Mics(), s.MicGates));
    b.Add("Mic priority hold", Entry(Choices::Time(), s.MicPriorityHold, Seconds));
    b.Add("Mic priority release", Entry(Choices::Time(), s.MicPriorityRelease, Seconds));
    b.Add("Mic priority attenuation", Entry(Choices::Attenuation(), s.MicPriorityAttenuation, Db));
    b.Add("Line priority hold", Entry(Choices::Time(), s.LinePriorityHold, Seconds));
    b.Add("Line priority release", Entry(Choices::Time(), s.LinePriorityRelease, Seconds));
    b.Add("Mute contacts", Entry(Choices::MuteContacts(), s.MuteContactsNO ? 0 : 1));
    b.Add("Mute level", Entry(Choices::EmLevel(), s.EMLevel, Db));
    b.Add("Emergency source", Entry(Choices::EmSource(), s.EMSource));
    b.Add("HLX zone offset", Entry(Choices::ZoneOffset(), s.ZoneOffset));
    b.Add("Power up mode", Entry(Choices::PowerUpMode(), s.PowerUpMode));
    return items;
}

QStringList ShowLines(const DeviceConfig &config)
{
    QStringList lines;
    QString section;
    for (const ReportItem &item : Items(config)) {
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
        if (earlyMixer && !a[i].EarlyMixerReports)
            continue;
        if (a[i].Value != b[i].Value)
            differences.append({a[i].Section, a[i].Setting, a[i].Value, b[i].Value});
    }
    return differences;
}

QStringList DiffLines(const DeviceConfig &from, const DeviceConfig &to, bool earlyMixer)
{
    QStringList lines;
    for (const ReportDifference &d : Differences(from, to, earlyMixer))
        lines << d.Section + QLatin1Char(' ') + d.Setting + QStringLiteral(": ") + d.From + QStringLiteral(" -> ") + d.To;
    return lines;
}

QString MixerDiffLine(const ReportDifference &d)
{
    return d.Section + QLatin1Char(' ') + d.Setting + QStringLiteral(": ") + d.From + QStringLiteral(" on the pages, ")
           + d.To + QStringLiteral(" in the mixer");
}

QStringList MixerDiffLines(const DeviceConfig &pages, const DeviceConfig &mixer, bool earlyMixer)
{
    QStringList lines;
    for (const ReportDifference &d : Differences(pages, mixer, earlyMixer))
        lines << MixerDiffLine(d);
    return lines;
}

} // namespace ConfigReport
