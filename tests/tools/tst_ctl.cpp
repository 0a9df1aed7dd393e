/*
 * Checks qvr1ctl from outside: most tests run the built program as a child process and compare its
 * exit code, standard output and standard error with what is expected. The option spellings and
 * the forms of --only are instead parsed inside the test. Tests with many cases take their rows
 * from the _data slot of the same name. The sample files are read where they lie, and files that a
 * test makes go to one temporary folder; the last two tests instead write the settings that the
 * program reads when it starts.
 */
#include <sys/stat.h>

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "Choices.h"
#include "CommandExport.h"
#include "ConfigFile.h"
#include "ConfigReport.h"
#include "CtlArguments.h"
#include "CtlProcess.h"
#include "PortNames.h"
#include "QvrVersion.h"
#include "SettingsStore.h"
#include "TestFiles.h"

namespace {

// The folder and the slash are joined into one literal when compiling, so QVR1_CTL_DATA must be
// defined as a quoted string. Nothing is checked here: a name that does not exist gives a path all
// the same, which the tests of missing files use.
QString Data(const char *name)
{
    return QStringLiteral(QVR1_CTL_DATA "/") + QLatin1String(name);
}

// "Zone 1/Level" -> "-20 dB", from the headings and indented lines of show.
QHash<QString, QString> ShowTable(const QByteArray &out)
{
    QHash<QString, QString> table;
    QString section;
    for (const QByteArray &raw : out.split('\n')) {
        const QString line = QString::fromLocal8Bit(raw);
        if (line.isEmpty())
            continue;
        // A line that does not start with a space is a heading and stays the section for the
        // indented lines below it, until the next heading.
        if (!line.startsWith(QLatin1Char(' '))) {
            section = line;
            continue;
        }
        // For "  Level: -20 dB" the colon is at 7: five characters from 2 on give "Level", and the
        // text from 9 on gives "-20 dB". The first ": " divides the line, so a value may hold
        // another one. A setting told twice under one heading keeps the later value.
        const qsizetype colon = line.indexOf(QStringLiteral(": "));
        table.insert(section + QLatin1Char('/') + line.mid(2, colon - 2), line.mid(colon + 2));
    }
    return table;
}

} // namespace

class TestCtl : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls the private slots in the order they are declared and fills the table of a test
    // from its _data slot first. A test function must stand in this section to be run.
    void badUsage_data();
    void badUsage();
    void help_data();
    void help();
    void optionSpellings_data();
    void optionSpellings();
    void onlyForms_data();
    void onlyForms();
    void exportMatchesTheExportFunction();
    void standardInputAndFifos();
    void show_data();
    void show();
    void showLeavesOutWhatIsNeverSent();
    void diffOfAFileWithItself();
    void dashesEndTheOptions();
    void newSetGet();
    void setRefuses_data();
    void setRefuses();
    void setInPlaceLosesNoLines();
    void diffListsTheDifferences();
    void fileFailures_data();
    void fileFailures();
    void portsListsTheAssignedDevices();
    void unreadableStoreIsSaid();

private:
    // One folder for the whole run, removed with this object. What one test or row leaves behind
    // is still there for the next, so tests use names of their own or clear an old file first.
    QTemporaryDir m_dir;
};

