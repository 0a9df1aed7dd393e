/*
 * Checks how a DeviceConfig becomes the 35-line text of a configuration file and comes back from
 * it. One sample configuration, built in code, is held against the bytes of sample.qvx in both
 * directions, and most other tests change one line, name or value and look at what the writer or
 * the reader makes of it. SaveConfigFile and OpenConfigFile go through real files in a temporary
 * folder, while ConfigFileLines and LoadConfigFile work on lines in memory. Refused loads and
 * failed saves are checked for what they leave untouched as well as for their message. Qt Test
 * runs the private slots and calls a slot once for each row of its _data partner.
 */
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "CommandExport.h"
#include "ConfigFile.h"
#include "DeviceConfig.h"
#include "TestFiles.h"
#include "TextFile.h"

namespace {

// QVR1_TEST_DATA has to be a string literal, since it is joined to the slash at compile time.
QString DataFile(const char *name)
{
    return QStringLiteral(QVR1_TEST_DATA "/") + QLatin1String(name);
}

// What data/sample.qvx holds, written out field by field.
DeviceConfig SampleConfig()
{
    // Fields not set below keep the defaults of DeviceConfig, so a changed default also changes
    // what sample.qvx has to hold.
    DeviceConfig c;
    OutputSettings &z1 = c.Outputs[0];
    z1.Stereo = true;
    z1.Name = "Reception";
    z1.MicEnables = 1;
    z1.MicPriorities = 1;
    z1.PageTrigger = 1;
    z1.Level = 20;
    OutputSettings &z2 = c.Outputs[1];
    z2.Stereo = false;
    z2.Name = "Bar";
    z2.MicEnables = 2;
    z2.PriorityInput = 3;
    z2.LineEnables = 0xF0;
    z2.Source = 1;
    z2.Level = 62;
    z2.MaxLevel = 5;
    OutputSettings &z3 = c.Outputs[2];
    // Exactly 16 characters, so the name fills its field and no padding follows it.
    z3.Name = "Restaurant Hall1";
    z3.MicEnables = 0;
    z3.PageTrigger = 2;
    z3.Source = 7;
    // An empty name is stored as 16 blanks and has to load as empty, not as a default name.
    c.Outputs[7].Name = "";
    c.Outputs[7].Level = 62;
    // Outputs holds the zones first and the groups after them: index 8 is Group 1.
    c.Outputs[8].Source = 4;
    c.Outputs[8].Level = 40;
    c.Eq[1] = EqSettings{0, 7, 14};
    c.Groups[0] = GroupSettings{3, true};
    c.Groups[2] = GroupSettings{0xFF, false};
    c.Inputs[1] = InputSettings{"CD Player", 0};
    c.Inputs[2].Gain = 24;
    SystemSettings &s = c.System;
    s.PagingMicOffset = 3;
    s.LinePriorityRelease = 1;
    s.PowerUpMode = 2;
    s.ZoneOffset = 4;
    s.MuteContactsNO = false;
    s.EMLevel = 10;
    s.EMSource = 5;
    return c;
}

// A loaded configuration after one field of the sample was changed: `line`
// is counted from 1 and `column` from 1, as the file format counts them.
QByteArrayList SampleLinesWith(int line, int column, const QByteArray &text)
{
    QByteArrayList lines = TextFile::SplitLines(ReadBytes(DataFile("sample.qvx")));
    QByteArray &l = lines[line - 1];
    l.replace(column - 1, text.size(), text);
    return lines;
}

} // namespace

// The tests share nothing but the temporary folder, so they can run alone or in another order as
// long as their file names stay apart.
class TestConfigFile : public QObject
{
    Q_OBJECT

private slots:
    void saveWritesTheFormat();
    void openReadsTheFormat_data();
    void openReadsTheFormat();
    void roundTrip();
    void everyFieldAtItsColumn();
    void fields_data();
    void fields();
    void namesOnLoad_data();
    void namesOnLoad();
    void refusedFile_data();
    void refusedFile();
    void linesAfterTheLastAreIgnored();
    void foreignFileReadsAsZero();
    void outOfRangeValuesKeepTheWidth();
    void namesCutBySave_data();
    void namesCutBySave();
    void awkwardNamesKeepTheLines_data();
    void awkwardNamesKeepTheLines();
    void failedSaveKeepsTheOldFile_data();
    void failedSaveKeepsTheOldFile();

private:
    // Lives for the whole run, so files written by one test are still there for the next. The
    // "missing file" row of refusedFile relies on no test writing missing.qvx here.
    QTemporaryDir m_dir;
};

