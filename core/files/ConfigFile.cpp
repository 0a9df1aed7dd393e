#include "ConfigFile.h"

#include <array>
#include <cstddef>

#include <QFileInfo>

#include "Choices.h"
#include "TextFile.h"

namespace {

constexpr int HexWidth = 4;

const QByteArray Header = "MARLO ELECTRONICS QVR-1 CONFIG";
// The version of the file format, not of the program.
const QByteArray Version = "V1.01";

// One fixed-width field of a line: the record member it holds, the column
// it starts at (counted from 1), its width and how it is written. The kind
// follows from the member's type: a number is a hex field, a boolean a
// flag field, a text a name field.
enum class FieldKind
{
    Hex,
    Flag,
    Name,
};

template <typename Record>
struct Field
{
    int Column;
    int Width;
    FieldKind Kind;
    qint32 Record::*Number = nullptr;
    bool Record::*Flag = nullptr;
    QByteArray Record::*Text = nullptr;
};

template <typename Record>
constexpr Field<Record> HexField(int column, qint32 Record::*member)
{
    return {column, HexWidth, FieldKind::Hex, member, nullptr, nullptr};
}

template <typename Record>
constexpr Field<Record> FlagField(int column, bool Record::*member)
{
    return {column, HexWidth, FieldKind::Flag, nullptr, member, nullptr};
}

template <typename Record>
constexpr Field<Record> NameField(int column, QByteArray Record::*member)
{
    return {column, NameLength, FieldKind::Name, nullptr, nullptr, member};
}

// The fields of a line follow one another from column 1, without a gap or
// an overlap, so writing them in order puts each at its column.
template <typename Record, std::size_t N>
constexpr bool Contiguous(const std::array<Field<Record>, N> &fields)
{
    int column = 1;
    for (const Field<Record> &field : fields) {
        if (field.Column != column)
            return false;
        column += field.Width;
    }
    return true;
}

using O = OutputSettings;
constexpr std::array OutputLine{
    FlagField(1, &O::Stereo),        NameField(5, &O::Name),          HexField(21, &O::MicEnables),
    HexField(25, &O::MicPriorities), HexField(29, &O::PriorityInput), HexField(33, &O::LineEnables),
    HexField(37, &O::PageTrigger),   HexField(41, &O::Source),        HexField(45, &O::Level),
    HexField(49, &O::MaxLevel),      HexField(53, &O::MinLevel),
};
static_assert(Contiguous(OutputLine));

using E = EqSettings;
constexpr std::array EqLine{
    HexField(1, &E::Treble),
    HexField(5, &E::Mid),
    HexField(9, &E::Bass),
};
static_assert(Contiguous(EqLine));

using G = GroupSettings;
constexpr std::array GroupLine{
    HexField(1, &G::Members),
    FlagField(5, &G::Enabled),
};
static_assert(Contiguous(GroupLine));

using I = InputSettings;
constexpr std::array InputLine{
    NameField(1, &I::Name),
    HexField(17, &I::Gain),
};
static_assert(Contiguous(InputLine));

using S = SystemSettings;
constexpr std::array SystemLine{
    HexField(1, &S::MicGates),
    HexField(5, &S::MicPriorityAttenuation),
    HexField(9, &S::MicPriorityHold),
    HexField(13, &S::MicPriorityRelease),
    HexField(17, &S::PagingMicOffset),
    FlagField(21, &S::AccessContactsInput),
    HexField(25, &S::PMPriorityAttenuation),
    HexField(29, &S::PMPriorityHold),
    HexField(33, &S::PMPriorityRelease),
    HexField(37, &S::LinePriorityHold),
    HexField(41, &S::LinePriorityRelease),
    HexField(45, &S::PowerUpMode),
    HexField(49, &S::ZoneOffset),
    FlagField(53, &S::MuteContactsNO),
    HexField(57, &S::EMLevel),
    HexField(61, &S::EMSource),
};
static_assert(Contiguous(SystemLine));

// Only the low 16 bits fit the field; a read-back stores -1 for a reply that
// matched nothing, and it must not widen the line.
QByteArray Hex(qint32 value)
{
    return QByteArray::number(static_cast<quint32>(value) & 0xFFFFu, 16).toUpper().rightJustified(HexWidth, '0');
}

QByteArray Flag(bool value)
{
    return value ? QByteArray("0001") : QByteArray("0000");
}

// A name from the mixer may be longer than the field or hold a line break;
// either would shift or split the line, so the field is cut and blanked.
QByteArray Name(const QByteArray &name)
{
    QByteArray field = name.left(NameLength);
    for (char &c : field) {
        if (static_cast<unsigned char>(c) < 32)
            c = ' ';
    }
    return field.leftJustified(NameLength, ' ');
}

// Trailing characters of code 32 and below are not part of a name read.
QByteArray TrimmedName(QByteArray name)
{
    // Unsigned: Latin-1 letters above 127 are part of the name.
    while (!name.isEmpty() && static_cast<unsigned char>(name.back()) <= 32)
        name.chop(1);
    return name;
}

template <typename Record, std::size_t N>
QByteArray WriteLine(const Record &record, const std::array<Field<Record>, N> &fields)
{
    QByteArray line;
    for (const Field<Record> &field : fields) {
        switch (field.Kind) {
        case FieldKind::Hex:
            line += Hex(record.*field.Number);
            break;
        case FieldKind::Flag:
            line += Flag(record.*field.Flag);
            break;
        case FieldKind::Name:
            line += Name(record.*field.Text);
            break;
        }
    }
    return line;
}

// A field that reaches past the end of the line reads what there is of it.
template <typename Record, std::size_t N>
void ReadLine(const QByteArray &line, Record &record, const std::array<Field<Record>, N> &fields)
{
    for (const Field<Record> &field : fields) {
        const QByteArray text = line.mid(field.Column - 1, field.Width);
        switch (field.Kind) {
        case FieldKind::Hex:
            record.*field.Number = ParseHex(text, field.Width);
            break;
        case FieldKind::Flag:
            record.*field.Flag = ParseFlag(text);
            break;
        case FieldKind::Name:
            record.*field.Text = TrimmedName(text);
            break;
        }
    }
}

} // namespace