// Each row holds a command line and a part of the message it must cause. The test looks for that
// part anywhere on standard error, so a row may leave out the start or the end of the sentence.
void TestCtl::badUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // This file reads well, as the show tests prove with exit status 0, so a row that names it can
    // fail on its arguments and not on the file.
    const QString sample = Data("sample.qvx");
    QTest::newRow("nothing") << QStringList{} << "no subcommand given";
    QTest::newRow("unknown subcommand") << QStringList{"load", sample} << "there is no subcommand \"load\"";
    QTest::newRow("show without a file") << QStringList{"show"} << "show needs a configuration file";
    QTest::newRow("diff with one file") << QStringList{"diff", sample} << "diff needs two configuration files";
    QTest::newRow("show with two files") << QStringList{"show", sample, sample} << "unexpected argument";
    QTest::newRow("send without a port") << QStringList{"send", sample} << "send needs --port";
    QTest::newRow("read without -o") << QStringList{"read", "--port", "COM1"} << "read needs -o";
    QTest::newRow("port without a value") << QStringList{"version", "--port"} << "--port needs a value";
    QTest::newRow("port twice") << QStringList{"reset", "--port", "COM1", "--port", "COM2"} << "--port given twice";
    QTest::newRow("export takes no port")
        << QStringList{"export", sample, "--port", "COM1"} << "export does not take --port";
    QTest::newRow("zone 9") << QStringList{"send", sample, "--port", "COM1", "--only", "zone", "9"}
                            << "--only zone takes a number from 1 to 8, not \"9\"";
    QTest::newRow("group 0") << QStringList{"send", sample, "--port", "COM1", "--only", "group", "0"}
                             << "--only group takes a number from 1 to 4";
    QTest::newRow("input without number") << QStringList{"send", sample, "--port", "COM1", "--only", "input"}
                                          << "--only input needs a number from 1 to 8";
    QTest::newRow("unknown part") << QStringList{"send", sample, "--port", "COM1", "--only", "eq"}
                                  << "--only takes all, outputs, inputs, system";
    // Keys on the command line would show in every user's process list.
    QTest::newRow("key on the command line")
        << QStringList{"key", "--port", "COM1", "1234"} << "unexpected argument \"1234\"";
    QTest::newRow("unknown option") << QStringList{"key", "--port", "COM1", "--old", "1234"} << "unknown option --old";
    QTest::newRow("help for nothing") << QStringList{"help", "flash"} << "there is no subcommand \"flash\"";
    QTest::newRow("ports takes no port") << QStringList{"ports", "--port", "COM1"} << "ports does not take --port";
    QTest::newRow("only ports probes") << QStringList{"version", "--port", "auto", "--probe"}
                                       << "version does not take --probe";
    // --probe stands alone, so COM1 is not taken as its value but is left over as a word that
    // ports has no use for.
    QTest::newRow("probe takes no value") << QStringList{"ports", "--probe", "COM1"} << "unexpected argument \"COM1\"";
    // A port that is no name the tool knows and no path, told before a
    // file is read or a port opened.
    const QString forms = QStringLiteral("--port takes COM1 to COM4, the path of a serial device such as "
                                         "/dev/ttyUSB0, auto, tcp://HOST:PORT, telnet://HOST:PORT or "
                                         "rfc2217://HOST:PORT, not ");
    QTest::newRow("device without its folder")
        << QStringList{"send", sample, "--port", "ttyUSB0"} << "send: " + forms + "\"ttyUSB0\"";
    QTest::newRow("COM5") << QStringList{"version", "--port", "COM5"} << "version: " + forms + "\"COM5\"";
    QTest::newRow("auto in capitals") << QStringList{"read", "--port", "AUTO", "-o", "x.qvx"}
                                      << "read: " + forms + "\"AUTO\"";
    QTest::newRow("quiet and verbose") << QStringList{"version", "--port", "COM1", "--quiet", "--verbose"}
                                       << "version: --quiet cannot be given with --verbose";
    // Both would go to standard output, where the JSON object and the configuration could not be
    // told apart.
    QTest::newRow("json where it writes the file")
        << QStringList{"read", "--port", "COM1", "-o", "-", "--json"} << "read: --json and -o - would both write";
    QTest::newRow("json on export") << QStringList{"export", sample, "--json"} << "export does not take --json";
    // After "--" every word is an argument, whatever it starts with. "--json" is therefore a
    // second file here, one more than show takes, and does not ask for JSON.
    QTest::newRow("after --") << QStringList{"show", "--", sample, "--json"} << "show: unexpected argument \"--json\"";
    // A shared option before the subcommand is still one the subcommand
    // must take.
    QTest::newRow("port before show") << QStringList{"--port", "COM1", "show", sample} << "show does not take --port";
    QTest::newRow("json before export") << QStringList{"--json", "export", sample} << "export does not take --json";
    QTest::newRow("json before show, port after")
        << QStringList{"--json", "show", sample, "--port", "COM1"} << "show does not take --port";
    // -q takes no value and --port takes COM1, so no word is left over to be the subcommand.
    QTest::newRow("only options") << QStringList{"-q", "--port", "COM1"} << "no subcommand given";
    // The message must quote the number alone, "9", as it does when the part is written as two
    // words.
    QTest::newRow("zone 9 in one word") << QStringList{"send", sample, "--port", "COM1", "--only", "zone9"}
                                        << "--only zone takes a number from 1 to 8, not \"9\"";
    // The file is missing too, but the expected status is 2 and not the 5 of a file failure: the
    // address must be refused before the file is looked at.
    QTest::newRow("address without a port")
        << QStringList{"verify", Data("missing.qvx"), "--port", "tcp://10.1.2.3"}
        << "verify: --port tcp://10.1.2.3: not a network address (write it as tcp://HOST:PORT)";
    // The scheme in capitals is still known as one the tool speaks: the message explains how such
    // an address is written, in small letters, instead of listing what --port takes. The address
    // itself is repeated as it was given.
    QTest::newRow("RFC 2217 address without a port")
        << QStringList{"version", "--port", "RFC2217://10.1.2.3"}
        << "version: --port RFC2217://10.1.2.3: not a network address (write it as rfc2217://HOST:PORT)";
    // Schemes a device server may offer that the program does not speak.
    for (const char *scheme : {"socket", "ssh", "http"}) {
        // A full address with host and port, so the scheme is all that can be wrong with it. The
        // answer is then the list of forms, not the hint on how to write an address.
        const QString port = QStringLiteral("%1://10.1.2.3:4001").arg(QLatin1String(scheme));
        QTest::newRow(scheme) << QStringList{"version", "--port", port} << "version: " + forms + '"' + port + '"';
    }
}

void TestCtl::badUsage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const CtlRun run = RunCtl(arguments);
    // A run that passes the time limit of RunCtl is killed and counts as crashed. A program that
    // could not be started leaves Crashed false and the exit code at -1, so the next check is the
    // one that catches it.
    QVERIFY(!run.Crashed);
    QCOMPARE(run.ExitCode, 2);
    QVERIFY2(run.Err.contains(message.toLocal8Bit()), run.Err.constData());
    QVERIFY(run.Err.contains("qvr1ctl --help"));
    // A script that asked for JSON reads its mistake as JSON too.
    const qsizetype end = arguments.indexOf(QStringLiteral("--"));
    // export does not take --json, so its mistakes are told on standard error alone, even when the
    // option was given.
    if (arguments.mid(0, end).contains(QStringLiteral("--json")) && !arguments.contains(QStringLiteral("export"))) {
        QVERIFY2(run.Out.contains("\"exit\":2"), run.Out.constData());
        // The message is compared as plain text. JSON writes a double quote inside a string as \",
        // so a row that gives --json needs a message without quotes to be found here.
        QVERIFY(run.Out.contains(message.toLocal8Bit()));
    } else {
        QVERIFY(run.Out.isEmpty());
    }
}

void TestCtl::help_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("mentions");
    // Each mention is looked for by itself. The lines of the exit statuses must all be there, but
    // the order in which the help lists them is not compared.
    QTest::newRow("--help") << QStringList{"--help"}
                            << QStringList{"export FILE.qvx",
                                           "show FILE.qvx",
                                           "diff A.qvx B.qvx",
                                           "send FILE.qvx",
                                           "read --port PORT -o OUT.qvx",
                                           "version",
                                           "set-defaults",
                                           "reset",
                                           "key",
                                           "ports [--probe]",
                                           "help SUBCOMMAND",
                                           "auto: the one port",
                                           "Exit status: the first of these that applies",
                                           "  2    wrong usage",
                                           "  5    a file",
                                           "  4    the port could not be opened",
                                           "  130  ",
                                           "  1    the mixer refused",
                                           "  3    commands got no answer",
                                           "  0    done"};
    // One mention contains a line break, so this row also fixes where the help text wraps: filling
    // that paragraph differently makes it fail although the words are the same.
    QTest::newRow("help send") << QStringList{"help", "send"}
                               << QStringList{"Usage: qvr1ctl send",
                                              "zone N",
                                              "group N",
                                              "input N",
                                              "COM1",
                                              "It exits 0 only when\nthe mixer answered every command",
                                              "Exit status: the first of these that applies"};
    QTest::newRow("help read") << QStringList{"help", "read"}
                               << QStringList{"OUT.qvx is still written, so nothing that was read is lost",
                                              "Exit status: the first of these that applies"};
    QTest::newRow("key --help") << QStringList{"key", "--help"}
                                << QStringList{"Usage: qvr1ctl key", "never taken from the command line"};
    QTest::newRow("help show") << QStringList{"help", "show"} << QStringList{"Usage: qvr1ctl show"};
    QTest::newRow("help ports") << QStringList{"help", "ports"}
                                << QStringList{"Usage: qvr1ctl ports [--probe]", "separated by tabs"};
    // The version is joined in when compiling, from the same macro the test was built with. The
    // line break at the end makes sure that nothing follows the number on its line.
    QTest::newRow("--version") << QStringList{"--version"} << QStringList{"qvr1ctl " QVR1_VERSION "\n"};
    QTest::newRow("help help") << QStringList{"help", "help"} << QStringList{"Usage: qvr1ctl help [SUBCOMMAND]"};
    QTest::newRow("help sync") << QStringList{"help", "sync"}
                               << QStringList{"--progress prints the progress line", "--json prints one JSON object",
                                              "not_read"};
}