// Compares bytes, not fields, so padding, hex case and line endings count too.
void TestConfigFile::saveWritesTheFormat()
{
    const QString path = m_dir.filePath(QStringLiteral("saved.qvx"));
    QVERIFY(SaveConfigFile(path, SampleConfig()));
    QCOMPARE(ReadBytes(path), ReadBytes(DataFile("sample.qvx")));
    QCOMPARE(ConfigFileLines(SampleConfig()).size(), ConfigFileLineCount);
}

void TestConfigFile::openReadsTheFormat_data()
{
    QTest::addColumn<QByteArray>("ending");
    QTest::addColumn<QByteArray>("first");
    QTest::newRow("CR LF") << QByteArray("\r\n") << QByteArray();
    QTest::newRow("LF") << QByteArray("\n") << QByteArray();
    QTest::newRow("CR") << QByteArray("\r") << QByteArray();
    // The mark stands before the header, so a reader that kept it would refuse the file at its
    // first line.
    QTest::newRow("UTF-8 byte-order mark first") << QByteArray("\r\n") << QByteArray("\xEF\xBB\xBF");
}

void TestConfigFile::openReadsTheFormat()
{
    QFETCH(QByteArray, ending);
    QFETCH(QByteArray, first);
    QByteArray bytes = ReadBytes(DataFile("sample.qvx"));
    // Without CR LF in the sample the replacement below would find nothing, and the LF and CR rows
    // would pass without testing their endings.
    QVERIFY(bytes.endsWith("\r\n"));
    bytes.replace("\r\n", ending);
    bytes.prepend(first);
    const QString path = m_dir.filePath(QStringLiteral("ending.qvx"));
    QVERIFY(WriteBytes(path, bytes));

    DeviceConfig config;
    config.System.DeviceVersion = "1.05"; // a file never carries it
    QByteArrayList lines;
    const Result result = OpenConfigFile(path, config, &lines);
    QVERIFY2(result, qPrintable(result.Message));
    QCOMPARE(config, SampleConfig());
    QCOMPARE(lines.size(), ConfigFileLineCount);
    // The header comes back without its line ending and without the byte-order mark.
    QCOMPARE(lines.first(), QByteArray("MARLO ELECTRONICS QVR-1 CONFIG"));
}

void TestConfigFile::roundTrip()
{
    DeviceConfig config = SampleConfig();
    // Trailing blanks look the same as the padding of the field, and a trailing tab is trimmed
    // with them, so both names come back shorter. The expected configuration below differs from
    // the saved one in these two names only.
    config.Outputs[4].Name = "Garden  ";
    config.Outputs[5].Name = "Pool\t";
    config.Inputs[7].Name = "Caf\xe9"; // Latin-1 above 127 is not trimmed
    config.System.MicGates = 0x0A;
    const QString path = m_dir.filePath(QStringLiteral("round.qvx"));
    QVERIFY(SaveConfigFile(path, config));

    DeviceConfig loaded;
    QVERIFY(OpenConfigFile(path, loaded));
    DeviceConfig expected = config;
    expected.Outputs[4].Name = "Garden";
    expected.Outputs[5].Name = "Pool";
    QCOMPARE(loaded, expected);
}

