#include "Commands.h"

#include <array>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include <QByteArrayList>
#include <QString>

#include "Choices.h"
#include "Wire.h"

namespace Commands {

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

// A field stored as the index of an entry of its list.
struct ListValue
{
    QString Field;  // as the message names it: "Zone 3 treble", "The HLX zone offset"
    qint32 Value;
    const QStringList *List;
    const char *ListName;  // "EQ values"
};

// Every value must name an entry of its list: one that does not has no
// text on the wire, and a number sent as it stands means something else to
// the mixer, or nothing.
Result CheckValues(const std::vector<ListValue> &values)
{
    for (const ListValue &value : values) {
        if (!Choices::InRange(*value.List, value.Value))
            return Result::Failure(QStringLiteral("%1 has the value %2, outside the list of %3.")
                                       .arg(value.Field)
                                       .arg(value.Value)
                                       .arg(QLatin1String(value.ListName)));
    }
    return Result::Success();
}

ListValue PMAttenuationValue(const SystemSettings &s)
{
    return {QStringLiteral("The paging mic attenuation"), s.PMPriorityAttenuation, &Choices::Attenuation(),
            "attenuations"};
}

QString OutputLabel(int position)
{
    return Choices::Outputs().at(position);
}

QByteArray PMAttenuation(qint32 attenuation)
{
    return "PM,A" + Number(attenuation);
}

// One unit of a part, whatever the values: its name, the bodies it sends
// for a configuration, and how its value goes from one configuration into
// another. The layout of a part never depends on the values, so the same
// table serves the bodies of any configuration.
struct UnitRule
{
    QString Name;
    QString Setting; // the name without its part: "Level", "Mic gate 3"
    std::function<QByteArrayList(const DeviceConfig &)> Bodies;
    std::function<void(const DeviceConfig &, DeviceConfig &)> Copy;
    bool EarlyMixerReports = true;
};

// A field of a record of the configuration, const or not:
// Of(zone3, &OutputSettings::Level)(config) is zone 3's level.
template <typename Record, typename Member> auto Of(Record record, Member member)
{
    return [record, member](auto &config) -> auto & { return record(config).*member; };
}

// The units of one part, named "Zone 3 Level" (or "Mute level" for the
// system settings) in the words the listing of a configuration uses.
class UnitRules
{
public:
    explicit UnitRules(const QString &section)
        : m_prefix(section.isEmpty() ? QString() : section + QLatin1Char(' '))
    {
    }

    // A unit of the bodies `bodies` makes of one field.
    template <typename Field, typename Make>
    void Unit(const QString &setting, Field field, Make bodies, bool earlyMixerReports = true)
    {
        m_rules << UnitRule{m_prefix + setting, setting,
                            [field, bodies](const DeviceConfig &c) { return bodies(field(c)); },
                            [field](const DeviceConfig &from, DeviceConfig &to) { field(to) = field(from); },
                            earlyMixerReports};
    }
    // A unit of one body made from one field.
    template <typename Field, typename Make>
    void One(const QString &setting, Field field, Make body, bool earlyMixerReports = true)
    {
        Unit(
            setting, field,
            [body](const auto &value) {
                // A body made with "+" and returned as auto would point into
                // temporaries gone by then.
                static_assert(std::is_same_v<decltype(body(value)), QByteArray>);
                return QByteArrayList{body(value)};
            },
            earlyMixerReports);
    }
    // A unit of one bit of a bit set: `set` when it is set, `clear` when not.
    template <typename Field>
    void Bit(const QString &setting, Field field, int bit, const QByteArray &set, const QByteArray &clear,
             bool earlyMixerReports = true)
    {
        const qint32 mask = qint32(1) << bit;
        m_rules << UnitRule{m_prefix + setting, setting,
                            [field, mask, set, clear](const DeviceConfig &c) {
                                return QByteArrayList{(field(c) & mask) ? set : clear};
                            },
                            [field, mask](const DeviceConfig &from, DeviceConfig &to) {
                                field(to) = (field(to) & ~mask) | (field(from) & mask);
                            },
                            earlyMixerReports};
    }