void TestCtl::help()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, mentions);
    const CtlRun run = RunCtl(arguments);
    QCOMPARE(run.ExitCode, 0);
    // The failure message is the missing mention, since the row's name alone would not tell which
    // of up to twenty was not found.
    for (const QString &mention : mentions)
        QVERIFY2(run.Out.contains(mention.toLocal8Bit()), qPrintable(mention));
    // Help that was asked for goes to standard output; nothing may appear on the error stream,
    // unlike the pointer to --help after a mistake.
    QVERIFY(run.Err.isEmpty());
}

namespace {

// Everything a parse took from the arguments, to compare two of them.
QStringList Taken(const CtlParse &parse)
{
    // Flattened to strings so that QCOMPARE can show the entry that differs. A field added to
    // CtlRequest must be added here too, or two parses that differ in it alone compare as equal.
    // The last entry holds the five switches as digits in the order probe, JSON, progress, quiet,
    // verbose: JSON and verbose together give "01001".
    const CtlRequest &r = parse.Request;
    return {parse.Subcommand,
            parse.Error,
            QString::number(int(r.Command)),
            r.Files.join(QLatin1Char('|')),
            r.Words.join(QLatin1Char('|')),
            r.Output,
            r.Port,
            r.LogFile,
            QString::number(int(r.Only)),
            QString::number(r.OnlyPosition),
            r.ChangesFrom,
            QStringLiteral("%1%2%3%4%5").arg(r.Probe).arg(r.Json).arg(r.ShowProgress).arg(r.Quiet).arg(r.Verbose)};
}

} // namespace

// Every spelling of every option, where it may stand: each parses, does
// what its long form after the subcommand does (which is more than giving
// nothing), and the subcommand's help names it.
void TestCtl::optionSpellings_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("same");  // the long form, after the subcommand
    QTest::addColumn<QStringList>("plain"); // the same without the option
    // Complete commands that the rows build on. "+" binds tighter than "<<", so each sum of lists
    // below makes one column of the row.
    const QStringList send{"send", "f.qvx", "--port", "COM1"};
    const QStringList read{"read", "--port", "COM1", "-o", "out.qvx"};
    const QStringList show{"show", "f.qvx"};
    const QStringList exportFile{"export", "f.qvx"};
    QTest::newRow("-q") << send + QStringList{"-q"} << send + QStringList{"--quiet"} << send;
    QTest::newRow("-q before") << QStringList{"-q"} + send << send + QStringList{"--quiet"} << send;
    QTest::newRow("--quiet before") << QStringList{"--quiet"} + send << send + QStringList{"--quiet"} << send;
    QTest::newRow("-v") << send + QStringList{"-v"} << send + QStringList{"--verbose"} << send;
    QTest::newRow("-v before") << QStringList{"-v"} + send << send + QStringList{"--verbose"} << send;
    QTest::newRow("--verbose before") << QStringList{"--verbose"} + send << send + QStringList{"--verbose"} << send;
    // This spelling is already the long form in its usual place, so the first two columns are the
    // same. What the row proves is that the option changes the parse and that the help names it.
    QTest::newRow("--progress") << send + QStringList{"--progress"} << send + QStringList{"--progress"} << send;
    QTest::newRow("--progress before") << QStringList{"--progress"} + send << send + QStringList{"--progress"} << send;
    QTest::newRow("--json") << show + QStringList{"--json"} << show + QStringList{"--json"} << show;
    QTest::newRow("--json before") << QStringList{"--json"} + show << show + QStringList{"--json"} << show;
    QTest::newRow("--json before send") << QStringList{"--json"} + send << send + QStringList{"--json"} << send;
    // Without its port the plain command may well not parse. That does no harm: the test requires
    // success of the first column, and of the plain one just that something in it differs.
    QTest::newRow("--port before") << QStringList{"--port", "COM2", "version"}
                                   << QStringList{"version", "--port", "COM2"} << QStringList{"version"};
    // The port stays in the plain form, so the difference has to come from the two switches before
    // the subcommand.
    QTest::newRow("several before") << QStringList{"--json", "--port", "COM2", "-v", "version"}
                                    << QStringList{"version", "--port", "COM2", "--json", "--verbose"}
                                    << QStringList{"version", "--port", "COM2"};
    QTest::newRow("--log") << send + QStringList{"--log", "l.txt"} << send + QStringList{"--log", "l.txt"} << send;
    QTest::newRow("--only") << send + QStringList{"--only", "inputs"} << send + QStringList{"--only", "inputs"} << send;
    QTest::newRow("--changes-from") << send + QStringList{"--changes-from", "b.qvx"}
                                    << send + QStringList{"--changes-from", "b.qvx"} << send;
    QTest::newRow("-o") << exportFile + QStringList{"-o", "x.txt"} << exportFile + QStringList{"-o", "x.txt"}
                        << exportFile;
    QTest::newRow("--output") << exportFile + QStringList{"--output", "x.txt"}
                              << exportFile + QStringList{"-o", "x.txt"} << exportFile;
    // read cannot go without an output file, so the plain form names another file instead of
    // leaving the option out.
    QTest::newRow("--output of read") << QStringList{"read", "--port", "COM1", "--output", "out.qvx"} << read
                                      << QStringList{"read", "--port", "COM1", "-o", "other.qvx"};
    QTest::newRow("--probe") << QStringList{"ports", "--probe"} << QStringList{"ports", "--probe"}
                             << QStringList{"ports"};
}