// Every field of a line holds a value of its own, so two fields that swap
// places (in the writer or the reader) show. The expected lines are the
// layout of the format, column by column.
void TestConfigFile::everyFieldAtItsColumn()
{
    DeviceConfig config;
    // Filled by position: the flag, the name, then nine numbers in the order in which the line
    // stores them. Reordering the members of OutputSettings would change what this test means.
    config.Outputs[0] = OutputSettings{true, "Out", 1, 2, 3, 4, 5, 6, 7, 8, 9};
    config.Eq[0] = EqSettings{1, 2, 3};
    config.Groups[0] = GroupSettings{5, true};
    config.Inputs[0] = InputSettings{"In", 6};
    SystemSettings &s = config.System;
    s.MicGates = 1;
    s.MicPriorityAttenuation = 2;
    s.MicPriorityHold = 3;
    s.MicPriorityRelease = 4;
    s.PagingMicOffset = 5;
    // A flag can only show as 0001 or 0000, so this sixth field repeats the text of the first one.
    s.AccessContactsInput = true;
    s.PMPriorityAttenuation = 7;
    s.PMPriorityHold = 8;
    s.PMPriorityRelease = 9;
    s.LinePriorityHold = 10;
    s.LinePriorityRelease = 11;
    s.PowerUpMode = 12;
    s.ZoneOffset = 13;
    s.MuteContactsNO = false;
    s.EMLevel = 15;
    s.EMSource = 16;

    const QByteArrayList lines = ConfigFileLines(config);
    // The index is the place in the file counted from 0: header, version line, 12 outputs from 2,
    // 8 equalizers from 14, 4 groups from 22, 8 inputs from 26 and the system line at 34, which
    // makes 35. An output line is 4 flag columns, 16 name columns and nine fields of 4, together
    // 56.
    QCOMPARE(lines.at(2), QByteArray("0001Out             000100020003000400050006000700080009"));
    QCOMPARE(lines.at(14), QByteArray("000100020003"));
    QCOMPARE(lines.at(22), QByteArray("00050001"));
    QCOMPARE(lines.at(26), QByteArray("In              0006"));
    // Sixteen fields of four digits. EMLevel 15 is the fifteenth, so it starts at offset 56 and
    // reads 000F; EMSource 16 follows at offset 60 as 0010.
    QCOMPARE(lines.at(34), QByteArray("000100020003000400050001000700080009000A000B000C000D0000000F0010"));

    DeviceConfig loaded;
    QVERIFY(LoadConfigFile(lines, loaded));
    QCOMPARE(loaded, config);
}

// Each row overwrites a piece of the sample and names the field to look at. The rows that expect 0
// change fields that are not 0 in the sample, so the 0 has to come from the new text.
void TestConfigFile::fields_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("expected");

    QTest::newRow("lower-case hex") << 3 << 45 << QByteArray("003e") << "Level" << 0x3E;
    QTest::newRow("mixed-case hex") << 3 << 33 << QByteArray("00aB") << "LineEnables" << 0xAB;
    // One bad character voids the whole field: the result is 0, not the 3 that stands after the
    // blank.
    QTest::newRow("blank in hex") << 3 << 45 << QByteArray("00 3") << "Level" << 0;
    // A general number parser such as QByteArray::toInt would take the sign and return -1; the
    // format knows digits only.
    QTest::newRow("sign in hex") << 3 << 45 << QByteArray("-001") << "Level" << 0;
    QTest::newRow("letter past F") << 29 << 17 << QByteArray("000G") << "Gain" << 0;
    // A flag is not "any number but 0": 0002 reads as false, and so does a 1 that is not written
    // as 0001.
    QTest::newRow("flag 0002") << 3 << 1 << QByteArray("0002") << "Stereo" << 0;
    QTest::newRow("flag 1") << 3 << 1 << QByteArray("1   ") << "Stereo" << 0;
    QTest::newRow("flag 0001") << 4 << 1 << QByteArray("0001") << "Stereo2" << 1;
    QTest::newRow("EMLevel alone") << 35 << 57 << QByteArray("0045") << "EMLevel" << 0x45;
    // The same edit as in the row before, seen from the neighbouring field: EMSource still has the
    // sample's 5, so the two fields do not overlap.
    QTest::newRow("EMLevel keeps EMSource") << 35 << 57 << QByteArray("0045") << "EMSource" << 5;
    QTest::newRow("EMSource alone") << 35 << 61 << QByteArray("000C") << "EMSource" << 12;
    QTest::newRow("EMSource keeps EMLevel") << 35 << 61 << QByteArray("000C") << "EMLevel" << 10;
}

