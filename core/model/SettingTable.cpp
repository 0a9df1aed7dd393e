/*
 * Holds a table with a row for each setting of each part, and the code that reads, writes, shows
 * or parses a setting by its row. TheTables builds it on first use: the Add functions go through
 * the parts in AllParts order, and Builder gives each row its key, its words and closures that
 * reach the field inside whatever DeviceConfig they are handed. Lookups return pointers to rows,
 * which go with a configuration into ValueText, StoredValue or Assign. Which members of a row are
 * filled depends on its Kind, so code must branch on Kind first.
 */
#include "SettingTable.h"

#include <algorithm>
#include <utility>

#include <QHash>

#include "Choices.h"
#include "ConfigReport.h"

namespace {

using SettingTable::Setting;

const QString Db = QStringLiteral("dB");
const QString Seconds = QStringLiteral("s");

// The words of the switches, the one for false first.
const QStringList &EnabledWords()
{
    static const QStringList words{QStringLiteral("no"), QStringLiteral("yes")};
    return words;
}

const QStringList &AccessContactsWords()
{
    // The stored flag is AccessContactsInput, so true must read "Input", which is entry 0 of the
    // choices; the two are swapped here to put the word for false first.
    static const QStringList words{Choices::AccessContacts().at(1), Choices::AccessContacts().at(0)};
    return words;
}

const QStringList &MuteContactsWords()
{
    static const QStringList words{Choices::MuteContacts().at(1), Choices::MuteContacts().at(0)};
    return words;
}

// A field of a record of the configuration, const or not:
// Of(zone3, &OutputSettings::Level)(config) is zone 3's level.
template <typename Record, typename Member>
auto Of(Record record, Member member)
{
    // The return type must be a reference: through a const configuration it is read-only, through
    // a mutable one the setters can write to the field itself. Record and member are captured by
    // value because the closures live on in the table.
    return [ record, member ](auto &config) -> auto &
    {
        return record(config).*member;
    };
}

// Adds the settings of one part, keyed and named after it.
class Builder
{
public:
    // The settings list is held by reference and added to, so it must outlive the builder. For
    // zone 3 the section is "Zone 3" and the key prefix "zone3.".
    Builder(QList<Setting> &settings, const ConfigPart &part)
        : m_settings(settings)
        , m_part(part)
        , m_section(PartName(part))
        , m_keyPrefix(SettingTable::PartKey(part) + QLatin1Char('.'))
    {
    }

    template <typename Field>
    void List(const char *key, const char *text, SettingField id, Field field, const QStringList &list,
              const char *listName, const QString &unit = {}, bool earlyMixerReports = true)
    {
        Setting s = Base(key, text, id, SettingKind::List, earlyMixerReports);
        // Keeps the address, not a copy: the list passed in must live as long as the table, so
        // never a temporary.
        s.Values = &list;
        s.Unit = unit;
        s.ListName = QLatin1String(listName);
        Number(s, field);
        m_settings << std::move(s);
    }

    template <typename Field>
    void Switch(const char *key, const char *text, SettingField id, Field field, const QStringList &words)
    {
        Setting s = Base(key, text, id, SettingKind::Switch, true);
        s.Values = &words;
        s.GetNumber = [field](const DeviceConfig &c) { return field(c) ? 1 : 0; };
        s.SetNumber = [field](DeviceConfig &c, qint32 value) { field(c) = value != 0; };
        m_settings << std::move(s);
    }

    template <typename Field>
    void Bits(const char *key, const char *text, SettingField id, Field field, const QStringList &names,
              const char *bitUnitText, bool earlyMixerReports = true)
    {
        Setting s = Base(key, text, id, SettingKind::Bits, earlyMixerReports);
        s.Values = &names;
        // Members pass no text here, which leaves BitUnitText empty and makes UnitCount treat the
        // whole set as one unit.
        if (bitUnitText)
            s.BitUnitText = QLatin1String(bitUnitText);
        Number(s, field);
        m_settings << std::move(s);
    }

