/*
 * Keeps, as tables, what to ask the mixer and how each reply goes into a DeviceConfig. Of gives
 * the list for a part's kind, Applies drops the rows that do not fit the part or the mixer, and
 * Body turns a row into the text to send. Parse then takes one value at a time: it cuts the text
 * out of the frame, converts it and stores it through the setting table. The tables do not change
 * once built; what changes is the configuration passed in. Clear has to run before the first
 * command of a repeated query, because Parse only adds to bit sets.
 */
#include "ReadBackQueries.h"

#include "Choices.h"
#include "ReplyGrammar.h"
#include "Wire.h"

using namespace ReplyGrammar;

namespace ReadBackQueries {

namespace {

using F = SettingField;

Cut Tail(int at)
{
    return {Cut::Kind::Tail, at, {}, {}};
}

Cut Marked(const char *marker, int offset, const char *end)
{
    return {Cut::Kind::Marked, offset, marker, end};
}

// The list is handed over as a function and called only in Parse, so building the tables does not
// need the lists to exist yet.
Value InList(F field, Cut where, const QStringList &(*list)(), Convert conversion = Convert::List)
{
    return {.Field = field, .Where = std::move(where), .Conversion = conversion, .List = list};
}

// The order of the words is data: a word's position is the number stored, so "p" in {"f", "d",
// "p"} stores 2. For Bit and Repeat only position 1 has an effect, so the "on" word must come
// second.
Value OneOf(F field, Cut where, QByteArrayList words, Target into = Target::Setting)
{
    return {.Field = field,
            .Where = std::move(where),
            .Conversion = Convert::Words,
            .Words = std::move(words),
            .Into = into};
}

// Sets no conversion, which leaves the default, Convert::Text.
Value NameAt(int at)
{
    return {.Field = F::Name, .Where = Tail(at)};
}

// The microphone and line queries answer "enable" and "priority" alike.
const Cut Enable = Marked("q=", 2, ", pri");
// Starts at the same ", pri" that ends Enable. Both cuts are set up at program start and copied
// when the tables are first built, so Of must not be called from another file's static
// initialisers.
const Cut Priority = Marked(", pri", 8, "/>");

// Zones and groups share this list and Applies sorts them out. A current mixer gets 18 commands
// for a zone, one more for each of zones 1 and 2, and 16 for a group: 8 * 18 + 2 + 4 * 16 = 210 of
// the 239 in CurrentDeviceCommands. A row added or removed here changes that constant and, unless
// it is for current mixers alone, EarlyDeviceCommands too.
QList<Query> OutputQueries()
{
    // One reply text feeds two settings: Parse picks the members or the enabled state out of it by
    // the value's field.
    const Cut members = Marked("q=", 2, "/>");
    return {
        {.Body = "{p},LQ", .Asked = When::CurrentDevice, .Values = {NameAt(7)}},
        {.Body = "{p}.MU,LQ", .Values = {InList(F::Level, Tail(10), &Choices::Level, Convert::NegativeList)}},
        {.Body = "{p}.MU,SQ", .Values = {InList(F::Source, Tail(10), &Choices::Source)}},
        {.Body = "{p}.M{n},Q",
         .Repeat = MicCount,
         .Values = {OneOf(F::MicEnables, Enable, {"d", "e"}, Target::Bit),
                    OneOf(F::MicPriorities, Priority, {"off", "on"}, Target::Bit)}},
        // The priority input is the one line that reports "on": every
        // line's query must have been read for it to be known.
        {.Body = "{p}.L{n},Q",
         .Repeat = InputCount,
         .Values = {OneOf(F::LineEnables, Enable, {"d", "e"}, Target::Bit),
                    OneOf(F::PriorityInput, Priority, {"off", "on"}, Target::Repeat)}},
        {.Body = "SY.{p},Q",
         .Asked = When::StereoCapable,
         .Values = {{.Field = F::OutputType,
                     .Where = Tail(10),
                     .Conversion = Convert::Words,
                     .Words = {"m", "s"},
                     .OtherIsFirst = true}}},
        {.Body = "{p}.MU,EQ",
         .Asked = When::Zone,
         .Values = {InList(F::Treble, Marked("t =", 4, ", m ="), &Choices::Eq),
                    InList(F::Mid, Marked(", m =", 6, ", b ="), &Choices::Eq),
                    InList(F::Bass, Marked(", b =", 6, "/>"), &Choices::Eq)}},
        {.Body = "{p}.MU,MQ",
         .Asked = When::Zone,
         .Values = {InList(F::MaxLevel, Marked("x=", 2, ", n="), &Choices::MaxLevel, Convert::NegativeList),
                    InList(F::MinLevel, Marked(", n=", 4, "/>"), &Choices::Level, Convert::NegativeList)}},
        {.Body = "{p}.PM,TQ", .Asked = When::Zone, .Values = {InList(F::PageTrigger, Tail(12), &Choices::PageTrigger)}},
        {.Body = "{p},Q",
         .Asked = When::Group,
         .Values = {{.Field = F::Members, .Where = members, .Conversion = Convert::Members},
                    {.Field = F::Enabled, .Where = members, .Conversion = Convert::Members}}},
    };
}

QList<Query> InputQueries()
{
    return {
        {.Body = "{p},LQ", .Asked = When::CurrentDevice, .Values = {NameAt(7)}},
        {.Body = "{p},GQ", .Values = {InList(F::Gain, Tail(7), &Choices::Gain)}},
    };
}

// Adds 12 commands on a current mixer and 8 on an early one, the attenuation write included.
// "PM,Q" and "PM,AQ" are alternatives, so exactly one of them applies to a given mixer.
QList<Query> SystemQueries()
{
    // Shared by "PM,Q" and "PM,AQ", so a change to this cut or the next affects current and early
    // mixers alike.
    const Cut pmHold = Marked(", hold", 9, ", rel");
    const Cut pmRelease = Marked(", rel", 8, "/>");
    return {
        {.Body = "SY,IQ", .Values = {OneOf(F::PowerUpMode, {Cut::Kind::Char, 8, {}, {}}, {"f", "d", "p"})}},
        {.Body = "RM,ZQ", .Values = {InList(F::ZoneOffset, Tail(18), &Choices::ZoneOffset, Convert::ZoneOffset)}},
        {.Body = "PM,ZQ", .Values = {InList(F::PagingMicOffset, Tail(17), &Choices::PagingMicOffset)}},
        {.Body = "PM,IQ", .Values = {OneOf(F::AccessContacts, Tail(14), {"out", "in"})}},
        {.Body = "PM,Q",
         .Asked = When::CurrentDevice,
         .Values = {InList(F::PMPriorityAttenuation, Marked("att", 6, ", hold"), &Choices::Attenuation,
                           Convert::NegativeList),
                    InList(F::PMPriorityHold, pmHold, &Choices::Time),
                    InList(F::PMPriorityRelease, pmRelease, &Choices::Time)}},
        // Hold and release are cut out of the reply before the attenuation
        // write goes.
        {.Body = "PM,AQ",
         .Asked = When::EarlyDevice,
         .Values = {InList(F::PMPriorityHold, pmHold, &Choices::Time),
                    InList(F::PMPriorityRelease, pmRelease, &Choices::Time)},
         .EarlyAttenuationWrite = true},
        {.Body = "MI,Q",
         .Values = {InList(F::MicPriorityAttenuation, Marked("attn", 7, "dB, hold"), &Choices::Attenuation,
                           Convert::NegativeList),
                    InList(F::MicPriorityHold, Marked("dB, hold", 11, "s, rel"), &Choices::Time),
                    InList(F::MicPriorityRelease, Marked("s, rel", 9, "s/>"), &Choices::Time)}},
        {.Body = "LI,Q",
         .Values = {InList(F::LinePriorityHold, Marked("hold", 7, "s, rel"), &Choices::Time),
                    InList(F::LinePriorityRelease, Marked("s, rel", 9, "s/>"), &Choices::Time)}},
        {.Body = "SY.EM,Q",
         .Values = {OneOf(F::MuteContacts, Marked("q=", 2, ", s="), {"nc", "no"}),
                    InList(F::EMSource, Marked(", s=", 4, ", l="), &Choices::EmSource, Convert::EmSource),
                    InList(F::EMLevel, Marked(", l=", 4, "/>"), &Choices::EmLevel, Convert::Number)},
         .SettleAfter = true},
        {.Body = "SY.M{n},NQ",
         .Asked = When::CurrentDevice,
         .Repeat = MicCount,
         .Values = {OneOf(F::MicGates, Tail(12), {"off", "on"}, Target::Bit)}},
    };
}

// At is a position in the frame for Tail and Char, but an offset from the marker for Marked.
// Marker and End are used by Marked alone.
QByteArray Take(const Cut &cut, const QByteArray &frame)
{
    switch (cut.Kind) {
    case Cut::Kind::Tail:
        return TailField(frame, cut.At);
    case Cut::Kind::Char:
        return CharAt(frame, cut.At);
    case Cut::Kind::Marked:
        break;
    }
    return MarkedField(frame, cut.Marker, cut.At, cut.End);
}

// A group's members as the mixer reports them: "empty", or zone digits
// followed by "e" or "d".
bool IsMembersValue(const QByteArray &value)
{
    if (value == "empty")
        return true;
    // The empty test comes first because back() needs at least one byte.
    if (value.isEmpty() || (value.back() != 'e' && value.back() != 'd'))
        return false;
    // Stops before the last byte, which is the letter already checked. "13e" passes and "19e"
    // fails on the 9; a lone "e" passes with no digits, and repeated digits are not rejected.
    for (qsizetype n = 0; n + 1 < value.size(); ++n) {
        if (value.at(n) < '1' || value.at(n) > '8')
            return false;
    }
    return true;
}

// Digits inside a refusal must not be taken for a setting, so an unanswered query gives no number
// whatever its text holds.
std::optional<qint32> Integer(const QByteArray &text, bool answered)
{
    return answered ? ToInteger(text) : std::nullopt;
}

} // namespace

// Each list is built once, on the first call, and lives until the program ends, so callers may
// keep the reference. The choice goes by kind alone: a group also gets the zone rows and must be
// filtered with Applies.
const QList<Query> &Of(const ConfigPart &part)
{
    static const QList<Query> outputs = OutputQueries();
    static const QList<Query> inputs = InputQueries();
    static const QList<Query> system = SystemQueries();
    switch (part.Kind) {
    case ConfigPart::Kind::Output:
        return outputs;
    case ConfigPart::Kind::Input:
        return inputs;
    case ConfigPart::Kind::System:
        break;
    }
    return system;
}

bool Applies(const Query &query, const ConfigPart &part, bool currentDevice)
{
    // Input and output numbers overlap, so the position tests count only for an output; otherwise
    // an input could pass for a zone.
    const bool output = part.Kind == ConfigPart::Kind::Output;
    switch (query.Asked) {
    case When::Always:
        return true;
    case When::CurrentDevice:
        return currentDevice;
    case When::EarlyDevice:
        return !currentDevice;
    case When::StereoCapable:
        return output && IsStereoCapable(part.Position);
    case When::Zone:
        return output && IsZone(part.Position);
    case When::Group:
        break;
    }
    return output && IsGroup(part.Position);
}

// Works on a copy, so the table keeps its placeholders. "{p}.M{n},Q" for zone 3 and n = 2 becomes
// "Z3.M2,Q". The system bodies hold no "{p}", so their empty prefix does no harm, and n has no
// effect on a body without "{n}".
QByteArray Body(const Query &query, const ConfigPart &part, int n)
{
    QByteArray prefix;
    if (part.Kind == ConfigPart::Kind::Output)
        prefix = Wire::OutputPrefix(part.Position);
    else if (part.Kind == ConfigPart::Kind::Input)
        prefix = Wire::InputPrefix(part.Position);
    return QByteArray(query.Body).replace("{p}", prefix).replace("{n}", QByteArray::number(n));
}

// The result tells whether the text was valid, not whether anything was stored: some invalid texts
// still change the setting. NotANumber is filled only where the read-back cannot go on.
Parsed Parse(const Value &value, const QByteArray &frame, bool answered, DeviceConfig &config, const ConfigPart &part,
             int n)
{
    const SettingTable::Setting *setting = SettingTable::Find(part, value.Field);
    // The field must be one the setting table has for this part, since the pointer is used without
    // a further test.
    Q_ASSERT(setting);
    const QByteArray text = Take(value.Where, frame);
    const auto store = [&](qint32 number) { setting->SetNumber(config, number); };
    switch (value.Conversion) {
    case Convert::Text:
        // Kept as it came, but only a text a name can be counts as read: a
        // reply padded or run together with noise is no name the mixer holds.
        setting->SetName(config, text);
        return {SettingTable::IsName(text)};
    case Convert::List:
    case Convert::NegativeList:
    case Convert::ZoneOffset: {
        const QStringList &list = value.List();
        const int index = value.Conversion == Convert::NegativeList ? NegativeChoiceIndex(list, text)
                          : value.Conversion == Convert::ZoneOffset ? ChoiceIndex(list, ZoneOffsetValue(text))
                                                                    : ChoiceIndex(list, text);
        // Stored even when the text is not in the list; the false result is then what marks the
        // setting as unknown.
        store(index);
        return {index >= 0};
    }
    case Convert::Words: {
        // With {"d", "e"}, "e" from microphone 3 is position 1 and sets bit 1 << 2 = 4, so a set
        // already holding 1 becomes 5. "d" changes nothing, which is why the bits must start at 0.
        // With OtherIsFirst an unknown word stores 0 but still counts as not converted.
        const qsizetype word = value.Words.indexOf(text);
        if (value.Into == Target::Setting && (word >= 0 || value.OtherIsFirst))
            store(qint32(qMax<qsizetype>(word, 0)));
        else if (value.Into == Target::Bit && word == 1)
            store(setting->GetNumber(config) | 1 << (n - 1));
        else if (value.Into == Target::Repeat && word == 1)
            store(n);
        return {word >= 0};
    }
    case Convert::Members: {
        const GroupMembership membership = ParseGroupMembers(text);
        store(value.Field == F::Members ? membership.Members : qint32(membership.Enabled));
        // Checked on the text itself, because ParseGroupMembers gives a membership for whatever it
        // gets.
        return {IsMembersValue(text)};
    }
    case Convert::EmSource: {
        if (IsWord(text, "off")) {
            store(0);
            return {true};
        }
        // An empty or unknown text leaves the setting alone and does not end the read-back, unlike
        // a known letter followed by something that is no number.
        if (!text.startsWith('l') && !text.startsWith('m'))
            return {false};
        // Line inputs come as l1-l8, microphones as m1-m4 after the eight lines.
        const std::optional<qint32> number = Integer(text.mid(1), answered);
        if (!number)
            return {false, text.mid(1)};
        // "l3" stores 3 and "m2" stores 10; 0 is taken by "off".
        store(text.startsWith('m') ? *number + 8 : *number);
        return {Choices::InRange(value.List(), setting->GetNumber(config))};
    }
    case Convert::Number:
        break;
    }
    // No usable answer gives no number here, so a missing or refused reply ends the read-back for
    // this conversion.
    const std::optional<qint32> number = Integer(text, answered);
    if (!number)
        return {false, text};
    // A number outside the list is stored too, but only reported as not converted; it does not
    // stop the read.
    store(*number);
    return {Choices::InRange(value.List(), *number)};
}

// Values that go straight into their setting are skipped, as a reply replaces them. Run it once,
// before n = 1: between repeats it would wipe the bits already heard. A priority input stays 0
// when no line reports "on".
void Clear(const Query &query, DeviceConfig &config, const ConfigPart &part)
{
    for (const Value &value : query.Values) {
        if (value.Into != Target::Setting)
            SettingTable::Find(part, value.Field)->SetNumber(config, 0);
    }
}

} // namespace ReadBackQueries