void TestConfigFile::fields()
{
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(QByteArray, text);
    QFETCH(QString, field);
    QFETCH(int, expected);

    DeviceConfig config;
    QVERIFY(LoadConfigFile(SampleLinesWith(line, column, text), config));
    // Flags are stored as 0 or 1 here, so that one integer column can hold the expected value of
    // any row.
    const QHash<QString, int> values{
        {QStringLiteral("Level"), config.Outputs[0].Level},
        {QStringLiteral("LineEnables"), config.Outputs[0].LineEnables},
        {QStringLiteral("Stereo"), config.Outputs[0].Stereo},
        {QStringLiteral("Stereo2"), config.Outputs[1].Stereo},
        {QStringLiteral("Gain"), config.Inputs[2].Gain},
        {QStringLiteral("EMLevel"), config.System.EMLevel},
        {QStringLiteral("EMSource"), config.System.EMSource},
    };
    // QHash::value returns 0 for an unknown key, so a misspelt field name would pass in the rows
    // that expect 0.
    QVERIFY(values.contains(field));
    QCOMPARE(values.value(field), expected);
}

void TestConfigFile::namesOnLoad_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("name");

    // Output line 5 (zone 3): flag, then the 16 name columns.
    const QByteArray rest = "00000000000000FF00020007003D0000003E";
    // All 16 columns are used: the name ends right where the first number begins, and no digit may
    // slip into it.
    QTest::newRow("16 characters") << "0000ABCDEFGHIJKLMNOP" + rest << QByteArray("ABCDEFGHIJKLMNOP");
    QTest::newRow("empty") << "0000                " + rest << QByteArray();
    // Only the end of a name is trimmed; the leading blank and the two in the middle belong to it.
    QTest::newRow("inner blanks kept") << "0000 A  B           " + rest << QByteArray(" A  B");
    QTest::newRow("trailing controls") << QByteArray("0000Hall\t\x01\x1f          ") + rest << QByteArray("Hall");
    // Where char is signed, the byte E9 is negative, so comparing it with a blank as a plain char
    // would trim it like a control character.
    QTest::newRow("Latin-1 last") << QByteArray("0000Caf\xe9            ") + rest << QByteArray("Caf\xe9");
    // The line ends inside the flag, so the name and the numbers are missing altogether. This is
    // no reason to refuse the file.
    QTest::newRow("short flag and name") << QByteArray("00") << QByteArray();
    QTest::newRow("empty line") << QByteArray() << QByteArray();
}

void TestConfigFile::namesOnLoad()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, name);

    QByteArrayList lines = TextFile::SplitLines(ReadBytes(DataFile("sample.qvx")));
    // Index 4 is the third output line, after the header, the version line and two zones. The
    // whole line is replaced because the rows differ in length.
    lines[4] = line;
    DeviceConfig config;
    QVERIFY(LoadConfigFile(lines, config));
    QCOMPARE(config.Outputs[2].Name, name);
    // Picks the rows of 2 and 0 characters. Fields past the end of a line read as false and 0, and
    // do not keep a default.
    if (line.size() < 8) {
        QCOMPARE(config.Outputs[2].Stereo, false);
        QCOMPARE(config.Outputs[2].MinLevel, 0);
    }
}