    template <typename Field>
    void Name(Field field)
    {
        // Marked as not reported by an early mixer. Rows of this kind get GetName and SetName
        // only, and GetNumber and SetNumber stay unset.
        Setting s = Base("name", "Name", SettingField::Name, SettingKind::Name, false);
        s.GetName = [field](const DeviceConfig &c) { return field(c); };
        s.SetName = [field](DeviceConfig &c, const QByteArray &name) { field(c) = name; };
        m_settings << std::move(s);
    }

private:
    Setting Base(const char *key, const char *text, SettingField id, SettingKind kind, bool earlyMixerReports) const
    {
        Setting s;
        s.Key = m_keyPrefix + QLatin1String(key);
        s.Section = m_section;
        s.Text = QLatin1String(text);
        s.Part = m_part;
        s.Field = id;
        s.Kind = kind;
        s.EarlyMixerReports = earlyMixerReports;
        return s;
    }

    template <typename Field>
    static void Number(Setting &s, Field field)
    {
        s.GetNumber = [field](const DeviceConfig &c) { return field(c); };
        s.SetNumber = [field](DeviceConfig &c, qint32 value) { field(c) = value; };
    }

    QList<Setting> &m_settings;
    ConfigPart m_part;
    QString m_section;
    QString m_keyPrefix;
};

// The order of the calls is the order in which the settings are listed and compared. What an
// output lacks gets no row at all, so Find returns null for it and listings leave it out: zone 3
// has no output type, group 1 no limits.
void AddOutput(QList<Setting> &settings, int o)
{
    using F = SettingField;
    using O = OutputSettings;
    Builder b(settings, ConfigPart::Output(o));
    const auto out = [o](auto &c) -> auto &
    {
        return c.Outputs[size_t(o)];
    };
    b.Name(Of(out, &O::Name));
    if (IsStereoCapable(o))
        b.Switch("output_type", "Output type", F::OutputType, Of(out, &O::Stereo), Choices::OutputType());
    b.List("source", "Source", F::Source, Of(out, &O::Source), Choices::Inputs(), "sources");
    b.List("level", "Level", F::Level, Of(out, &O::Level), Choices::Level(), "levels", Db);
    if (IsZone(o)) {
        b.List("max_level", "Max level", F::MaxLevel, Of(out, &O::MaxLevel), Choices::MaxLevel(), "max levels", Db);
        b.List("min_level", "Min level", F::MinLevel, Of(out, &O::MinLevel), Choices::Level(), "levels", Db);
    }
    b.Bits("mic_enables", "Mic inputs", F::MicEnables, Of(out, &O::MicEnables), Choices::Mics(), "Mic input");
    b.Bits("mic_priorities", "Mic priority", F::MicPriorities, Of(out, &O::MicPriorities), Choices::Mics(),
           "Mic priority");
    b.Bits("line_enables", "Line inputs", F::LineEnables, Of(out, &O::LineEnables), Choices::Lines(), "Line input");
    b.List("priority_input", "Priority input", F::PriorityInput, Of(out, &O::PriorityInput), Choices::PriorityInput(),
           "priority inputs");
    if (IsZone(o)) {
        // Eq has an entry per zone only, so this accessor must stay inside the zone branch; a
        // group position, 8 to 11, would index past its end.
        const auto eq = [o](auto &c) -> auto &
        {
            return c.Eq[size_t(o)];
        };
        b.List("page_trigger", "Page trigger", F::PageTrigger, Of(out, &O::PageTrigger), Choices::PageTrigger(),
               "page triggers");
        b.List("treble", "Treble", F::Treble, Of(eq, &EqSettings::Treble), Choices::Eq(), "EQ values", Db);
        b.List("mid", "Mid", F::Mid, Of(eq, &EqSettings::Mid), Choices::Eq(), "EQ values", Db);
        b.List("bass", "Bass", F::Bass, Of(eq, &EqSettings::Bass), Choices::Eq(), "EQ values", Db);
    } else {
        const auto group = [o](auto &c) -> auto &
        {
            // Group positions start at 8, the entries at 0: position 9 uses Groups[1].
            return c.Groups[size_t(GroupOf(o))];
        };
        // The mixer sets a group's members in one unit, never zone by zone.
        b.Bits("members", "Members", F::Members, Of(group, &GroupSettings::Members), Choices::Zones(), nullptr);
        b.Switch("enabled", "Enabled", F::Enabled, Of(group, &GroupSettings::Enabled), EnabledWords());
    }
}

void AddInput(QList<Setting> &settings, int i)
{
    Builder b(settings, ConfigPart::Input(i));
    const auto in = [i](auto &c) -> auto &
    {
        return c.Inputs[size_t(i)];
    };
    b.Name(Of(in, &InputSettings::Name));
    b.List("gain", "Gain", SettingField::Gain, Of(in, &InputSettings::Gain), Choices::Gain(), "gain values", Db);
}

void AddSystem(QList<Setting> &settings)
{
    using F = SettingField;
    using S = SystemSettings;
    Builder b(settings, ConfigPart::System());
    const auto sys = [](auto &c) -> auto &
    {
        return c.System;
    };
    const char *times = "hold and release times";
    b.List("paging_mic_offset", "TXVA offset", F::PagingMicOffset, Of(sys, &S::PagingMicOffset),
           Choices::PagingMicOffset(), "TXVA offsets");
    b.Switch("access_contacts", "Access contacts", F::AccessContacts, Of(sys, &S::AccessContactsInput),
             AccessContactsWords());
    b.List("pm_priority_hold", "Paging mic hold", F::PMPriorityHold, Of(sys, &S::PMPriorityHold), Choices::Time(),
           times, Seconds);
    b.List("pm_priority_release", "Paging mic release", F::PMPriorityRelease, Of(sys, &S::PMPriorityRelease),
           Choices::Time(), times, Seconds);
    // The false at the end, also on the mic gates, keeps the setting out of comparisons with an
    // early mixer. EarlyMixerUnreported lists the same settings in words, so the two have to
    // change together.
    b.List("pm_priority_attenuation", "Paging mic attenuation", F::PMPriorityAttenuation,
           Of(sys, &S::PMPriorityAttenuation), Choices::Attenuation(), "attenuations", Db, false);
    b.Bits("mic_gates", "Mic gates", F::MicGates, Of(sys, &S::MicGates), Choices::Mics(), "Mic gate", false);
    b.List("mic_priority_hold", "Mic priority hold", F::MicPriorityHold, Of(sys, &S::MicPriorityHold), Choices::Time(),
           times, Seconds);
    b.List("mic_priority_release", "Mic priority release", F::MicPriorityRelease, Of(sys, &S::MicPriorityRelease),
           Choices::Time(), times, Seconds);
    b.List("mic_priority_attenuation", "Mic priority attenuation", F::MicPriorityAttenuation,
           Of(sys, &S::MicPriorityAttenuation), Choices::Attenuation(), "attenuations", Db);
    b.List("line_priority_hold", "Line priority hold", F::LinePriorityHold, Of(sys, &S::LinePriorityHold),
           Choices::Time(), times, Seconds);
    b.List("line_priority_release", "Line priority release", F::LinePriorityRelease, Of(sys, &S::LinePriorityRelease),
           Choices::Time(), times, Seconds);
    b.Switch("mute_contacts", "Mute contacts", F::MuteContacts, Of(sys, &S::MuteContactsNO), MuteContactsWords());
    b.List("em_level", "Mute level", F::EMLevel, Of(sys, &S::EMLevel), Choices::EmLevel(), "mute levels", Db);
    b.List("em_source", "Emergency source", F::EMSource, Of(sys, &S::EMSource), Choices::EmSource(),
           "emergency sources");
    b.List("zone_offset", "HLX zone offset", F::ZoneOffset, Of(sys, &S::ZoneOffset), Choices::ZoneOffset(),
           "zone offsets");
    b.List("power_up_mode", "Power up mode", F::PowerUpMode, Of(sys, &S::PowerUpMode), Choices::PowerUpMode(),
           "power up modes");
}

struct Tables
{
    // Not changed once built, so pointers to its rows stay valid for the rest of the run.
    QList<Setting> All;
    QHash<QString, qsizetype> ByKey;
    // For each part (AllParts() order), where its settings begin and end.
    QList<std::pair<qsizetype, qsizetype>> PartRanges;
};

// Gives the part's place in AllParts, which is also its entry in PartRanges: zone 3 is 2, group 1
// is 8, input 5 is 12 + 4 = 16 and the system 20. A part the mixer lacks gives -1.
int PartIndex(const ConfigPart &part)
{
    if (!IsValidPart(part))
        return -1;
    switch (part.Kind) {
    case ConfigPart::Kind::Output:
        return part.Position;
    case ConfigPart::Kind::Input:
        return OutputCount + part.Position;
    case ConfigPart::Kind::System:
        break;
    }
    return OutputCount + InputCount;
}

const Tables &TheTables()
{
    // Initialised once, even with several threads calling. The Add functions and Builder must not
    // call All, OfPart or Find, since that would enter this initialisation again before it is
    // done.
    static const Tables tables = [] {
        Tables t;
        for (const ConfigPart &part : AllParts()) {
            const qsizetype begin = t.All.size();
            switch (part.Kind) {
            case ConfigPart::Kind::Output:
                AddOutput(t.All, part.Position);
                break;
            case ConfigPart::Kind::Input:
                AddInput(t.All, part.Position);
                break;
            case ConfigPart::Kind::System:
                AddSystem(t.All);
                break;
            }
            // The end is one past the last row: zone 1 has 14 settings and gets {0, 14}, zone 2
            // starts at 14.
            t.PartRanges << std::pair{begin, t.All.size()};
        }
        // A second row with the same key would replace the first; the part prefix keeps the keys
        // of different parts apart.
        for (qsizetype n = 0; n < t.All.size(); ++n)
            t.ByKey.insert(t.All.at(n).Key, n);
        return t;
    }();
    return tables;
}

// "0 ... -61" for a run of numbers one apart, "0, 8 ... 120" for another step.
QString NumberRun(const QStringList &texts, int first, int last, int step)
{
    if (last == first)
        return texts.at(first);
    if (last == first + 1)
        return texts.at(first) + QStringLiteral(", ") + texts.at(last);
    if (step == 1 || step == -1)
        return texts.at(first) + QStringLiteral(" ... ") + texts.at(last);
    // Shows two entries so that the step can be read off: "+14, +12 ... -14".
    return texts.at(first) + QStringLiteral(", ") + texts.at(first + 1) + QStringLiteral(" ... ") + texts.at(last);
}

// The entries of a list, with each run of evenly spaced numbers shortened.
QString ListAllowed(const QStringList &list)
{
    QStringList parts;
    // Goes over the list once, run by run. For the levels, 0 to -61 form one run with step -1 and
    // "MUTE" follows as a word: "0 ... -61, MUTE".
    int n = 0;
    while (n < list.size()) {
        bool number = false;
        list.at(n).toInt(&number);
        if (!number) {
            parts << list.at(n++);
            continue;
        }
        int end = n;
        std::optional<int> step;
        while (end + 1 < list.size()) {
            bool next = false;
            const int nextValue = list.at(end + 1).toInt(&next);
            const int previous = list.at(end).toInt();
            // The first pair of numbers sets the step; a word or another distance ends the run,
            // and that entry is looked at afresh in the next round.
            if (!next || (step && nextValue - previous != *step))
                break;
            step = nextValue - previous;
            ++end;
        }
        parts << NumberRun(list, n, end, step.value_or(1));
        n = end + 1;
    }
    return parts.join(QStringLiteral(", "));
}

// The index of the list entry `text` names: the entry itself in any case,
// the entry with its unit ("-20 dB"), or the same number ("6" for "+6").
std::optional<int> ListIndex(const Setting &setting, QString text)
{
    const QStringList &list = *setting.Values;
    if (!setting.Unit.isEmpty()) {
        const QString suffix = QLatin1Char(' ') + setting.Unit;
        // The unit with its blank is tried first, then the bare unit, so "-20 dB" and "-20dB" both
        // become "-20".
        if (text.endsWith(suffix, Qt::CaseInsensitive))
            text.chop(suffix.size());
        else if (text.endsWith(setting.Unit, Qt::CaseInsensitive))
            text.chop(setting.Unit.size());
        text = text.trimmed();
    }
    bool isNumber = false;
    // "6" and "+6" are the same number, so both find index 6 of the gains. The range is the list
    // itself: "-62" is found among the maximum levels but not among the levels, which end in
    // "MUTE".
    const int number = text.toInt(&isNumber);
    for (int n = 0; n < list.size(); ++n) {
        if (list.at(n).compare(text, Qt::CaseInsensitive) == 0)
            return n;
        bool entryIsNumber = false;
        const int entry = list.at(n).toInt(&entryIsNumber);
        if (isNumber && entryIsNumber && entry == number)
            return n;
    }
    return std::nullopt;
}

std::optional<qint32> BitsValue(const Setting &setting, const QString &text)
{
    const QStringList &names = *setting.Values;
    // Empty means no bits, which has to be caught before the split: an empty item matches no name
    // and would be refused.
    if (text.isEmpty() || text.compare(QStringLiteral("none"), Qt::CaseInsensitive) == 0)
        return 0;
    qint32 bits = 0;
    for (const QString &item : text.split(QLatin1Char(','))) {
        const QString word = item.trimmed();
        bool isNumber = false;
        const int number = word.toInt(&isNumber);
        int bit = -1;
        // Numbers count from 1, as the channels do. "1, Mic 3" gives 1 | 4 = 5, and naming a
        // channel twice changes nothing.
        if (isNumber && number >= 1 && number <= names.size()) {
            bit = number - 1;
        } else if (!isNumber) {
            for (int n = 0; n < names.size(); ++n) {
                if (names.at(n).compare(word, Qt::CaseInsensitive) == 0)
                    bit = n;
            }
        }
        // One unknown item refuses the whole text, so "1,9" or "1,,3" sets nothing.
        if (bit < 0)
            return std::nullopt;
        bits |= qint32(1) << bit;
    }
    return bits;
}

// A script's text as a name, when it is one (SettingTable::IsName).
std::optional<QByteArray> NameValue(const QString &text)
{
    // Must precede toLatin1, which would replace such characters without reporting it.
    for (const QChar c : text) {
        if (c.unicode() > 0xFF)
            return std::nullopt;
    }
    const QByteArray name = text.toLatin1();
    if (!SettingTable::IsName(name))
        return std::nullopt;
    return name;
}

} // namespace