void TestCtl::optionSpellings()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, same);
    QFETCH(QStringList, plain);
    const CtlParse parse = CtlArguments::Parse(arguments);
    QVERIFY2(parse.Ok(), qPrintable(parse.Error));
    // The error text is among the compared entries, so a long form that fails to parse cannot pass
    // as equal to a spelling that parsed.
    QCOMPARE(Taken(parse), Taken(CtlArguments::Parse(same)));
    // Guards against an option that is accepted and then ignored: both parses above would agree,
    // and the row would pass without this.
    QVERIFY(Taken(parse) != Taken(CtlArguments::Parse(plain)));
    // Each spelling is in the help of the subcommand, and the shared ones
    // in the overview.
    const QString help = CtlArguments::HelpText(parse.Subcommand);
    const QString overview = CtlArguments::HelpText();
    for (const QString &word : arguments) {
        // Subcommands, file names and values such as COM1 are skipped; the words starting with a
        // dash are the spellings to look for.
        if (!word.startsWith(QLatin1Char('-')))
            continue;
        // The option must stand as a word of its own, between spaces, commas, square brackets or
        // the ends of the text. "[-o FILE]" names -o, while "--output" and "--only" do not,
        // because a dash comes before their "-o". Line breaks count as spaces.
        const QRegularExpression named(
            QStringLiteral("(^|[\\s,\\[])%1($|[\\s,\\]])").arg(QRegularExpression::escape(word)));
        QVERIFY2(help.contains(named), qPrintable(parse.Subcommand + QStringLiteral(": ") + word));
        // This is asked of each dashed word in the rows, so options that belong to few
        // subcommands, such as --probe, must be in the overview as well.
        QVERIFY2(overview.contains(named), qPrintable(word));
    }
}

// --only takes a part's number as the next word or in the same one, as the
// setting keys write it or as a shell passes it quoted.
void TestCtl::onlyForms_data()
{
    QTest::addColumn<QStringList>("only");
    QTest::addColumn<int>("part"); // SendPart
    QTest::addColumn<int>("position");
    // Positions count from 0, and the groups follow the eight zones in the same row of outputs:
    // zone 3 is 2, and group 2 is 8 + 1 = 9. Inputs have a count of their own, so input 5 is 4.
    // The system part has no position and gives -1.
    const int output = int(SendPart::Output);
    const int input = int(SendPart::Input);
    QTest::newRow("zone 3, two words") << QStringList{"zone", "3"} << output << 2;
    QTest::newRow("zone3") << QStringList{"zone3"} << output << 2;
    QTest::newRow("\"zone 3\"") << QStringList{"zone 3"} << output << 2;
    QTest::newRow("group 2, two words") << QStringList{"group", "2"} << output << 9;
    QTest::newRow("group2") << QStringList{"group2"} << output << 9;
    QTest::newRow("\"group 2\"") << QStringList{"group 2"} << output << 9;
    QTest::newRow("input 5, two words") << QStringList{"input", "5"} << input << 4;
    QTest::newRow("input5") << QStringList{"input5"} << input << 4;
    QTest::newRow("\"input 5\"") << QStringList{"input 5"} << input << 4;
    QTest::newRow("system") << QStringList{"system"} << int(SendPart::System) << -1;
}

void TestCtl::onlyForms()
{
    QFETCH(QStringList, only);
    QFETCH(int, part);
    QFETCH(int, position);
    // A file after the part: one word of the part too many would take it.
    for (const char *subcommand : {"send", "sync", "verify"}) {
        // With "zone3" the parser must stop after one word, with "zone" "3" after two. In both
        // cases f.qvx has to be left over as the file, which the check of Files below confirms.
        const CtlParse parse = CtlArguments::Parse(QStringList{QLatin1String(subcommand), "--port", "COM1", "--only"}
                                                   + only + QStringList{"f.qvx"});
        QVERIFY2(parse.Ok(), qPrintable(parse.Error));
        QCOMPARE(int(parse.Request.Only), part);
        QCOMPARE(parse.Request.OnlyPosition, position);
        QCOMPARE(parse.Request.Files, QStringList{"f.qvx"});
    }
    // read names no input file, so here the word that follows the part is an option. It must be
    // kept as such and not be taken for the part's number.
    const CtlParse read =
        CtlArguments::Parse(QStringList{"read", "--port", "COM1", "--only"} + only + QStringList{"-o", "out.qvx"});
    QVERIFY2(read.Ok(), qPrintable(read.Error));
    QCOMPARE(read.Request.OnlyPosition, position);
}

void TestCtl::exportMatchesTheExportFunction()
{
    DeviceConfig config;
    QVERIFY(OpenConfigFile(Data("sample.qvx"), config));
    const QString expectedPath = m_dir.filePath(QStringLiteral("expected.txt"));
    // The reference is made inside the test by the export function itself, so the program is held
    // to the same bytes without a stored copy that would have to follow each change of the format.
    QVERIFY(CommandExport::ExportCommands(config, expectedPath));
    const QByteArray expected = ReadBytes(expectedPath);
    // ReadBytes gives an empty array for a file it cannot open. Without this check an empty
    // reference could match an empty output below and the test would prove nothing.
    QVERIFY(expected.startsWith("<Z1,L=Reception"));

    const QString outPath = m_dir.filePath(QStringLiteral("out.txt"));
    const CtlRun toFile = RunCtl({"export", Data("sample.qvx"), "-o", outPath});
    QCOMPARE(toFile.ExitCode, 0);
    // With a file named by -o, standard output has to stay empty, so a script can use it for other
    // things.
    QVERIFY(toFile.Out.isEmpty());
    QCOMPARE(ReadBytes(outPath), expected);

    const CtlRun toStdout = RunCtl({"export", Data("sample.qvx")});
    QCOMPARE(toStdout.ExitCode, 0);
    QCOMPARE(toStdout.Out, expected);
    // "-" names standard output outright and must give the same bytes as leaving -o out.
    const CtlRun toDash = RunCtl({"export", Data("sample.qvx"), "-o", "-"});
    QCOMPARE(toDash.ExitCode, 0);
    QCOMPARE(toDash.Out, expected);
}

