#include "Commands.h"

#include <array>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include <QByteArrayList>
#include <QString>

#include "Choices.h"
#include "SettingTable.h"
#include "Wire.h"

namespace Commands {

using SettingTable::Setting;

namespace {

QByteArray Number(int value)
{
    return QByteArray::number(value);
}

// The wire text of a list entry; only called after the check passed.
QByteArray ListText(const QStringList &list, int index)
{
    return Choices::Text(list, index).toLatin1();
}

// "source" in "Zone 3 source", but "HLX zone offset" stays as it is.
QString InSentence(const QString &text)
{
    if (text.size() > 1 && text.at(1).isUpper())
        return text;
    return text.left(1).toLower() + text.mid(1);
}

// The setting as the builders' messages name it: "Zone 3 treble", "The
// HLX zone offset".
QString CheckedName(const Setting &setting)
{
    if (setting.Part.Kind == ConfigPart::Kind::System)
        return QStringLiteral("The ") + InSentence(setting.Text);
    return setting.Section + QLatin1Char(' ') + InSentence(setting.Text);
}

// Every value must name an entry of its list: one that does not has no
// text on the wire, and a number sent as it stands means something else to
// the mixer, or nothing.
Result CheckValues(const DeviceConfig &config, const QList<const Setting *> &settings)
{
    for (const Setting *setting : settings) {
        if (!SettingTable::InList(config, *setting))
            return Result::Failure(QStringLiteral("%1 has the value %2, outside the list of %3.")
                                       .arg(CheckedName(*setting))
                                       .arg(setting->GetNumber(config))
                                       .arg(setting->ListName));
    }
    return Result::Success();
}

const Setting &PMAttenuationSetting()
{
    return *SettingTable::Find(ConfigPart::System(), SettingField::PMPriorityAttenuation);
}

QByteArray PMAttenuation(qint32 attenuation)
{
    return "PM,A" + Number(attenuation);
}

// One unit of a part, whatever the values: the setting of the table it
// belongs to, the bodies it sends for a configuration, and how its value
// goes from one configuration into another. The layout of a part never
// depends on the values, so the same rules serve the bodies of any
// configuration.
struct UnitRule
{
    QString Name;
    QString Text; // the name without its part: "Level", "Mic gate 3"
    const Setting *Of = nullptr;
    std::function<QByteArrayList(const DeviceConfig &)> Bodies;
    std::function<void(const DeviceConfig &, DeviceConfig &)> Copy;
};

// The units of one part in the order the mixer takes them, each made from a
// setting of the table and named as the listing of a configuration names it
// ("Zone 3 Level", "Zone 3 Mic input 2", "Mute level" for the system).
class UnitRules
{
public:
    explicit UnitRules(const ConfigPart &part)
        : m_part(part)
        , m_prefix(part.Kind == ConfigPart::Kind::System ? QString() : PartName(part) + QLatin1Char(' '))
    {
    }

    // A unit of the bodies `bodies` makes of a setting's stored number.
    template <typename Make>
    void Unit(SettingField field, Make bodies)
    {
        const Setting &s = Find(field);
        Add(
            s, 0, [&s, bodies](const DeviceConfig &c) { return bodies(s.GetNumber(c)); },
            [&s](const DeviceConfig &from, DeviceConfig &to) { s.SetNumber(to, s.GetNumber(from)); });
    }
    // A unit of one body made from a setting's stored number.
    template <typename Make>
    void One(SettingField field, Make body)
    {
        Unit(field, [body](qint32 value) {
            // A body made with "+" and returned as auto would point into
            // temporaries gone by then.
            static_assert(std::is_same_v<decltype(body(value)), QByteArray>);
            return QByteArrayList{body(value)};
        });
    }
    // The name's one body.
    template <typename Make>
    void Name(Make body)
    {
        const Setting &s = Find(SettingField::Name);
        Add(
            s, 0, [&s, body](const DeviceConfig &c) { return QByteArrayList{body(s.GetName(c))}; },
            [&s](const DeviceConfig &from, DeviceConfig &to) { s.SetName(to, s.GetName(from)); });
    }
    // One unit for each bit of a bit set: `set(n)` when bit n is set,
    // `clear(n)` when not, n counted from 1.
    template <typename Make>
    void Bits(SettingField field, Make set, Make clear)
    {
        const Setting &s = Find(field);
        for (int bit = 0; bit < SettingTable::UnitCount(s); ++bit) {
            const qint32 mask = qint32(1) << bit;
            const QByteArray on = set(bit + 1);
            const QByteArray off = clear(bit + 1);
            Add(
                s, bit,
                [&s, mask, on, off](const DeviceConfig &c) {
                    return QByteArrayList{(s.GetNumber(c) & mask) ? on : off};
                },
                [&s, mask](const DeviceConfig &from, DeviceConfig &to) {
                    s.SetNumber(to, (s.GetNumber(to) & ~mask) | (s.GetNumber(from) & mask));
                });
        }
    }