    QList<UnitRule> Take() { return std::move(m_rules); }

private:
    QString m_prefix;
    QList<UnitRule> m_rules;
};

QString Numbered(const char *setting, int number)
{
    return QLatin1String(setting) + QLatin1Char(' ') + QString::number(number);
}

QList<UnitRule> OutputRules(int position)
{
    if (!IsZone(position) && !IsGroup(position))
        return {};
    const QByteArray p = Wire::OutputPrefix(position);
    const bool zone = IsZone(position);
    const auto out = [position](auto &c) -> auto & { return c.Outputs[position]; };
    UnitRules s(Choices::Outputs().at(position));

    s.One(QStringLiteral("Name"), Of(out, &OutputSettings::Name),
          [p](const QByteArray &name) -> QByteArray { return p + ",L=" + NameText(name); }, false);
    s.One(QStringLiteral("Source"), Of(out, &OutputSettings::Source),
          [p](qint32 source) -> QByteArray { return p + ".MU,S" + Number(source + 1); });
    if (zone) {
        s.One(QStringLiteral("Max level"), Of(out, &OutputSettings::MaxLevel),
              [p](qint32 level) -> QByteArray { return p + ".MU,MX" + Number(level); });
        s.One(QStringLiteral("Min level"), Of(out, &OutputSettings::MinLevel),
              [p](qint32 level) -> QByteArray { return p + ".MU,MN" + Number(level); });
    }
    s.One(QStringLiteral("Level"), Of(out, &OutputSettings::Level),
          [p](qint32 level) -> QByteArray { return p + ".MU,L" + Number(level); });
    for (int m = 1; m <= MicCount; ++m) {
        const QByteArray mic = p + ".M" + Number(m);
        s.Bit(Numbered("Mic input", m), Of(out, &OutputSettings::MicEnables), m - 1, mic + ",E", mic + ",D");
    }
    for (int m = 1; m <= MicCount; ++m) {
        const QByteArray mic = p + ".M" + Number(m);
        s.Bit(Numbered("Mic priority", m), Of(out, &OutputSettings::MicPriorities), m - 1, mic + ",TV", mic + ",TO");
    }
    for (int n = 1; n <= InputCount; ++n) {
        const QByteArray line = p + ".L" + Number(n);
        s.Bit(Numbered("Line input", n), Of(out, &OutputSettings::LineEnables), n - 1, line + ",E", line + ",D");
    }
    s.Unit(QStringLiteral("Priority input"), Of(out, &OutputSettings::PriorityInput), [p](qint32 input) {
        // The mixer has no "no priority input" command: line 1 is given the
        // priority and has it taken away again.
        if (input == 0)
            return QByteArrayList{p + ".L1,TV", p + ".L1,TO"};
        return QByteArrayList{p + ".L" + Number(input) + ",TV"};
    });

    if (zone) {
        const auto eq = [position](auto &c) -> auto & { return c.Eq[position]; };
        s.One(QStringLiteral("Treble"), Of(eq, &EqSettings::Treble),
              [p](qint32 value) -> QByteArray { return p + ".MU,T" + ListText(Choices::Eq(), value); });
        s.One(QStringLiteral("Mid"), Of(eq, &EqSettings::Mid),
              [p](qint32 value) -> QByteArray { return p + ".MU,M" + ListText(Choices::Eq(), value); });
        s.One(QStringLiteral("Bass"), Of(eq, &EqSettings::Bass),
              [p](qint32 value) -> QByteArray { return p + ".MU,B" + ListText(Choices::Eq(), value); });
        s.One(QStringLiteral("Page trigger"), Of(out, &OutputSettings::PageTrigger), [p](qint32 trigger) {
            static const char *const triggers[] = {"O", "V", "A"};
            QByteArray body = p + ".PM,T";
            if (trigger >= 0 && trigger < 3)
                body += triggers[trigger];
            return body;
        });
        // The mixer sets a stereo pair as a system command naming the zone.
        if (IsStereoCapable(position)) {
            s.One(QStringLiteral("Output type"), Of(out, &OutputSettings::Stereo), [position](bool stereo) -> QByteArray {
                return "SY.Z" + Number(position + 1) + (stereo ? ",S" : ",M");
            });
        }
    } else {
        const auto group = [position](auto &c) -> auto & { return c.Groups[GroupOf(position)]; };
        // Members are only ever added by ",ZA", so every zone is taken out
        // first; otherwise zones from an earlier send would stay in the group.
        s.Unit(QStringLiteral("Members"), Of(group, &GroupSettings::Members), [p](qint32 members) {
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
        s.One(QStringLiteral("Enabled"), Of(group, &GroupSettings::Enabled),
              [p](bool enabled) -> QByteArray { return p + (enabled ? ",E" : ",D"); });
    }
    return s.Take();
}

QList<UnitRule> InputRules(int position)
{
    if (position < 0 || position >= InputCount)
        return {};
    const QByteArray p = Wire::InputPrefix(position);
    const auto in = [position](auto &c) -> auto & { return c.Inputs[position]; };
    UnitRules s(Choices::Inputs().at(position));
    s.One(QStringLiteral("Name"), Of(in, &InputSettings::Name),
          [p](const QByteArray &name) -> QByteArray { return p + ",L=" + NameText(name); }, false);
    s.One(QStringLiteral("Gain"), Of(in, &InputSettings::Gain),
          [p](qint32 gain) -> QByteArray { return p + ",G" + ListText(Choices::Gain(), gain); });
    return s.Take();
}

QList<UnitRule> SystemRules()
{
    const auto sys = [](auto &c) -> auto & { return c.System; };
    const auto number = [](const char *code, int plus = 0) {
        return [code, plus](qint32 value) -> QByteArray { return QByteArray(code) + Number(value + plus); };
    };
    const auto choice = [](const char *code, const char *yes, const char *no) {
        return [code, yes, no](bool value) -> QByteArray { return QByteArray(code) + (value ? yes : no); };
    };
    UnitRules s{QString()};

    s.One(QStringLiteral("Power up mode"), Of(sys, &SystemSettings::PowerUpMode), [](qint32 mode) {
        static const char *const powerUp[] = {"IF", "ID", "IP"};
        QByteArray body = "SY,";
        if (mode >= 0 && mode < 3)
            body += powerUp[mode];
        return body;
    });
    s.One(QStringLiteral("HLX zone offset"), Of(sys, &SystemSettings::ZoneOffset),
          [](qint32 offset) -> QByteArray { return "RM,Z" + ListText(Choices::ZoneOffset(), offset); });
    s.One(QStringLiteral("TXVA offset"), Of(sys, &SystemSettings::PagingMicOffset), number("PM,Z"));
    s.One(QStringLiteral("Access contacts"), Of(sys, &SystemSettings::AccessContactsInput), choice("PM,", "I", "O"));
    s.One(QStringLiteral("Paging mic attenuation"), Of(sys, &SystemSettings::PMPriorityAttenuation), &PMAttenuation,
          false);
    s.One(QStringLiteral("Paging mic hold"), Of(sys, &SystemSettings::PMPriorityHold), number("PM,H", 1));
    s.One(QStringLiteral("Paging mic release"), Of(sys, &SystemSettings::PMPriorityRelease), number("PM,R", 1));
    s.One(QStringLiteral("Mic priority attenuation"), Of(sys, &SystemSettings::MicPriorityAttenuation),
          number("MI,A"));
    s.One(QStringLiteral("Mic priority hold"), Of(sys, &SystemSettings::MicPriorityHold), number("MI,H", 1));
    s.One(QStringLiteral("Mic priority release"), Of(sys, &SystemSettings::MicPriorityRelease), number("MI,R", 1));
    for (int m = 1; m <= MicCount; ++m) {
        const QByteArray mic = "SY.M" + Number(m);
        s.Bit(Numbered("Mic gate", m), Of(sys, &SystemSettings::MicGates), m - 1, mic + ",NE", mic + ",ND",
              false);
    }
    s.One(QStringLiteral("Line priority hold"), Of(sys, &SystemSettings::LinePriorityHold), number("LI,H", 1));
    s.One(QStringLiteral("Line priority release"), Of(sys, &SystemSettings::LinePriorityRelease), number("LI,R", 1));
    s.One(QStringLiteral("Mute contacts"), Of(sys, &SystemSettings::MuteContactsNO), choice("SY.EM,N", "O", "C"));
    s.One(QStringLiteral("Emergency source"), Of(sys, &SystemSettings::EMSource), [](qint32 source) {
        QByteArray body = "SY.EM,S";
        if (source == 0)
            body += 'O';
        else if (source >= 1 && source <= 8)
            body += 'L' + Number(source);
        else if (source >= 9 && source <= 12)
            body += 'M' + Number(source - 8);
        return body;
    });
    s.One(QStringLiteral("Mute level"), Of(sys, &SystemSettings::EMLevel), number("SY.EM,L"));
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
        units << CommandUnit{rule.Bodies(config), rule.EarlyMixerReports, rule.Name};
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
        if (rules.at(n).Setting == setting)
            return int(n);
    }
    return -1;
}

QString SettingName(const ConfigPart &part, int setting)
{
    const QList<UnitRule> &rules = PartRules(part);
    return setting >= 0 && setting < rules.size() ? rules.at(setting).Setting : QString();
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
    const OutputSettings &out = config.Outputs[position];
    const QString label = OutputLabel(position) + QLatin1Char(' ');
    // In the order of the bodies, so the first bad value named is the first
    // that would have gone out. A group never sends the zone-only fields.
    std::vector<ListValue> values{{label + QStringLiteral("source"), out.Source, &Choices::Source(), "sources"}};
    if (IsZone(position)) {
        values.push_back({label + QStringLiteral("max level"), out.MaxLevel, &Choices::MaxLevel(), "max levels"});
        values.push_back({label + QStringLiteral("min level"), out.MinLevel, &Choices::Level(), "levels"});
    }
    values.push_back({label + QStringLiteral("level"), out.Level, &Choices::Level(), "levels"});
    values.push_back({label + QStringLiteral("priority input"), out.PriorityInput, &Choices::PriorityInput(),
                      "priority inputs"});
    if (IsZone(position)) {
        const EqSettings &eq = config.Eq[position];
        values.push_back({label + QStringLiteral("treble"), eq.Treble, &Choices::Eq(), "EQ values"});
        values.push_back({label + QStringLiteral("mid"), eq.Mid, &Choices::Eq(), "EQ values"});
        values.push_back({label + QStringLiteral("bass"), eq.Bass, &Choices::Eq(), "EQ values"});
        values.push_back({label + QStringLiteral("page trigger"), out.PageTrigger, &Choices::PageTrigger(),
                          "page triggers"});
    }
    return CheckValues(values);
}

Result CheckInput(const DeviceConfig &config, int position)
{
    if (position < 0 || position >= InputCount)
        return Result::Failure(QStringLiteral("There is no input at position %1.").arg(position));
    return CheckValues({{Choices::Inputs().at(position) + QStringLiteral(" gain"), config.Inputs[position].Gain,
                         &Choices::Gain(), "gain values"}});
}

Result CheckSystem(const DeviceConfig &config)
{
    const SystemSettings &s = config.System;
    return CheckValues({
        {QStringLiteral("The power up mode"), s.PowerUpMode, &Choices::PowerUpMode(), "power up modes"},
        {QStringLiteral("The HLX zone offset"), s.ZoneOffset, &Choices::ZoneOffset(), "zone offsets"},
        {QStringLiteral("The TXVA offset"), s.PagingMicOffset, &Choices::PagingMicOffset(), "TXVA offsets"},
        PMAttenuationValue(s),
        {QStringLiteral("The paging mic hold"), s.PMPriorityHold, &Choices::Time(), "hold and release times"},
        {QStringLiteral("The paging mic release"), s.PMPriorityRelease, &Choices::Time(), "hold and release times"},
        {QStringLiteral("The mic priority attenuation"), s.MicPriorityAttenuation, &Choices::Attenuation(),
         "attenuations"},
        {QStringLiteral("The mic priority hold"), s.MicPriorityHold, &Choices::Time(), "hold and release times"},
        {QStringLiteral("The mic priority release"), s.MicPriorityRelease, &Choices::Time(),
         "hold and release times"},
        {QStringLiteral("The line priority hold"), s.LinePriorityHold, &Choices::Time(), "hold and release times"},
        {QStringLiteral("The line priority release"), s.LinePriorityRelease, &Choices::Time(),
         "hold and release times"},
        {QStringLiteral("The emergency source"), s.EMSource, &Choices::EmSource(), "emergency sources"},
        {QStringLiteral("The mute level"), s.EMLevel, &Choices::EmLevel(), "mute levels"},
    });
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
    return CheckValues({PMAttenuationValue(system)});
}

QByteArray PMAttenuationBody(const SystemSettings &system)
{
    return PMAttenuation(system.PMPriorityAttenuation);
}

} // namespace Commands