// "-" reads the configuration from the standard input, no further than its
// lines; a FIFO named as a file is refused at once, never waited on.
void TestCtl::standardInputAndFifos()
{
    const QByteArray sample = ReadBytes(Data("sample.qvx"));
    const CtlRun fromFile = RunCtl({"show", Data("sample.qvx")});
    QCOMPARE(fromFile.ExitCode, 0);
    // The tail is longer than the 65536 bytes a Linux pipe holds by default, so the program has to
    // give its answer although some of its input may never be read. The equal output shows that
    // the tail had no effect on the settings.
    const CtlRun fromStdin = RunCtl({"show", "-"}, sample + QByteArray(100000, 'x'));
    QVERIFY2(fromStdin.ExitCode == 0, fromStdin.Err.constData());
    QCOMPARE(fromStdin.Out, fromFile.Out);
    // The header alone is too short for a configuration. The message has to speak of standard
    // input, since "-" would tell the user little.
    const CtlRun shortStdin = RunCtl({"show", "-"}, "MARLO ELECTRONICS QVR-1 CONFIG\r\n");
    QCOMPARE(shortStdin.ExitCode, 5);
    QVERIFY2(shortStdin.Err.contains("standard input"), shortStdin.Err.constData());

#ifndef Q_OS_WIN // Windows has no FIFOs in its folders.
    const QString fifo = m_dir.filePath(QStringLiteral("waits.qvx"));
    // Nobody opens the other end, so a plain open for reading would block for good. The program
    // has to find out what kind of file it is before it opens it that way.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Ten seconds instead of the usual two minutes: a program that does wait on the FIFO is killed
    // soon, and the test fails instead of holding up the run.
    const CtlRun fromFifo = RunCtl({"show", fifo}, {}, 10000);
    QCOMPARE(fromFifo.ExitCode, 5);
    QVERIFY2(fromFifo.Err.contains("not a regular file"), fromFifo.Err.constData());
#endif
}

void TestCtl::show_data()
{
    // The setting is written as ShowTable makes its keys, the heading, a slash and the name. Each
    // row starts the program once and looks at one value, so a wrong text is reported under the
    // name of its row.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("value");
    const QString sample = QStringLiteral("sample.qvx");
    const QString odd = QStringLiteral("odd.qvx");
    QTest::newRow("level") << sample << "Zone 1/Level"
                           << "-20 dB";
    QTest::newRow("muted level") << sample << "Zone 2/Level"
                                 << "MUTE";
    QTest::newRow("min level") << sample << "Zone 1/Min level"
                               << "MUTE";
    QTest::newRow("max level") << sample << "Zone 2/Max level"
                               << "-5 dB";
    QTest::newRow("stereo") << sample << "Zone 1/Output type"
                            << "Stereo";
    QTest::newRow("treble") << sample << "Zone 2/Treble"
                            << "+14 dB";
    QTest::newRow("bass") << sample << "Zone 2/Bass"
                          << "-14 dB";
    QTest::newRow("source") << sample << "Zone 3/Source"
                            << "Input 8";
    QTest::newRow("lines") << sample << "Zone 2/Line inputs"
                           << "Line 5, Line 6, Line 7, Line 8";
    QTest::newRow("no mics") << sample << "Zone 3/Mic inputs"
                             << "none";
    QTest::newRow("priority input") << sample << "Zone 2/Priority input"
                                    << "Line 3";
    QTest::newRow("page trigger") << sample << "Zone 1/Page trigger"
                                  << "Vox";
    // Names are shown in quotes, which lets an empty name be seen as one.
    QTest::newRow("empty name") << sample << "Zone 8/Name"
                                << "\"\"";
    QTest::newRow("members") << sample << "Group 1/Members"
                             << "Zone 1, Zone 2";
    QTest::newRow("enabled") << sample << "Group 1/Enabled"
                             << "yes";
    QTest::newRow("input name") << sample << "Input 2/Name"
                                << "\"CD Player\"";
    QTest::newRow("gain up") << sample << "Input 2/Gain"
                             << "+12 dB";
    QTest::newRow("gain down") << sample << "Input 3/Gain"
                               << "-12 dB";
    QTest::newRow("hold") << sample << "System/Mic priority hold"
                          << "3 s";
    QTest::newRow("release") << sample << "System/Line priority release"
                             << "2 s";
    QTest::newRow("attenuation") << sample << "System/Mic priority attenuation"
                                 << "-30 dB";
    QTest::newRow("emergency source") << sample << "System/Emergency source"
                                      << "Input 5";
    QTest::newRow("mute level") << sample << "System/Mute level"
                                << "-10 dB";
    QTest::newRow("mute contacts") << sample << "System/Mute contacts"
                                   << "NC";
    QTest::newRow("HLX offset") << sample << "System/HLX zone offset"
                                << "32";
    QTest::newRow("TXVA offset") << sample << "System/TXVA offset"
                                 << "3";
    QTest::newRow("power up") << sample << "System/Power up mode"
                              << "Last";
    // A stored number without an entry in the list is shown as it is, with a remark, and show
    // still ends with 0. Export and send refuse the same file, as the file failures below check.
    QTest::newRow("level off the list") << odd << "Zone 1/Level"
                                        << "80 (not in the list)";
    QTest::newRow("source off the list") << odd << "Zone 1/Source"
                                         << "20 (not in the list)";
    // Bits that stand for a microphone are named and the rest are given together as one
    // hexadecimal number. Mic 1 is bit 0, so the stored value is 0x01 + 0x30 = 0x31.
    QTest::newRow("mic bits off the list") << odd << "Zone 1/Mic inputs"
                                           << "Mic 1, 0x30 (not in the list)";
    QTest::newRow("gain off the list") << odd << "Input 1/Gain"
                                       << "25 (not in the list)";
    QTest::newRow("source past Mic 4") << odd << "System/Emergency source"
                                       << "13 (not in the list)";
    QTest::newRow("hold past 12 s") << odd << "System/Paging mic hold"
                                    << "12 (not in the list)";
}

void TestCtl::show()
{
    QFETCH(QString, file);
    QFETCH(QString, setting);
    QFETCH(QString, value);
    // The temporary Latin-1 copy lives until the end of this whole statement, long enough for
    // Data() to build the path from the pointer.
    const CtlRun run = RunCtl({"show", Data(file.toLatin1().constData())});
    QCOMPARE(run.ExitCode, 0);
    const QHash<QString, QString> table = ShowTable(run.Out);
    // A missing key would read as an empty value in the comparison below; this check tells that
    // the setting itself is not there.
    QVERIFY2(table.contains(setting), qPrintable(setting));
    QCOMPARE(table.value(setting), value);
}