namespace SettingTable {

const QList<Setting> &All()
{
    return TheTables().All;
}

QList<const Setting *> OfPart(const ConfigPart &part)
{
    const int index = PartIndex(part);
    if (index < 0)
        return {};
    const Tables &t = TheTables();
    const auto [begin, end] = t.PartRanges.at(index);
    QList<const Setting *> settings;
    for (qsizetype n = begin; n < end; ++n)
        settings << &t.All.at(n);
    return settings;
}

// Exact match, case included: "zone3.level" is found, "Zone3.Level" gives null.
const Setting *Find(const QString &key)
{
    const Tables &t = TheTables();
    const auto found = t.ByKey.constFind(key);
    return found == t.ByKey.cend() ? nullptr : &t.All.at(*found);
}

// Null where the part has no such setting, such as the maximum level of a group; CopySettings
// relies on that to skip it.
const Setting *Find(const ConfigPart &part, SettingField field)
{
    for (const Setting *setting : OfPart(part)) {
        if (setting->Field == field)
            return setting;
    }
    return nullptr;
}

// The words carry no dot, because CopySettings cuts a key at its first one. Position 9 gives
// "group2"; an invalid part gives an empty text.
QString PartKey(const ConfigPart &part)
{
    if (!IsValidPart(part))
        return {};
    switch (part.Kind) {
    case ConfigPart::Kind::Output:
        return IsZone(part.Position) ? QStringLiteral("zone%1").arg(part.Position + 1)
                                     : QStringLiteral("group%1").arg(GroupOf(part.Position) + 1);
    case ConfigPart::Kind::Input:
        return QStringLiteral("input%1").arg(part.Position + 1);
    case ConfigPart::Kind::System:
        break;
    }
    return QStringLiteral("system");
}

// ConfigReport compares configurations by these texts, so stored values that read the same count
// as equal.
QString ValueText(const DeviceConfig &config, const Setting &setting)
{
    switch (setting.Kind) {
    case SettingKind::Name:
        // In quotes, so that leading blanks and an empty name show.
        return QLatin1Char('"') + QString::fromLatin1(setting.GetName(config)) + QLatin1Char('"');
    case SettingKind::Switch:
        return setting.Values->at(setting.GetNumber(config) != 0 ? 1 : 0);
    case SettingKind::Bits:
        return ConfigReport::Bits(*setting.Values, setting.GetNumber(config));
    case SettingKind::List:
        break;
    }
    return ConfigReport::Entry(*setting.Values, setting.GetNumber(config), setting.Unit);
}

std::optional<qint32> StoredValue(const DeviceConfig &config, const Setting &setting)
{
    if (setting.Kind == SettingKind::Name)
        return std::nullopt;
    return setting.GetNumber(config);
}

QByteArray StoredName(const DeviceConfig &config, const Setting &setting)
{
    return setting.Kind == SettingKind::Name ? setting.GetName(config) : QByteArray();
}

bool IsName(const QByteArray &name)
{
    if (name.size() > NameLength)
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        // char may be signed, and then a letter such as 0xE9 would be negative and fall below
        // 0x20. The two ranges are the control characters, 0x7F to 0x9F being the second; 0xA0 and
        // up pass, and so does an empty name.
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || (u >= 0x7F && u < 0xA0);
    });
}