namespace {

const QByteArray ByteOrderMark = "\xEF\xBB\xBF";

QByteArray WithoutByteOrderMark(const QByteArray &line)
{
    return line.startsWith(ByteOrderMark) ? line.mid(ByteOrderMark.size()) : line;
}

// "it starts with "EXPORT..."", the bytes a reader can see, others as \xHH.
QString FirstBytes(const QByteArray &line)
{
    if (line.isEmpty())
        return QStringLiteral("it is empty");
    constexpr int Shown = 16;
    QString text;
    for (const char c : line.left(Shown)) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F && c != '\\')
            text += QLatin1Char(c);
        else
            text += QStringLiteral("\\x") + QString::number(u, 16).rightJustified(2, QLatin1Char('0')).toUpper();
    }
    return QStringLiteral("it starts with \"%1\"%2").arg(text, line.size() > Shown ? QStringLiteral("...") : QString());
}

} // namespace

QByteArrayList ConfigFileLines(const DeviceConfig &config)
{
    QByteArrayList lines;
    lines.reserve(ConfigFileLineCount);
    lines << Header << Version;
    for (const OutputSettings &out : config.Outputs)
        lines << WriteLine(out, OutputLine);
    for (const EqSettings &eq : config.Eq)
        lines << WriteLine(eq, EqLine);
    for (const GroupSettings &group : config.Groups)
        lines << WriteLine(group, GroupLine);
    for (const InputSettings &in : config.Inputs)
        lines << WriteLine(in, InputLine);
    lines << WriteLine(config.System, SystemLine);
    return lines;
}

QStringList NamesCutBySave(const DeviceConfig &config)
{
    QStringList names;
    for (int o = 0; o < OutputCount; ++o) {
        if (config.Outputs[o].Name.size() > NameLength)
            names << Choices::Outputs().at(o);
    }
    for (int i = 0; i < InputCount; ++i) {
        if (config.Inputs[i].Name.size() > NameLength)
            names << Choices::Inputs().at(i);
    }
    return names;
}