void TestCtl::showLeavesOutWhatIsNeverSent()
{
    const CtlRun run = RunCtl({"show", Data("sample.qvx")});
    QCOMPARE(run.ExitCode, 0);
    const QHash<QString, QString> table = ShowTable(run.Out);
    // The settings that must be present keep the test honest: with an empty table the checks for
    // absent ones would all pass. Zone 2 has an output type and zone 3 has none, so the rule
    // depends on the zone and not on the setting alone.
    QVERIFY(table.contains(QStringLiteral("Zone 2/Output type")));
    QVERIFY(!table.contains(QStringLiteral("Zone 3/Output type")));
    QVERIFY(!table.contains(QStringLiteral("Group 1/Max level")));
    QVERIFY(!table.contains(QStringLiteral("Group 1/Treble")));
    // The last group and the last input, so a listing that ends one too early is noticed.
    QVERIFY(table.contains(QStringLiteral("Group 4/Enabled")));
    QVERIFY(table.contains(QStringLiteral("Input 8/Gain")));
}

void TestCtl::diffOfAFileWithItself()
{
    const CtlRun run = RunCtl({"diff", Data("sample.qvx"), Data("sample.qvx")});
    QCOMPARE(run.ExitCode, 0);
    // Equal files give status 0 and one sentence with both paths as they were given; files that
    // differ give 1, which diffListsTheDifferences checks.
    QCOMPARE(run.Out, (Data("sample.qvx") + " and " + Data("sample.qvx") + " hold the same settings.\n").toLocal8Bit());
    QVERIFY(run.Err.isEmpty());
}

// After "--" a file may start with "-"; a path is told as it was given.
void TestCtl::dashesEndTheOptions()
{
    // The file does not exist, and that is the point: status 5 means the word was taken as a file
    // that cannot be read, where 2 would mean it was taken as an option. The message must repeat
    // the name with no folder put before it.
    const CtlRun run = RunCtl({"show", "--", "-x.qvx"});
    QCOMPARE(run.ExitCode, 5);
    QVERIFY2(run.Err.startsWith("qvr1ctl: Cannot read -x.qvx: "), run.Err.constData());
    const CtlRun sample = RunCtl({"show", "--", Data("sample.qvx")});
    QCOMPARE(sample.ExitCode, 0);
    QVERIFY(sample.Out.contains("Zone 1"));
}

// A file made, changed in place and read by keys, with the values in the
// words of the pages; the window's reader takes the result.
void TestCtl::newSetGet()
{
    const QString file = m_dir.filePath(QStringLiteral("made.qvx"));
    QCOMPARE(RunCtl({"new", "-o", file}).ExitCode, 0);
    DeviceConfig defaults;
    ResetToDefaults(defaults);
    DeviceConfig made;
    QVERIFY(OpenConfigFile(file, made));
    // A new file must hold the same values as a configuration that the program's own function has
    // just reset, compared as a whole.
    QCOMPARE(made, defaults);

    // The name contains a space and is still one argument, since no shell splits the list. All six
    // changes are made by a single run, so none of them may undo another.
    const CtlRun set = RunCtl({"set", file, "zone3.level=-20", "input5.gain=+6", "group2.members=1,2,5",
                               "zone3.mic_enables=1,3", "zone1.name=Lobby Bar", "zone2.level=MUTE"});
    QVERIFY2(set.ExitCode == 0, set.Err.constData());
    const CtlRun got = RunCtl({"get", file, "zone3.level", "input5.gain", "group2.members", "zone3.mic_enables",
                               "zone1.name", "zone2.level", "zone4.level"});
    QCOMPARE(got.ExitCode, 0);
    // get prints one value a line in the order the keys were asked for, without the keys. Zone 4
    // was not set, so its expected text is worked out from the defaults instead of being written
    // down here.
    QCOMPARE(got.Out,
             QByteArray("-20 dB\n+6 dB\nZone 1, Zone 2, Zone 5\nMic 1, Mic 3\n\"Lobby Bar\"\nMUTE\n")
                 + ConfigReport::Entry(Choices::Level(), defaults.Outputs[3].Level, QStringLiteral("dB")).toLatin1()
                 + "\n");
    DeviceConfig changed;
    QVERIFY(OpenConfigFile(file, changed));
    // The file keeps levels as a positive number of dB below zero, so -20 is stored as 20. Zone 3
    // is index 2, as the arrays count from 0.
    QCOMPARE(changed.Outputs[2].Level, 20);
    // One bit for each member, starting at bit 0 for zone 1: members 1, 2 and 5 set bits 0, 1 and
    // 4, which makes 1 + 2 + 16 = 19. Microphones 1 and 3 below give 1 + 4 = 5 in the same way.
    QCOMPARE(changed.Groups[1].Members, 0b10011);
    QCOMPARE(changed.Outputs[2].MicEnables, 0b101);
    QCOMPARE(changed.Outputs[0].Name, QByteArray("Lobby Bar"));

    // With -o the first file stays as it was.
    const QString other = m_dir.filePath(QStringLiteral("other.qvx"));
    // Nothing after the equals sign is a value too: it takes all members out of the group, and get
    // then says "none".
    QCOMPARE(RunCtl({"set", file, "group2.members=", "-o", other}).ExitCode, 0);
    QCOMPARE(RunCtl({"get", other, "group2.members"}).Out, QByteArray("none\n"));
    QCOMPARE(RunCtl({"get", file, "group2.members"}).Out, QByteArray("Zone 1, Zone 2, Zone 5\n"));
}

void TestCtl::setRefuses_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<int>("exit");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown part") << QStringList{"zone9.level=-20"} << 2
                                  << "there is no setting \"zone9.level\": a key is a part (zone1 ... zone8";
    QTest::newRow("unknown setting") << QStringList{"zone3.lvl=-20"} << 2
                                     << "there is no setting \"zone3.lvl\"; zone3 has name, source, level";
    // The first assignment is good and the second is not. As the file must stay the same, this
    // shows that the values are all checked before anything is written.
    QTest::newRow("value off the list") << QStringList{"zone3.level=-20", "zone3.level=loud"} << 2
                                        << "zone3.level: \"loud\" is not a value; allowed: 0 ... -61, MUTE";
    QTest::newRow("no equals sign") << QStringList{"zone3.level"} << 2 << "\"zone3.level\" is no KEY=VALUE";
    // Zone 9 does not exist, but here it is part of a value, so the message has to name the key
    // group1.members and not report an unknown setting.
    QTest::newRow("zone 9 in a group") << QStringList{"group1.members=1,9"} << 2 << "group1.members";
    QTest::newRow("nothing to set") << QStringList{} << 2 << "set needs KEY=VALUE";
}

