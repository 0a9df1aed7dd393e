#include "ConfigFile.h"

#include <QFileInfo>

#include "TextFile.h"

namespace {

constexpr int HexWidth = 4;
constexpr int NameWidth = 16;

const QByteArray Header = "MARLO ELECTRONICS QVR-1 CONFIG";
const QByteArray Version = "V1.01";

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
    QByteArray field = name.left(NameWidth);
    for (char &c : field) {
        if (static_cast<unsigned char>(c) < 32)
            c = ' ';
    }
    return field.leftJustified(NameWidth, ' ');
}

QByteArray Field(const QByteArray &line, int column, int width)
{
    return line.mid(column - 1, width);
}

qint32 HexAt(const QByteArray &line, int column)
{
    return ParseHex(Field(line, column, HexWidth), HexWidth);
}

bool FlagAt(const QByteArray &line, int column)
{
    return ParseFlag(Field(line, column, HexWidth));
}

QByteArray NameAt(const QByteArray &line, int column)
{
    QByteArray name = Field(line, column, NameWidth);
    // Unsigned: Latin-1 letters above 127 are part of the name.
    while (!name.isEmpty() && static_cast<unsigned char>(name.back()) <= 32)
        name.chop(1);
    return name;
}

} // namespace

QByteArrayList ConfigFileLines(const DeviceConfig &config)
{
    QByteArrayList lines;
    lines.reserve(ConfigFileLineCount);
    lines << Header << Version;
    for (const OutputSettings &out : config.Outputs) {
        lines << Flag(out.Stereo) + Name(out.Name) + Hex(out.MicEnables) + Hex(out.MicPriorities)
                     + Hex(out.PriorityInput) + Hex(out.LineEnables) + Hex(out.PageTrigger)
                     + Hex(out.Source) + Hex(out.Level) + Hex(out.MaxLevel) + Hex(out.MinLevel);
    }
    for (const EqSettings &eq : config.Eq)
        lines << Hex(eq.Treble) + Hex(eq.Mid) + Hex(eq.Bass);
    for (const GroupSettings &group : config.Groups)
        lines << Hex(group.Members) + Flag(group.Enabled);
    for (const InputSettings &in : config.Inputs)
        lines << Name(in.Name) + Hex(in.Gain);
    const SystemSettings &s = config.System;
    lines << Hex(s.MicGates) + Hex(s.MicPriorityAttenuation) + Hex(s.MicPriorityHold)
                 + Hex(s.MicPriorityRelease) + Hex(s.PagingMicOffset) + Flag(s.AccessContactsInput)
                 + Hex(s.PMPriorityAttenuation) + Hex(s.PMPriorityHold) + Hex(s.PMPriorityRelease)
                 + Hex(s.LinePriorityHold) + Hex(s.LinePriorityRelease) + Hex(s.PowerUpMode)
                 + Hex(s.ZoneOffset) + Flag(s.MuteContactsNO) + Hex(s.EMLevel) + Hex(s.EMSource);
    return lines;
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

    DeviceConfig loaded;
    int n = 2;  // the header and version lines are not examined
    for (OutputSettings &out : loaded.Outputs) {
        const QByteArray &line = configLines.at(n++);
        out.Stereo = FlagAt(line, 1);
        out.Name = NameAt(line, 5);
        out.MicEnables = HexAt(line, 21);
        out.MicPriorities = HexAt(line, 25);
        out.PriorityInput = HexAt(line, 29);
        out.LineEnables = HexAt(line, 33);
        out.PageTrigger = HexAt(line, 37);
        out.Source = HexAt(line, 41);
        out.Level = HexAt(line, 45);
        out.MaxLevel = HexAt(line, 49);
        out.MinLevel = HexAt(line, 53);
    }
    for (EqSettings &eq : loaded.Eq) {
        const QByteArray &line = configLines.at(n++);
        eq.Treble = HexAt(line, 1);
        eq.Mid = HexAt(line, 5);
        eq.Bass = HexAt(line, 9);
    }
    for (GroupSettings &group : loaded.Groups) {
        const QByteArray &line = configLines.at(n++);
        group.Members = HexAt(line, 1);
        group.Enabled = FlagAt(line, 5);
    }
    for (InputSettings &in : loaded.Inputs) {
        const QByteArray &line = configLines.at(n++);
        in.Name = NameAt(line, 1);
        in.Gain = HexAt(line, 17);
    }
    const QByteArray &line = configLines.at(n);
    SystemSettings &s = loaded.System;
    s.MicGates = HexAt(line, 1);
    s.MicPriorityAttenuation = HexAt(line, 5);
    s.MicPriorityHold = HexAt(line, 9);
    s.MicPriorityRelease = HexAt(line, 13);
    s.PagingMicOffset = HexAt(line, 17);
    s.AccessContactsInput = FlagAt(line, 21);
    s.PMPriorityAttenuation = HexAt(line, 25);
    s.PMPriorityHold = HexAt(line, 29);
    s.PMPriorityRelease = HexAt(line, 33);
    s.LinePriorityHold = HexAt(line, 37);
    s.LinePriorityRelease = HexAt(line, 41);
    s.PowerUpMode = HexAt(line, 45);
    s.ZoneOffset = HexAt(line, 49);
    s.MuteContactsNO = FlagAt(line, 53);
    s.EMLevel = HexAt(line, 57);
    s.EMSource = HexAt(line, 61);

    config = loaded;
    return Result::Success();
}

Result OpenConfigFile(const QString &path, DeviceConfig &config, QByteArrayList *configLines)
{
    QByteArrayList lines;
    if (Result read = TextFile::ReadLines(path, lines); !read)
        return read;
    Result loaded = LoadConfigFile(lines, config, QFileInfo(path).fileName());
    if (loaded && configLines)
        *configLines = lines;
    return loaded;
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
