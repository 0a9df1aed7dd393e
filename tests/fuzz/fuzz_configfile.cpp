// The configuration file loader fed arbitrary files: bytes, split into
// lines as File Open splits them, then loaded. A file is refused whole (too
// short, or without the header) or loads into a configuration that saves as
// a well-formed file and loads back to itself; a UTF-8 byte-order mark
// before the header is taken off. Read as a stream, the same
// bytes give the first 35 of those lines, or a refusal of the first line
// among them that is too long.

#include <cstddef>
#include <cstdint>

#include <QBuffer>
#include <QByteArray>
#include <QByteArrayList>

#include "ConfigFile.h"
#include "DeviceConfig.h"
#include "FuzzCheck.h"
#include "TextFile.h"

namespace {

// What a save does to a name: control characters blanked, trailing blanks
// lost on the way back.
QByteArray SavedName(QByteArray name)
{
    for (char &c : name) {
        if (static_cast<unsigned char>(c) < 32)
            c = ' ';
    }
    while (name.endsWith(' '))
        name.chop(1);
    return name;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QByteArrayList lines = TextFile::SplitLines(bytes);
    for (const QByteArray &line : lines)
        FUZZ_CHECK(!line.contains('\r') && !line.contains('\n'));

    QBuffer stream;
    stream.setData(bytes);
    FUZZ_CHECK(stream.open(QIODevice::ReadOnly));
    QByteArrayList streamed{"kept"};
    const Result read = TextFile::ReadLines(stream, QStringLiteral("fuzz.qvx"), streamed, ConfigFileLineCount);
    const QByteArrayList head = lines.mid(0, ConfigFileLineCount);
    qsizetype tooLong = -1;
    for (qsizetype n = 0; n < head.size() && tooLong < 0; ++n) {
        if (head.at(n).size() > TextFile::MaxLineLength)
            tooLong = n;
    }
    if (tooLong >= 0) {
        FUZZ_CHECK(!read.Ok);
        FUZZ_CHECK(read.Message
                   == QStringLiteral("Cannot read fuzz.qvx: line %1 is longer than %2 characters")
                          .arg(tooLong + 1)
                          .arg(TextFile::MaxLineLength));
        FUZZ_CHECK(streamed == QByteArrayList{"kept"});
    } else {
        FUZZ_CHECK(read.Ok);
        FUZZ_CHECK(streamed == head);
    }

    DeviceConfig before;
    before.Outputs[0].Name = "Before";
    DeviceConfig config = before;
    const Result loaded = LoadConfigFile(lines, config, QStringLiteral("fuzz.qvx"));
    // The header, after the UTF-8 byte-order mark an editor may put first.
    const auto isHeader = [&before](QByteArray first) {
        if (first.startsWith("\xEF\xBB\xBF"))
            first.remove(0, 3);
        return first == ConfigFileLines(before).constFirst();
    };
    if (!loaded) {
        FUZZ_CHECK(lines.size() < ConfigFileLineCount || !isHeader(lines.constFirst()));
        FUZZ_CHECK(!loaded.Message.isEmpty());
        FUZZ_CHECK(config == before);
        return 0;
    }
    FUZZ_CHECK(lines.size() >= ConfigFileLineCount);
    FUZZ_CHECK(isHeader(lines.constFirst()));

    static const int widths[] = {30, 5,  56, 56, 56, 56, 56, 56, 56, 56, 56, 56, 56, 56, 12, 12, 12, 12,
                                 12, 12, 12, 12, 8,  8,  8,  8,  20, 20, 20, 20, 20, 20, 20, 20, 64};
    const QByteArrayList saved = ConfigFileLines(config);
    FUZZ_CHECK(saved.size() == ConfigFileLineCount);
    for (int i = 0; i < ConfigFileLineCount; ++i)
        FUZZ_CHECK(saved.at(i).size() == widths[i]);

    DeviceConfig again;
    FUZZ_CHECK(LoadConfigFile(saved, again));
    DeviceConfig expected = config;
    for (OutputSettings &out : expected.Outputs)
        out.Name = SavedName(out.Name);
    for (InputSettings &in : expected.Inputs)
        in.Name = SavedName(in.Name);
    FUZZ_CHECK(again == expected);
    return 0;
}