// A file is refused for two reasons besides a failed read: fewer than 35 lines, or a first line
// that is not the header. Rows meant for the second reason need at least 35 lines, or they would
// get the message of the first.
void TestConfigFile::refusedFile_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");

    const QByteArray sample = ReadBytes(DataFile("sample.qvx"));
    const QString notHeader = QStringLiteral(" is not a QVR-1 configuration file: its first line is not the header ");
    QTest::newRow("34 lines") << "short.qvx" << ReadBytes(DataFile("short.qvx"))
                              << "short.qvx has 34 lines; a configuration file has 35.";
    QTest::newRow("empty file") << "empty.qvx" << QByteArray() << "empty.qvx has 0 lines; a configuration file has 35.";
    // The bytes are unused here, as the test does not write this file. The message is only the
    // beginning of the real one, since a reason may follow.
    QTest::newRow("missing file") << "missing.qvx" << QByteArray() << "Cannot read missing.qvx";

    // An export of the same configuration: 345 framed commands, no header.
    const QString exported = m_dir.filePath(QStringLiteral("export.txt"));
    QVERIFY(CommandExport::ExportCommands(SampleConfig(), exported));
    // With 35 lines or fewer, the row below might be refused for its length and say nothing about
    // the header check.
    QVERIFY(TextFile::SplitLines(ReadBytes(exported)).size() > ConfigFileLineCount);
    QTest::newRow("exported command text")
        << "hotel.txt" << ReadBytes(exported)
        << QStringLiteral("hotel.txt") + notHeader + "(it starts with \"<Z1,L=Reception \"...).";

    QByteArray lower = sample;
    // The header has to match in case too. The message quotes the first 16 bytes of the line, here
    // "marlo electronic".
    lower.replace("MARLO ELECTRONICS QVR-1 CONFIG", "marlo electronics qvr-1 config");
    QTest::newRow("header in lower case")
        << "lower.qvx" << lower
        << QStringLiteral("lower.qvx") + notHeader + "(it starts with \"marlo electronic\"...).";
    QByteArray blank = sample;
    // The blank lies beyond the 16 quoted bytes, so the message shows the same beginning as a good
    // header would have.
    blank.replace("CONFIG\r\n", "CONFIG \r\n");
    QTest::newRow("blank after the header")
        << "blank.qvx" << blank
        << QStringLiteral("blank.qvx") + notHeader + "(it starts with \"MARLO ELECTRONIC\"...).";
    // The header is not searched for: as the second line of 36 it does not count.
    QTest::newRow("empty line before the header")
        << "late.qvx"
        << "\r\n" + sample << QStringLiteral("late.qvx") + notHeader + "(it is empty).";
    // What an editor that saves UTF-16 puts first, with its own mark.
    QByteArray wide = "\xFF\xFE";
    // Puts a zero byte after each character, which is UTF-16 with the low byte first. The message
    // quotes 16 bytes, the two of the mark and seven such pairs, with the unprintable ones written
    // as \x and two hex digits. The sample appended below keeps the line count high enough for the
    // header check to decide.
    for (const char c : QByteArray("MARLO ELECTRONICS QVR-1 CONFIG\r\n"))
        wide += QByteArray(1, c) + '\0';
    QTest::newRow("UTF-16") << "wide.qvx" << wide + sample
                            << QStringLiteral("wide.qvx") + notHeader
                                   + "(it starts with \"\\xFF\\xFEM\\x00A\\x00R\\x00L\\x00O\\x00 \\x00E\\x00\"...).";
}

// Refused whole: the configuration and the lines stay as they were.
void TestConfigFile::refusedFile()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    const QString path = m_dir.filePath(fileName);
    if (fileName != QLatin1String("missing.qvx"))
        QVERIFY(WriteBytes(path, bytes));

    // Not a default configuration, so a load that cleared its target before refusing the file
    // would show.
    const DeviceConfig before = SampleConfig();
    DeviceConfig config = before;
    QByteArrayList lines{"kept"};
    const Result result = OpenConfigFile(path, config, &lines);
    QVERIFY(!result);
    // Compared by its beginning, because the row for the missing file leaves out what follows the
    // file name.
    QVERIFY2(result.Message.startsWith(message), qPrintable(result.Message));
    QCOMPARE(config, before);
    QCOMPARE(lines, QByteArrayList{"kept"});
}

// The line count is a minimum: 34 lines are refused, while lines after the 35th do no harm.
void TestConfigFile::linesAfterTheLastAreIgnored()
{
    DeviceConfig config;
    QByteArrayList lines;
    QVERIFY(OpenConfigFile(DataFile("long.qvx"), config, &lines));
    // The 36th is not even read.
    QCOMPARE(lines, TextFile::SplitLines(ReadBytes(DataFile("sample.qvx"))));
    QCOMPARE(config, SampleConfig());
}