QString NamesCutMessage(const QStringList &names)
{
    if (names.isEmpty())
        return QString();
    if (names.size() == 1)
        return QStringLiteral("%1's name was cut to %2 characters in the file.")
            .arg(names.constFirst())
            .arg(NameLength);
    const QString listed =
        names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + names.constLast();
    return QStringLiteral("The names of %1 were cut to %2 characters in the file.").arg(listed).arg(NameLength);
}

Result SaveConfigFile(const QString &path, const DeviceConfig &config)
{
    return TextFile::WriteLines(path, ConfigFileLines(config));
}

Result LoadConfigFile(const QByteArrayList &configLines, DeviceConfig &config, const QString &fileName)
{
    // A short file is refused whole: half a file over defaults, kept under the
    // user's file name, would be written over that file by the next save.
    if (configLines.size() < ConfigFileLineCount) {
        const QString name = fileName.isEmpty() ? QStringLiteral("The file") : fileName;
        return Result::Failure(QStringLiteral("%1 has %2 lines; a configuration file has %3.")
                                   .arg(name)
                                   .arg(configLines.size())
                                   .arg(ConfigFileLineCount));
    }

    // Anything else with enough lines (an exported command text, a list of
    // names) would load as a configuration of zeros, ready to be sent at
    // full level: only the header says a file is one.
    // An editor may have put a byte-order mark before it.
    if (WithoutByteOrderMark(configLines.constFirst()) != Header) {
        const QString name = fileName.isEmpty() ? QStringLiteral("The file") : fileName;
        return Result::Failure(
            QStringLiteral("%1 is not a QVR-1 configuration file: its first line is not the header (%2).")
                .arg(name, FirstBytes(configLines.constFirst())));
    }

    DeviceConfig loaded;
    int n = 2; // the version line is not examined
    for (OutputSettings &out : loaded.Outputs)
        ReadLine(configLines.at(n++), out, OutputLine);
    for (EqSettings &eq : loaded.Eq)
        ReadLine(configLines.at(n++), eq, EqLine);
    for (GroupSettings &group : loaded.Groups)
        ReadLine(configLines.at(n++), group, GroupLine);
    for (InputSettings &in : loaded.Inputs)
        ReadLine(configLines.at(n++), in, InputLine);
    ReadLine(configLines.at(n), loaded.System, SystemLine);

    config = loaded;
    return Result::Success();
}

namespace {

Result LoadRead(const Result &read, const QByteArrayList &lines, const QString &name, DeviceConfig &config,
                QByteArrayList *configLines)
{
    if (!read)
        return read;
    Result loaded = LoadConfigFile(lines, config, name);
    if (loaded && configLines) {
        *configLines = lines;
        configLines->first() = WithoutByteOrderMark(lines.constFirst());
    }
    return loaded;
}

} // namespace

Result OpenConfigFile(const QString &path, DeviceConfig &config, QByteArrayList *configLines)
{
    QByteArrayList lines;
    const Result read = TextFile::ReadLines(path, lines, ConfigFileLineCount);
    return LoadRead(read, lines, QFileInfo(path).fileName(), config, configLines);
}

Result OpenConfigFile(QIODevice &device, const QString &name, DeviceConfig &config, QByteArrayList *configLines)
{
    QByteArrayList lines;
    const Result read = TextFile::ReadLines(device, name, lines, ConfigFileLineCount);
    return LoadRead(read, lines, name, config, configLines);
}

qint32 ParseHex(const QByteArray &text, int digits)
{
    if (text.size() < digits)
        return 0;
    quint32 value = 0;
    for (int i = 0; i < digits; ++i) {
        const char c = text.at(i);
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return 0;
        value = value * 16 + static_cast<quint32>(digit);
    }
    return static_cast<qint32>(value);
}

bool ParseFlag(const QByteArray &text)
{
    return text == "0001";
}