// Parses by kind and writes only when the text is understood, so a failure leaves the
// configuration as it was.
Result Assign(DeviceConfig &config, const Setting &setting, const QString &text)
{
    const QString trimmed = text.trimmed();
    std::optional<qint32> number;
    switch (setting.Kind) {
    case SettingKind::Name:
        // Takes the untrimmed text, since blanks at either end belong to a name.
        if (const std::optional<QByteArray> name = NameValue(text)) {
            setting.SetName(config, *name);
            return Result::Success();
        }
        break;
    case SettingKind::Switch:
        for (int n = 0; n < 2; ++n) {
            if (setting.Values->at(n).compare(trimmed, Qt::CaseInsensitive) == 0)
                number = n;
        }
        break;
    case SettingKind::Bits:
        number = BitsValue(setting, trimmed);
        break;
    case SettingKind::List:
        number = ListIndex(setting, trimmed);
        break;
    }
    if (number) {
        setting.SetNumber(config, *number);
        return Result::Success();
    }
    // All three texts go in with one arg call, so a "%1" typed by the user is not taken for a
    // placeholder.
    return Result::Failure(
        QStringLiteral("%1: \"%2\" is not a value; allowed: %3").arg(setting.Key, text, AllowedValues(setting)));
}

QString AllowedValues(const Setting &setting)
{
    switch (setting.Kind) {
    case SettingKind::Name:
        return QStringLiteral("up to %1 Latin-1 characters, no control characters").arg(NameLength);
    case SettingKind::Switch:
        return setting.Values->join(QStringLiteral(", "));
    case SettingKind::Bits:
        return QStringLiteral("numbers 1 to %1 with commas (1,3), empty for none").arg(setting.Values->size());
    case SettingKind::List:
        break;
    }
    return ListAllowed(*setting.Values);
}

// Mic inputs give 4 and line inputs 8, one per bit; the members of a group and the other kinds
// give 1.
int UnitCount(const Setting &setting)
{
    return setting.Kind == SettingKind::Bits && !setting.BitUnitText.isEmpty() ? int(setting.Values->size()) : 1;
}

// Units count from 0 and the words from 1: unit 2 of the mic gates is "Mic gate 3". A setting of
// one unit ignores the number.
QString UnitText(const Setting &setting, int unit)
{
    if (UnitCount(setting) == 1)
        return setting.Text;
    return setting.BitUnitText + QLatin1Char(' ') + QString::number(unit + 1);
}

// Only lists are checked, by index: level 70 gives false. The other kinds give true whatever they
// hold.
bool InList(const DeviceConfig &config, const Setting &setting)
{
    return setting.Kind != SettingKind::List || Choices::InRange(*setting.Values, setting.GetNumber(config));
}

QString EarlyMixerUnreported()
{
    return QStringLiteral("names, mic gates and paging mic attenuation");
}

} // namespace SettingTable