// Past the header nothing is checked, the version line included: fields
// that are not valid read as 0 or false.
void TestConfigFile::foreignFileReadsAsZero()
{
    QByteArrayList lines{"MARLO ELECTRONICS QVR-1 CONFIG"};
    while (lines.size() < ConfigFileLineCount)
        lines << "Lorem ipsum dolor sit amet, consectetur adipiscing elit";
    DeviceConfig config;
    QVERIFY(LoadConfigFile(lines, config));
    // Offsets 4 to 19 of the sentence; a name is taken as it stands, whatever it says.
    QCOMPARE(config.Outputs[0].Name, QByteArray("m ipsum dolor si"));
    QCOMPARE(config.Outputs[0].Stereo, false);
    // Offsets 32 to 35 hold "ecte". Two of these are hex digits, but the field still reads as 0
    // and not as a part of it.
    QCOMPARE(config.Outputs[0].LineEnables, 0);
    QCOMPARE(config.Inputs[0].Gain, 0);
    QCOMPARE(config.System.AccessContactsInput, false);
    // The sentence has 55 characters and EMSource starts at offset 60, so this field is missing
    // rather than invalid.
    QCOMPARE(config.System.EMSource, 0);
}

void TestConfigFile::outOfRangeValuesKeepTheWidth()
{
    // A read-back stores -1 where a reply matched no entry.
    DeviceConfig config;
    config.Outputs[0].Level = -1;
    config.Eq[0].Bass = -1;
    // Five hex digits for a field of four: the low 16 bits are kept, so 12345 is written as 2345.
    // A fifth digit would push the rest of a line out of its columns.
    config.Inputs[0].Gain = 0x12345;
    config.System.EMSource = 256;
    const QByteArrayList lines = ConfigFileLines(config);
    QCOMPARE(lines[2].mid(44, 4), QByteArray("FFFF"));
    QCOMPARE(lines[2].size(), 56);
    QCOMPARE(lines[14], QByteArray("00070007FFFF"));
    QCOMPARE(lines[26], QByteArray("Input 1         2345"));
    QCOMPARE(lines[34].mid(60), QByteArray("0100"));

    DeviceConfig loaded;
    QVERIFY(LoadConfigFile(lines, loaded));
    // The file has no sign, so -1 goes out as FFFF and comes back as 65535. Such a value does not
    // survive a round trip.
    QCOMPARE(loaded.Outputs[0].Level, 0xFFFF);
    QCOMPARE(loaded.System.EMSource, 256);
}

void TestConfigFile::awkwardNamesKeepTheLines_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QByteArray>("loaded");
    QTest::newRow("20 characters") << QByteArray("ABCDEFGHIJKLMNOPQRST") << QByteArray("ABCDEFGHIJKLMNOP")
                                   << QByteArray("ABCDEFGHIJKLMNOP");
    // CR and LF become one blank each, so "Main" and "Hall" end up two blanks apart: 4 + 2 + 4
    // characters and 6 of padding.
    QTest::newRow("line break") << QByteArray("Main\r\nHall") << QByteArray("Main  Hall      ")
                                << QByteArray("Main  Hall");
    // The blank that replaces the line break is at the end, where loading cannot tell it from
    // padding and trims it.
    QTest::newRow("trailing line break") << QByteArray("Hall\n") << QByteArray("Hall            ")
                                         << QByteArray("Hall");
}

void TestConfigFile::awkwardNamesKeepTheLines()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, field);
    QFETCH(QByteArray, loaded);

    DeviceConfig config;
    // Outputs[3] is written to lines[5] and Inputs[5] to lines[31], so both kinds of name field
    // are covered.
    config.Outputs[3].Name = name;
    config.Inputs[5].Name = name;
    const QString path = m_dir.filePath(QStringLiteral("names.qvx"));
    QVERIFY(SaveConfigFile(path, config));

    const QByteArrayList lines = TextFile::SplitLines(ReadBytes(path));
    // A line break written as it is would split a line in two and move all later lines to the
    // wrong place.
    QCOMPARE(lines.size(), ConfigFileLineCount);
    QCOMPARE(lines[5].mid(4, 16), field);
    QCOMPARE(lines[5].size(), 56);
    QCOMPARE(lines[31].left(16), field);
    QCOMPARE(lines[31].size(), 20);

    DeviceConfig back;
    QVERIFY(OpenConfigFile(path, back));
    QCOMPARE(back.Outputs[3].Name, loaded);
    QCOMPARE(back.Inputs[5].Name, loaded);
    // The line after the awkward name still loads as it was.
    QCOMPARE(back.Outputs[4], config.Outputs[4]);
}