// A wrong key or value names it and writes nothing: the file is the same
// bytes as before.
void TestCtl::setRefuses()
{
    QFETCH(QStringList, words);
    QFETCH(int, exit);
    QFETCH(QString, message);
    const QString file = m_dir.filePath(QStringLiteral("refuses.qvx"));
    // QFile::copy() does not replace an existing file, so the copy left by the row before has to
    // go first, or the next copy fails.
    QFile::remove(file);
    QVERIFY(QFile::copy(Data("sample.qvx"), file));
    const CtlRun run = RunCtl(QStringList{"set", file} + words);
    QCOMPARE(run.ExitCode, exit);
    QVERIFY2(run.Err.contains(message.toLocal8Bit()), run.Err.constData());
    // Compared as bytes, not as settings: a file written again with equal settings but other line
    // ends or padding would fail here.
    QCOMPARE(ReadBytes(file), ReadBytes(Data("sample.qvx")));
}

// In place, set writes back the 35 lines of the format: a file with more
// is refused, naming how many would be lost, and stays as it was; -o
// elsewhere writes the 35 and leaves it alone too. A link to the file, or
// -o naming it, is still in place.
void TestCtl::setInPlaceLosesNoLines()
{
    const QString file = m_dir.filePath(QStringLiteral("notes.qvx"));
    // The count in the expected message comes from here: 1000 notes and the final "end", which has
    // no line break but is still a line, make 1001 lines after the 35 of the sample.
    const QByteArray bytes = ReadBytes(Data("sample.qvx")) + QByteArray("installer's note\r\n").repeated(1000) + "end";
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size());
    // Closing puts the buffered bytes on the disk before the program is started on the file.
    out.close();
    // The extra arguments of each run: none at all, then -o with the very file that is being
    // changed.
    QList<QStringList> inPlace{{}, {"-o", file}};
#ifndef Q_OS_WIN // a link there is a shortcut, a file of its own
    const QString link = m_dir.filePath(QStringLiteral("notes-link.qvx"));
    // QFile::link() fails when the name is taken. Removing a link removes the link and leaves the
    // file it points to.
    QFile::remove(link);
    QVERIFY(QFile::link(file, link));
    inPlace.append({"-o", link});
#endif

    for (const QStringList &extra : std::as_const(inPlace)) {
        const CtlRun run = RunCtl(QStringList{"set", file, "zone3.level=-20"} + extra);
        QCOMPARE(run.ExitCode, 5);
        // The message must name the file itself also when -o gave the link, since that is where
        // the lines would be lost.
        QVERIFY2(run.Err.contains(file.toLocal8Bit()
                                  + " has 1001 lines after the 35 of a configuration file, "
                                    "which set would drop; nothing was written"),
                 run.Err.constData());
        QCOMPARE(ReadBytes(file), bytes);
    }

    const QString other = m_dir.filePath(QStringLiteral("notes-set.qvx"));
    // Writing to another file loses nothing, so the same change is allowed there. The two checks
    // below make sure that the new file has it and that the long file is still whole.
    const CtlRun elsewhere = RunCtl({"set", file, "zone3.level=-20", "-o", other});
    QVERIFY2(elsewhere.ExitCode == 0, elsewhere.Err.constData());
    QCOMPARE(RunCtl({"get", other, "zone3.level"}).Out, QByteArray("-20 dB\n"));
    QCOMPARE(ReadBytes(file), bytes);
}

void TestCtl::diffListsTheDifferences()
{
    // Each side by its file's name as given.
    const QString a = Data("sample.qvx");
    const QString b = Data("odd.qvx");
    const CtlRun run = RunCtl({"diff", a, b});
    // Status 1 means that the files were both read and differ, so a script can tell this from a
    // file failure, which is 5.
    QCOMPARE(run.ExitCode, 1);
    // The whole output is compared, so a further difference or another order fails as well: zones
    // come first, then inputs, then the system settings. The empty last entry is what split()
    // leaves after the final line break. arg(a, b) fills both places in one pass, so a percent
    // sign in a path is not taken for another place.
    const QList<QByteArray> expected{
        QStringLiteral("Zone 1 Source: %1 Input 1, %2 20 (not in the list)").arg(a, b).toLocal8Bit(),
        QStringLiteral("Zone 1 Level: %1 -20 dB, %2 80 (not in the list)").arg(a, b).toLocal8Bit(),
        QStringLiteral("Zone 1 Mic inputs: %1 Mic 1, %2 Mic 1, 0x30 (not in the list)").arg(a, b).toLocal8Bit(),
        QStringLiteral("Input 1 Gain: %1 0 dB, %2 25 (not in the list)").arg(a, b).toLocal8Bit(),
        QStringLiteral("System Paging mic hold: %1 3 s, %2 12 (not in the list)").arg(a, b).toLocal8Bit(),
        QStringLiteral("System Emergency source: %1 Input 5, %2 13 (not in the list)").arg(a, b).toLocal8Bit(),
        "",
    };
    QCOMPARE(run.Out.split('\n'), expected);
}

