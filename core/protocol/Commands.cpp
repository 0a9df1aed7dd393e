#include "Commands.h"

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

QByteArray Switch(qint32 bits, int bit, const char *set, const char *clear)
{
    return (bits >> bit) & 1 ? QByteArray(set) : QByteArray(clear);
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

// One unit of one body.
CommandUnit One(const QByteArray &body, bool earlyMixerReports = true)
{
    return {{body}, earlyMixerReports};
}

} // namespace

QList<CommandUnit> OutputUnits(const DeviceConfig &config, int position)
{
    if (!IsZone(position) && !IsGroup(position))
        return {};
    const OutputSettings &output = config.Outputs[position];
    const QByteArray p = Wire::OutputPrefix(position);
    const bool zone = IsZone(position);
    QList<CommandUnit> units;

    units << One(p + ",L=" + NameText(output.Name), false);
    units << One(p + ".MU,S" + Number(output.Source + 1));
    if (zone) {
        units << One(p + ".MU,MX" + Number(output.MaxLevel));
        units << One(p + ".MU,MN" + Number(output.MinLevel));
    }
    units << One(p + ".MU,L" + Number(output.Level));
    for (int m = 1; m <= MicCount; ++m)
        units << One(p + ".M" + Number(m) + Switch(output.MicEnables, m - 1, ",E", ",D"));
    for (int m = 1; m <= MicCount; ++m)
        units << One(p + ".M" + Number(m) + Switch(output.MicPriorities, m - 1, ",TV", ",TO"));
    for (int n = 1; n <= InputCount; ++n)
        units << One(p + ".L" + Number(n) + Switch(output.LineEnables, n - 1, ",E", ",D"));
    if (output.PriorityInput == 0) {
        // The mixer has no "no priority input" command: line 1 is given the
        // priority and has it taken away again.
        units << CommandUnit{{p + ".L1,TV", p + ".L1,TO"}};
    } else {
        units << One(p + ".L" + Number(output.PriorityInput) + ",TV");
    }

    if (zone) {
        const EqSettings &eq = config.Eq[position];
        units << One(p + ".MU,T" + ListText(Choices::Eq(), eq.Treble));
        units << One(p + ".MU,M" + ListText(Choices::Eq(), eq.Mid));
        units << One(p + ".MU,B" + ListText(Choices::Eq(), eq.Bass));
        static const char *const triggers[] = {"O", "V", "A"};
        QByteArray trigger = p + ".PM,T";
        if (output.PageTrigger >= 0 && output.PageTrigger < 3)
            trigger += triggers[output.PageTrigger];
        units << One(trigger);
        // The mixer sets a stereo pair as a system command naming the zone.
        if (IsStereoCapable(position))
            units << One("SY.Z" + Number(position + 1) + (output.Stereo ? ",S" : ",M"));
    } else {
        const GroupSettings &group = config.Groups[GroupOf(position)];
        // Members are only ever added by ",ZA", so every zone is taken out
        // first; otherwise zones from an earlier send would stay in the group.
        CommandUnit members{{p + ",ZR12345678"}};
        if (group.Members != 0) {
            QByteArray list;
            for (int n = 1; n <= ZoneCount; ++n) {
                if ((group.Members >> (n - 1)) & 1)
                    list += Number(n);
            }
            members.Bodies << p + ",ZA" + list;
        }
        units << members;
        units << One(p + (group.Enabled ? ",E" : ",D"));
    }
    return units;
}

QList<CommandUnit> InputUnits(const DeviceConfig &config, int position)
{
    if (position < 0 || position >= InputCount)
        return {};
    const InputSettings &input = config.Inputs[position];
    const QByteArray p = Wire::InputPrefix(position);
    return {
        One(p + ",L=" + NameText(input.Name), false),
        One(p + ",G" + ListText(Choices::Gain(), input.Gain)),
    };
}

QList<CommandUnit> SystemUnits(const DeviceConfig &config)
{
    const SystemSettings &s = config.System;
    QList<CommandUnit> units;

    static const char *const powerUp[] = {"IF", "ID", "IP"};
    QByteArray power = "SY,";
    if (s.PowerUpMode >= 0 && s.PowerUpMode < 3)
        power += powerUp[s.PowerUpMode];
    units << One(power);
    units << One("RM,Z" + ListText(Choices::ZoneOffset(), s.ZoneOffset));
    units << One("PM,Z" + Number(s.PagingMicOffset));
    units << One(QByteArray(s.AccessContactsInput ? "PM,I" : "PM,O"));
    units << One(PMAttenuationBody(s), false);
    units << One("PM,H" + Number(s.PMPriorityHold + 1));
    units << One("PM,R" + Number(s.PMPriorityRelease + 1));
    units << One("MI,A" + Number(s.MicPriorityAttenuation));
    units << One("MI,H" + Number(s.MicPriorityHold + 1));
    units << One("MI,R" + Number(s.MicPriorityRelease + 1));
    for (int m = 1; m <= MicCount; ++m)
        units << One("SY.M" + Number(m) + Switch(s.MicGates, m - 1, ",NE", ",ND"), false);
    units << One("LI,H" + Number(s.LinePriorityHold + 1));
    units << One("LI,R" + Number(s.LinePriorityRelease + 1));
    units << One(QByteArray(s.MuteContactsNO ? "SY.EM,NO" : "SY.EM,NC"));
    QByteArray source = "SY.EM,S";
    if (s.EMSource == 0)
        source += 'O';
    else if (s.EMSource >= 1 && s.EMSource <= 8)
        source += 'L' + Number(s.EMSource);
    else if (s.EMSource >= 9 && s.EMSource <= 12)
        source += 'M' + Number(s.EMSource - 8);
    units << One(source);
    units << One("SY.EM,L" + Number(s.EMLevel));
    return units;
}

QList<CommandUnit> PartUnits(const DeviceConfig &config, const ConfigPart &part)
{
    switch (part.Kind) {
    case ConfigPart::Kind::Output:
        return OutputUnits(config, part.Position);
    case ConfigPart::Kind::Input:
        return InputUnits(config, part.Position);
    case ConfigPart::Kind::System:
        return SystemUnits(config);
    }
    return {};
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
    return "PM,A" + Number(system.PMPriorityAttenuation);
}

} // namespace Commands