void TestConfigFile::namesCutBySave_data()
{
    // Indexes count from 0 and the message counts from 1. Outputs from 8 on are groups, so 9 is
    // Group 2 and 11 is Group 4.
    QTest::addColumn<QList<int>>("outputs");
    QTest::addColumn<QList<int>>("inputs");
    QTest::addColumn<QString>("message");
    // Nothing was cut, so the message is empty.
    QTest::newRow("16 characters fit") << QList<int>{} << QList<int>{} << QString();
    QTest::newRow("one zone") << QList<int>{2} << QList<int>{} << "Zone 3's name was cut to 16 characters in the file.";
    QTest::newRow("a group and an input")
        << QList<int>{9} << QList<int>{7} << "The names of Group 2 and Input 8 were cut to 16 characters in the file.";
    QTest::newRow("three") << QList<int>{0, 11} << QList<int>{0}
                           << "The names of Zone 1, Group 4 and Input 1 were cut to 16 characters in the file.";
}

// A name from the mixer may be longer than its field: the save keeps what
// fits and says whose names it cut.
void TestConfigFile::namesCutBySave()
{
    QFETCH(QList<int>, outputs);
    QFETCH(QList<int>, inputs);
    QFETCH(QString, message);
    DeviceConfig config;
    // All names start at exactly the allowed length, which must not be reported; only those
    // replaced below are too long.
    for (OutputSettings &out : config.Outputs)
        out.Name = QByteArray(NameLength, 'o');
    for (InputSettings &in : config.Inputs)
        in.Name = QByteArray(NameLength, 'i');
    // 17 characters, one too many: the file keeps "A name of 17 cha" and loses the "r".
    for (const int o : outputs)
        config.Outputs[o].Name = "A name of 17 char";
    for (const int i : inputs)
        config.Inputs[i].Name = "A much longer name than any field holds";

    // The names are worked out from the configuration alone; the cut itself happens in
    // ConfigFileLines, so the loop below checks that both agree.
    QCOMPARE(NamesCutMessage(NamesCutBySave(config)), message);
    DeviceConfig back;
    QVERIFY(LoadConfigFile(ConfigFileLines(config), back));
    for (const int o : outputs)
        QCOMPARE(back.Outputs[o].Name, QByteArray("A name of 17 cha"));
    for (const int i : inputs)
        QCOMPARE(back.Inputs[i].Name, QByteArray("A much longer na"));
}

void TestConfigFile::failedSaveKeepsTheOldFile_data()
{
    // Tests run as root, where permission bits stop no write: the targets
    // here fail for everyone.
    QTest::addColumn<QString>("target");
    QTest::newRow("a folder of that name") << "folder.qvx";
    QTest::newRow("inside a missing folder") << "missing/inside.qvx";
    QTest::newRow("inside a file") << "plain.qvx/inside.qvx";
}

void TestConfigFile::failedSaveKeepsTheOldFile()
{
    QFETCH(QString, target);
    // A folder of its own, not m_dir, so that its list of entries is known before and after the
    // save.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.qvx")));
    const QString plain = dir.filePath(QStringLiteral("plain.qvx"));
    QVERIFY(QFile::copy(DataFile("sample.qvx"), plain));
    const QString path = dir.filePath(target);
    // Hidden entries are listed too, so a temporary file left behind under a dotted name would
    // show.
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

    const Result result = SaveConfigFile(path, DeviceConfig());
    QVERIFY(!result);
    QVERIFY2(result.Message.startsWith(QStringLiteral("Cannot write ")), qPrintable(result.Message));
    // The system's reason follows the file name.
    QVERIFY2(result.Message.section(QStringLiteral(": "), 1).size() > 0, qPrintable(result.Message));
    // In the last row this file stands in the path as if it were a folder; its bytes have to be
    // the same as before.
    QCOMPARE(ReadBytes(plain), ReadBytes(DataFile("sample.qvx")));
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("folder.qvx"))).isDir());
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
}

// The .moc file has to be included after the class, because Q_OBJECT is used in a source file and
// not in a header.
QVR_TEST_GUILESS_MAIN(TestConfigFile)
#include "tst_configfile.moc"