void TestCtl::fileFailures_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // Never opened: every one of these stops at its file first.
    const QString port = m_dir.filePath(QStringLiteral("no-such-port"));
    QTest::newRow("show a missing file") << QStringList{"show", Data("missing.qvx")}
                                         << "Cannot read " + Data("missing.qvx") + ": ";
    QTest::newRow("show a short file") << QStringList{"show", Data("twolines.qvx")}
                                       << Data("twolines.qvx") + " has 2 lines; a configuration file has 35.";
    QTest::newRow("diff with a short file")
        << QStringList{"diff", Data("sample.qvx"), Data("twolines.qvx")} << "twolines.qvx has 2 lines";
    QTest::newRow("export a missing file")
        << QStringList{"export", Data("missing.qvx")} << "Cannot read " + Data("missing.qvx") + ": ";
    // The temporary folder itself is given as the output file: it exists, but cannot be written as
    // a file.
    QTest::newRow("export onto a folder")
        << QStringList{"export", Data("sample.qvx"), "-o", m_dir.path()} << "Cannot write ";
    // The port does not exist either, and failing to open it would give status 4. The expected 5
    // shows that the place for the output is checked first, before a long read that could not be
    // saved.
    QTest::newRow("read into a missing folder")
        << QStringList{"read", "--port", port, "-o", m_dir.filePath(QStringLiteral("absent/out.qvx"))}
        << "Cannot write " + m_dir.filePath(QStringLiteral("absent/out.qvx")) + ": the folder "
               + m_dir.filePath(QStringLiteral("absent")) + " does not exist";
    QTest::newRow("read onto a folder") << QStringList{"read", "--port", port, "-o", m_dir.path()} << "it is a folder";
    // Values with no text on the wire stop the export, and a send before
    // the port is even opened.
    QTest::newRow("export values off the list") << QStringList{"export", Data("odd.qvx")} << "odd.qvx: ";
    QTest::newRow("send values off the list") << QStringList{"send", Data("odd.qvx"), "--port", port} << "odd.qvx: ";
    QTest::newRow("send a short file") << QStringList{"send", Data("twolines.qvx"), "--port", port}
                                       << "twolines.qvx has 2 lines";
    // An exported command text has lines enough; only the header tells.
    const QString notConfig =
        Data("hotel.txt")
        + QStringLiteral(" is not a QVR-1 configuration file: its first line is not the header (it starts with "
                         "\"<Z1,L=Reception \"...).");
    // The same message is expected from show and from send, so both must look at the header before
    // they count or use the lines.
    QTest::newRow("show an exported text") << QStringList{"show", Data("hotel.txt")} << notConfig;
    QTest::newRow("send an exported text") << QStringList{"send", Data("hotel.txt"), "--port", port} << notConfig;
    // The log is opened before the port: with both out of reach, the message has to be about the
    // log.
    QTest::newRow("log into a missing folder")
        << QStringList{"version", "--port", port, "--log", m_dir.filePath(QStringLiteral("none/send.log"))}
        << "Cannot write the log " + m_dir.filePath(QStringLiteral("none/send.log")) + ": ";
}

void TestCtl::fileFailures()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const CtlRun run = RunCtl(arguments);
    QVERIFY(!run.Crashed);
    QCOMPARE(run.ExitCode, 5);
    QVERIFY2(run.Err.contains(message.toLocal8Bit()), run.Err.constData());
    // Nothing may reach standard output before the failure is known. Half an export, redirected to
    // a file by a script, could otherwise be taken for a complete one.
    QVERIFY(run.Out.isEmpty());
}

// The installed tool lists what COM1-COM4 stand for among the system's
// ports; without --probe it asks none of them.
void TestCtl::portsListsTheAssignedDevices()
{
    {
        // The inner block ends the settings object before the program starts, because QSettings
        // writes its pending changes at the latest when it is destroyed. Without it the child
        // process might still read the old values.
        QSettings settings = SettingsStore();
        settings.setValue(QStringLiteral("Devices/COM1"), QStringLiteral("tcp://127.0.0.1:4001"));
        // An empty device means that the name stands for nothing. Where ports are known by path,
        // COM2 and COM4 therefore have no line in the expected list.
        settings.setValue(QStringLiteral("Devices/COM2"), QString());
        settings.setValue(QStringLiteral("Devices/COM3"), QStringLiteral("/dev/qvr1-not-here"));
        settings.setValue(QStringLiteral("Devices/COM4"), QString());
    }
    const CtlRun run = RunCtl({"ports"});
    QCOMPARE(run.ExitCode, 0);
    QVERIFY(run.Err.isEmpty());
    // Where COMn is the system's own port, only a network address stands in
    // for it: a path is not kept.
    const QByteArray assigned = PortNamesAreDevices()
                                    ? "tcp://127.0.0.1:4001\tCOM1\t-\nCOM2\tCOM2\t-\nCOM3\tCOM3\t-\nCOM4\tCOM4\t-\n"
                                    : "tcp://127.0.0.1:4001\tCOM1\t-\n/dev/qvr1-not-here\tCOM3\t-\n";
    // Compared at the start alone, since the ports of the machine that runs the test may follow
    // and differ from one machine to the next.
    QVERIFY2(run.Out.startsWith(assigned), run.Out.constData());
    // The first two lines were compared above. Whatever follows must have three columns, that is
    // two tabs; the empty entry after the last line break is passed over.
    for (const QByteArray &line : run.Out.split('\n').mid(2)) {
        if (!line.isEmpty())
            QCOMPARE(line.count('\t'), 2);
    }
}

// A settings file that does not read whole: the tool says so, goes on the
// default devices and leaves the file as it was.
void TestCtl::unreadableStoreIsSaid()
{
#ifdef Q_OS_WIN
    QSKIP("the settings are a registry key on Windows, not a file");
#endif
    // This object is made to ask where the settings file lies. No value is set, so it has nothing
    // to write. The path is used again in the expected warning.
    const QString path = QSettings(QStringLiteral("Marlo Electronics Ltd"), QStringLiteral("QVR1 Config")).fileName();
    // The quote after COM1= is never closed, which makes the file unreadable as a whole. The line
    // for COM3 is well formed by itself, and the last check makes sure that it is not used either.
    const QByteArray bytes = "[Devices]\nCOM1=\"tcp://127.0.0.1:4001\nCOM3=/dev/qvr1-not-here\n";
    {
        // The block closes the file, and so writes out its buffer, before the program reads it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    const CtlRun run = RunCtl({"ports"});
    QCOMPARE(ReadBytes(path), bytes);
    // QCOMPARE and QVERIFY leave the function when they fail. Removing the broken file before the
    // checks that follow keeps it from staying behind for later runs when one of those fails.
    QFile::remove(path);
    QCOMPARE(run.ExitCode, 0);
    // The whole of standard error is compared, so the warning must come once and alone, while the
    // exit status stays 0: broken settings do not stop the program.
    QCOMPARE(run.Err, "qvr1ctl: warning: The settings in " + QFile::encodeName(path)
                          + " could not be read; they are kept as they are and nothing is stored this time\n");
    // With the file set aside, COM1 is back on its default device instead of the network address
    // that the broken line holds.
    QVERIFY2(run.Out.startsWith("/dev/ttyS0\tCOM1\t"), run.Out.constData());
    QVERIFY(!run.Out.contains("qvr1-not-here"));
}

QVR_TEST_GUILESS_MAIN(TestCtl)
#include "tst_ctl.moc"