    QList<UnitRule> Take() { return std::move(m_rules); }

private:
    const Setting &Find(SettingField field) const
    {
        const Setting *s = SettingTable::Find(m_part, field);
        Q_ASSERT(s);
        return *s;
    }
    void Add(const Setting &s, int unit, std::function<QByteArrayList(const DeviceConfig &)> bodies,
             std::function<void(const DeviceConfig &, DeviceConfig &)> copy)
    {
        const QString setting = SettingTable::UnitText(s, unit);
        m_rules << UnitRule{m_prefix + setting, setting, &s, std::move(bodies), std::move(copy)};
    }

    ConfigPart m_part;
    QString m_prefix;
    QList<UnitRule> m_rules;
};

QList<UnitRule> OutputRules(int position)
{
    if (!IsZone(position) && !IsGroup(position))
        return {};
    using F = SettingField;
    const QByteArray p = Wire::OutputPrefix(position);
    UnitRules s(ConfigPart::Output(position));

    s.Name([p](const QByteArray &name) -> QByteArray { return p + ",L=" + NameText(name); });
    s.One(F::Source, [p](qint32 source) -> QByteArray { return p + ".MU,S" + Number(source + 1); });
    if (IsZone(position)) {
        s.One(F::MaxLevel, [p](qint32 level) -> QByteArray { return p + ".MU,MX" + Number(level); });
        s.One(F::MinLevel, [p](qint32 level) -> QByteArray { return p + ".MU,MN" + Number(level); });
    }
    s.One(F::Level, [p](qint32 level) -> QByteArray { return p + ".MU,L" + Number(level); });
    const auto channel = [p](const char *kind, const char *state) {
        return [p, kind, state](int n) -> QByteArray { return p + kind + Number(n) + state; };
    };
    s.Bits(F::MicEnables, channel(".M", ",E"), channel(".M", ",D"));
    s.Bits(F::MicPriorities, channel(".M", ",TV"), channel(".M", ",TO"));
    s.Bits(F::LineEnables, channel(".L", ",E"), channel(".L", ",D"));
    s.Unit(F::PriorityInput, [p](qint32 input) {
        // The mixer has no "no priority input" command: line 1 is given the
        // priority and has it taken away again.
        if (input == 0)
            return QByteArrayList{p + ".L1,TV", p + ".L1,TO"};
        return QByteArrayList{p + ".L" + Number(input) + ",TV"};
    });

    if (IsZone(position)) {
        s.One(F::Treble, [p](qint32 value) -> QByteArray { return p + ".MU,T" + ListText(Choices::Eq(), value); });
        s.One(F::Mid, [p](qint32 value) -> QByteArray { return p + ".MU,M" + ListText(Choices::Eq(), value); });
        s.One(F::Bass, [p](qint32 value) -> QByteArray { return p + ".MU,B" + ListText(Choices::Eq(), value); });
        s.One(F::PageTrigger, [p](qint32 trigger) {
            static const char *const triggers[] = {"O", "V", "A"};
            QByteArray body = p + ".PM,T";
            if (trigger >= 0 && trigger < 3)
                body += triggers[trigger];
            return body;
        });
        // The mixer sets a stereo pair as a system command naming the zone.
        if (IsStereoCapable(position)) {
            s.One(F::OutputType, [position](qint32 stereo) -> QByteArray {
                return "SY.Z" + Number(position + 1) + (stereo != 0 ? ",S" : ",M");
            });
        }
    } else {
        // Members are only ever added by ",ZA", so every zone is taken out
        // first; otherwise zones from an earlier send would stay in the group.
        s.Unit(F::Members, [p](qint32 members) {
            QByteArrayList bodies{p + ",ZR12345678"};
            if (members != 0) {
                QByteArray list;
                for (int n = 1; n <= ZoneCount; ++n) {
                    if ((members >> (n - 1)) & 1)
                        list += Number(n);
                }
                bodies << p + ",ZA" + list;
            }
            return bodies;
        });
        s.One(F::Enabled, [p](qint32 enabled) -> QByteArray { return p + (enabled != 0 ? ",E" : ",D"); });
    }
    return s.Take();
}

QList<UnitRule> InputRules(int position)
{
    if (position < 0 || position >= InputCount)
        return {};
    const QByteArray p = Wire::InputPrefix(position);
    UnitRules s(ConfigPart::Input(position));
    s.Name([p](const QByteArray &name) -> QByteArray { return p + ",L=" + NameText(name); });
    s.One(SettingField::Gain, [p](qint32 gain) -> QByteArray { return p + ",G" + ListText(Choices::Gain(), gain); });
    return s.Take();
}

QList<UnitRule> SystemRules()
{
    using F = SettingField;
    const auto number = [](const char *code, int plus = 0) {
        return [code, plus](qint32 value) -> QByteArray { return QByteArray(code) + Number(value + plus); };
    };
    const auto choice = [](const char *code, const char *yes, const char *no) {
        return [code, yes, no](qint32 value) -> QByteArray { return QByteArray(code) + (value != 0 ? yes : no); };
    };
    UnitRules s(ConfigPart::System());

    s.One(F::PowerUpMode, [](qint32 mode) {
        static const char *const powerUp[] = {"IF", "ID", "IP"};
        QByteArray body = "SY,";
        if (mode >= 0 && mode < 3)
            body += powerUp[mode];
        return body;
    });
    s.One(F::ZoneOffset, [](qint32 offset) -> QByteArray { return "RM,Z" + ListText(Choices::ZoneOffset(), offset); });
    s.One(F::PagingMicOffset, number("PM,Z"));
    s.One(F::AccessContacts, choice("PM,", "I", "O"));
    s.One(F::PMPriorityAttenuation, &PMAttenuation);
    s.One(F::PMPriorityHold, number("PM,H", 1));
    s.One(F::PMPriorityRelease, number("PM,R", 1));
    s.One(F::MicPriorityAttenuation, number("MI,A"));
    s.One(F::MicPriorityHold, number("MI,H", 1));
    s.One(F::MicPriorityRelease, number("MI,R", 1));
    const auto gate = [](const char *state) {
        return [state](int n) -> QByteArray { return "SY.M" + Number(n) + state; };
    };
    s.Bits(F::MicGates, gate(",NE"), gate(",ND"));
    s.One(F::LinePriorityHold, number("LI,H", 1));
    s.One(F::LinePriorityRelease, number("LI,R", 1));
    s.One(F::MuteContacts, choice("SY.EM,N", "O", "C"));
    s.One(F::EMSource, [](qint32 source) {
        QByteArray body = "SY.EM,S";
        if (source == 0)
            body += 'O';
        else if (source >= 1 && source <= 8)
            body += 'L' + Number(source);
        else if (source >= 9 && source <= 12)
            body += 'M' + Number(source - 8);
        return body;
    });
    s.One(F::EMLevel, number("SY.EM,L"));
    return s.Take();
}

// Built once: the tables hold no values, only how to make the bodies.
const QList<UnitRule> &PartRules(const ConfigPart &part)
{
    static const struct Tables
    {
        std::array<QList<UnitRule>, OutputCount> Outputs;
        std::array<QList<UnitRule>, InputCount> Inputs;
        QList<UnitRule> System = SystemRules();
        Tables()
        {
            for (int o = 0; o < OutputCount; ++o)
                Outputs[size_t(o)] = OutputRules(o);
            for (int i = 0; i < InputCount; ++i)
                Inputs[size_t(i)] = InputRules(i);
        }
    } tables;
    static const QList<UnitRule> none;
    switch (part.Kind) {
    case ConfigPart::Kind::Output:
        return IsZone(part.Position) || IsGroup(part.Position) ? tables.Outputs[size_t(part.Position)] : none;
    case ConfigPart::Kind::Input:
        return part.Position >= 0 && part.Position < InputCount ? tables.Inputs[size_t(part.Position)] : none;
    case ConfigPart::Kind::System:
        return tables.System;
    }
    return none;
}

// The list settings of a part in the order their bodies go out, so the first
// bad value named is the first that would have gone out. Switches and bit
// sets need no check: every value of theirs has a body.
const QList<const Setting *> &CheckedSettings(const ConfigPart &part)
{
    static const struct Checked
    {
        std::array<QList<const Setting *>, OutputCount + InputCount + 1> Parts;
        Checked()
        {
            for (qsizetype n = 0; n < AllParts().size(); ++n) {
                for (const UnitRule &rule : PartRules(AllParts().at(n))) {
                    if (rule.Of->Kind == SettingKind::List && !Parts[size_t(n)].contains(rule.Of))
                        Parts[size_t(n)] << rule.Of;
                }
            }
        }
    } checked;
    static const QList<const Setting *> none;
    const qsizetype index = AllParts().indexOf(part);
    return index < 0 ? none : checked.Parts[size_t(index)];
}

} // namespace

QList<CommandUnit> OutputUnits(const DeviceConfig &config, int position)
{
    return PartUnits(config, ConfigPart::Output(position));
}

QList<CommandUnit> InputUnits(const DeviceConfig &config, int position)
{
    return PartUnits(config, ConfigPart::Input(position));
}

QList<CommandUnit> SystemUnits(const DeviceConfig &config)
{
    return PartUnits(config, ConfigPart::System());
}

QList<CommandUnit> PartUnits(const DeviceConfig &config, const ConfigPart &part)
{
    const QList<UnitRule> &rules = PartRules(part);
    QList<CommandUnit> units;
    units.reserve(rules.size());
    for (const UnitRule &rule : rules)
        units << CommandUnit{rule.Bodies(config), rule.Of->EarlyMixerReports, rule.Name};
    return units;
}

void CopyUnit(const DeviceConfig &from, DeviceConfig &to, const ConfigPart &part, qsizetype unit)
{
    const QList<UnitRule> &rules = PartRules(part);
    if (unit >= 0 && unit < rules.size())
        rules.at(unit).Copy(from, to);
}

int SettingIndex(const ConfigPart &part, const QString &setting)
{
    const QList<UnitRule> &rules = PartRules(part);
    for (qsizetype n = 0; n < rules.size(); ++n) {
        if (rules.at(n).Text == setting)
            return int(n);
    }
    return -1;
}

QString SettingName(const ConfigPart &part, int setting)
{
    const QList<UnitRule> &rules = PartRules(part);
    return setting >= 0 && setting < rules.size() ? rules.at(setting).Text : QString();
}

const Setting *UnitSetting(const ConfigPart &part, int unit)
{
    const QList<UnitRule> &rules = PartRules(part);
    return unit >= 0 && unit < rules.size() ? rules.at(unit).Of : nullptr;
}

QList<int> SettingUnits(const Setting &setting)
{
    const QList<UnitRule> &rules = PartRules(setting.Part);
    QList<int> units;
    for (qsizetype n = 0; n < rules.size(); ++n) {
        if (rules.at(n).Of == &setting)
            units << int(n);
    }
    return units;
}

QByteArrayList Bodies(const QList<CommandUnit> &units)
{
    QByteArrayList bodies;
    for (const CommandUnit &unit : units)
        bodies += unit.Bodies;
    return bodies;
}

namespace {

void Emit(CommandChannel &channel, const QByteArrayList &bodies, SendMode mode)
{
    for (const QByteArray &body : bodies)
        channel.SendCommand(body, mode);
}

} // namespace

QByteArray NameText(const QByteArray &name)
{
    QByteArray text = name;
    text.removeIf([](char c) { return c == '<' || c == '>'; });
    if (text.size() == 9)
        text += ' ';
    return text;
}

bool NameHeld(const QByteArray &name, const QByteArray &reported)
{
    // As the mixer state compares them: the bodies the two would send.
    return NameText(name) == NameText(reported);
}

DeviceConfig AsMixerHolds(const DeviceConfig &pages, const DeviceConfig &mixer)
{
    const auto held = [](QByteArray &name, const QByteArray &reported) {
        if (NameHeld(name, reported))
            name = reported;
    };
    DeviceConfig compared = pages;
    for (int o = 0; o < OutputCount; ++o)
        held(compared.Outputs[o].Name, mixer.Outputs[o].Name);
    for (int i = 0; i < InputCount; ++i)
        held(compared.Inputs[i].Name, mixer.Inputs[i].Name);
    return compared;
}

Result CheckOutput(const DeviceConfig &config, int position)
{
    if (position < 0 || position >= OutputCount)
        return Result::Failure(QStringLiteral("There is no output at position %1.").arg(position));
    return CheckValues(config, CheckedSettings(ConfigPart::Output(position)));
}

Result CheckInput(const DeviceConfig &config, int position)
{
    if (position < 0 || position >= InputCount)
        return Result::Failure(QStringLiteral("There is no input at position %1.").arg(position));
    return CheckValues(config, CheckedSettings(ConfigPart::Input(position)));
}

Result CheckSystem(const DeviceConfig &config)
{
    return CheckValues(config, CheckedSettings(ConfigPart::System()));
}

Result CheckPart(const DeviceConfig &config, const ConfigPart &part)
{
    switch (part.Kind) {
    case ConfigPart::Kind::Output:
        return CheckOutput(config, part.Position);
    case ConfigPart::Kind::Input:
        return CheckInput(config, part.Position);
    case ConfigPart::Kind::System:
        return CheckSystem(config);
    }
    return Result::Failure(QStringLiteral("There is no such part of the configuration."));
}

Result SendPartUnits(CommandChannel &channel, const DeviceConfig &config, const ConfigPart &part,
                     const QList<CommandUnit> &units, SendMode mode)
{
    if (Result check = CheckPart(config, part); !check)
        return check;
    Emit(channel, Bodies(units), mode);
    return Result::Success();
}

Result SendOutputCommands(CommandChannel &channel, const DeviceConfig &config, int position, SendMode mode)
{
    const ConfigPart part = ConfigPart::Output(position);
    return SendPartUnits(channel, config, part, PartUnits(config, part), mode);
}

Result SendInputCommands(CommandChannel &channel, const DeviceConfig &config, int position, SendMode mode)
{
    const ConfigPart part = ConfigPart::Input(position);
    return SendPartUnits(channel, config, part, PartUnits(config, part), mode);
}

Result SendSystemCommands(CommandChannel &channel, const DeviceConfig &config, SendMode mode)
{
    const ConfigPart part = ConfigPart::System();
    return SendPartUnits(channel, config, part, PartUnits(config, part), mode);
}

Result CheckPMAttenuation(const SystemSettings &system)
{
    DeviceConfig config;
    config.System = system;
    return CheckValues(config, {&PMAttenuationSetting()});
}

QByteArray PMAttenuationBody(const SystemSettings &system)
{
    return PMAttenuation(system.PMPriorityAttenuation);
}

} // namespace Commands
