/*
 * Turns the words of a qvr1ctl command line into a request, and builds the help texts, both from
 * the same two constant tables: one of subcommands, one of option spellings. Parse moves shared
 * options from before the subcommand to behind it, finds the subcommand's row, walks the remaining
 * words into the request, and last checks for what is missing or contradictory. The first mistake
 * ends the parse with its message in the result. HelpText reads the same rows, so a subcommand or
 * option added to the tables shows up in the help, while a new option also needs handling in
 * Parse.
 */
#include "CtlArguments.h"

#include <optional>

#include <QList>
#include <QRegularExpression>

#include "DeviceConfig.h"
#include "PortNames.h"
#include "TcpPort.h"

namespace CtlArguments {

namespace {

// Each value is one bit, so that a set of options fits in an int: the Options and Needed columns
// of the table, FlagOptions, GlobalOptions and the options Parse has seen. A new option has to
// take the next free power of two. One that stands alone also belongs in FlagOptions, or Parse
// takes the word after it as its value.
enum Option
{
    OptOutput = 1,
    OptPort = 2,
    OptLog = 4,
    OptOnly = 8,
    OptProbe = 16,
    OptChangesFrom = 32,
    OptJson = 64,
    OptProgress = 128,
    OptQuiet = 256,
    OptVerbose = 512,
    OptFast = 1024,
};

// The options that stand alone, without a value after them.
constexpr int FlagOptions = OptProbe | OptJson | OptProgress | OptQuiet | OptVerbose | OptFast;
// What every subcommand that talks to the mixer takes for what it prints.
constexpr int OptTalk = OptPort | OptLog | OptProgress | OptQuiet | OptVerbose | OptFast;

// One row of the subcommand table. Parse checks a command line against the numbers and option
// bits, and HelpText prints the two texts. Words comes last and has a default, so a row that takes
// no words just leaves it out.
struct Subcommand
{
    const char *Name;
    // Parse copies this into the request, unless --help follows the subcommand's name.
    CtlCommand Command;
    // Parse fills these before any Words and accepts neither fewer nor more. Its message for a
    // missing file knows only the counts 1 and 2.
    int Files;   // .qvx files it takes
    int Options; // the options it takes
    // A subset of Options. Parse looks only for OptPort and OptOutput here, so another bit in this
    // column has no effect until the loop at the end of Parse names it too.
    int Needed;  // the options it cannot do without
    // Without the program's name, which HelpText puts in front. It is also the subcommand's line
    // in the general help.
    const char *Synopsis;
    // Has to end with a newline: HelpText adds just one more before the next section, and that one
    // makes the blank line between them.
    const char *Help;
    // After its files: at least one word of this ("KEY", "KEY=VALUE"), or
    // none taken.
    const char *Words = nullptr;
};

// The general help lists the subcommands in the order of these rows.
const QList<Subcommand> &Subcommands()
{
    // Built at the first call and constant from then on, so the pointers that Find hands out into
    // it stay valid until the program ends.
    static const QList<Subcommand> list{
        {"export", CtlCommand::Export, 1, OptOutput, 0, "export FILE.qvx [-o OUT.txt]",
         "Writes the commands that Send All sends for FILE.qvx, one framed command\n"
         "a line, as the Export Text of the configuration program writes them: to\n"
         "OUT.txt, or to the standard output without -o. Nothing goes on the line.\n"
         "Exits 5 when FILE.qvx cannot be read or holds a value that cannot be\n"
         "sent, or OUT.txt cannot be written.\n"},
        {"show", CtlCommand::Show, 1, OptJson, 0, "show FILE.qvx [--json]",
         "Lists the settings of FILE.qvx per zone, group, input and for the system,\n"
         "in dB, seconds and names. A value that is not one of its list's entries\n"
         "is marked \"(not in the list)\". Exits 5 when FILE.qvx cannot be read.\n"},
        {"diff", CtlCommand::Diff, 2, OptJson, 0, "diff A.qvx B.qvx [--json]",
         "Lists the settings in which B.qvx differs from A.qvx, one a line, in the\n"
         "words of show and naming both files as given (\"Zone 3 Name: A.qvx \"Bar\",\n"
         "B.qvx \"Zone 3\"\"), or says that the two hold the same settings. With\n"
         "--json the sides are \"a\" (A.qvx) and \"b\" (B.qvx). Exits 0 when the two\n"
         "are equal, 1 when they differ, 5 when either cannot be read.\n"},
        {"send", CtlCommand::Send, 1, OptTalk | OptJson | OptOnly | OptChangesFrom, OptPort,
         "send FILE.qvx --port PORT [--only PART | --changes-from BASE.qvx] [--log LOG.txt] [--json]",
         "Sends FILE.qvx to the mixer on PORT. PART is one of\n"
         "  all        every zone, group, input and the system (the default), with\n"
         "             the pauses of Send All\n"
         "  outputs    the zones and groups (Send All Outputs)\n"
         "  inputs     the line inputs (Send All Inputs)\n"
         "  system     the system settings (Send System)\n"
         "  zone N     zone N, 1-8 (Send Output)\n"
         "  group N    group N, 1-4 (Send Output)\n"
         "  input N    line input N, 1-8 (Send Input)\n"
         "N in the same word works as well: --only zone3 (as the setting keys\n"
         "write it, zone3.level) and --only \"zone 3\" are --only zone 3.\n"
         "--changes-from BASE.qvx sends, for a mixer known to hold BASE.qvx, only\n"
         "the settings in which FILE.qvx differs from it, in the order of a whole\n"
         "send: one command for most settings, both commands where two go together\n"
         "(a priority input of None, a group's members). With no difference it\n"
         "prints \"nothing to send\" and exits 0 without opening the port.\n"
         "The installer key is never part of a send. Every command is sent whatever\n"
         "the mixer answers (--log keeps the replies); afterwards the send prints how\n"
         "many commands went out and how many got no answer. It exits 0 only when\n"
         "the mixer answered every command; 1 when it refused any, 3 when any got no\n"
         "answer or one that could not be read, 4 when the port did not open or the\n"
         "line was lost: the send stops there and says how far it got.\n"},
        {"read", CtlCommand::Read, 0, OptTalk | OptJson | OptOutput | OptOnly, OptPort | OptOutput,
         "read --port PORT -o OUT.qvx [--only PART] [--log LOG.txt] [--json]",
         "Reads the whole configuration from the mixer on PORT and saves it as\n"
         "OUT.qvx. OUT.qvx is written only when the read-back completes. --only\n"
         "PART (as for send) reads the version and that part alone, into OUT.qvx\n"
         "as it is when it exists (the defaults otherwise); no backup is kept. The\n"
         "installer key is not read, and nothing on the mixer is changed. An early\n"
         "mixer (software 1.04 or below) cannot report its paging mic priority\n"
         "attenuation: OUT.qvx then holds the default, and a warning says so.\n"
         "Settings whose query got no answer, a refusal or a value that does not\n"
         "convert are named in a warning, and the read exits 3 (1 when the mixer\n"
         "refused one); OUT.qvx is still written, so nothing that was read is lost,\n"
         "but what it holds for those settings is not the mixer's.\n"
         "Every complete read is also kept as a backup (see below).\n"},
        {"sync", CtlCommand::Sync, 1, OptTalk | OptJson | OptOnly, OptPort,
         "sync FILE.qvx --port PORT [--only PART] [--log LOG.txt] [--json]",
         "Reads the mixer on PORT, then sends only the settings in which FILE.qvx\n"
         "differs from what was read, and prints those differences naming both\n"
         "sides (\"Zone 3 Level: file -20 dB, mixer -12 dB\"). Prints \"nothing to send\"\n"
         "when the mixer already holds FILE.qvx. An early mixer (1.04 and below)\n"
         "cannot report its names, mic gates and paging mic attenuation: those are\n"
         "sent whatever it holds, and a line says so. So are the settings the read\n"
         "could not establish (no answer, a refusal, a value that does not convert),\n"
         "which a warning names. Nothing is sent when the read fails. Then it reads\n"
         "back the settings it sent: what that read shows the mixer holds counts as\n"
         "taken, also where the mixer did not answer the command. The exit status\n"
         "is that of the read when it fails, 0 when the mixer holds every setting\n"
         "sent, else that of the send (see send). --only PART (as for send) reads\n"
         "and sends that part alone. The first read is kept as a backup (see\n"
         "below), unless it was of one part.\n"},
        {"verify", CtlCommand::Verify, 1, OptTalk | OptJson | OptOnly, OptPort,
         "verify FILE.qvx --port PORT [--only PART] [--log LOG.txt] [--json]",
         "Reads the mixer on PORT and compares it with FILE.qvx. Exits 0 with \"The\n"
         "QVR-1 holds FILE.qvx.\" when they agree, 1 with the differences, naming\n"
         "both sides (\"Zone 3 Level: file -20 dB, mixer -12 dB\"), when they do not,\n"
         "and 1 when a\n"
         "setting could not be read (no answer, a refusal, a value that does not\n"
         "convert): a message names those, which are not compared. A read that\n"
         "fails exits as read does. What the mixer cannot report is left out: the\n"
         "installer key always, and on an early mixer (1.04 and below) the names,\n"
         "the mic gates and the paging mic attenuation. Only queries are sent:\n"
         "nothing on the mixer is changed. --only PART (as for send) reads and\n"
         "compares that part alone. The read is kept as a backup (see below),\n"
         "unless it was of one part.\n"},
        {"version", CtlCommand::Version, 0, OptTalk | OptJson, OptPort, "version --port PORT [--log LOG.txt] [--json]",
         "Asks the mixer on PORT for its software version and prints it. Exits 3\n"
         "when it gives no answer or one that is not its version, 1 when it\n"
         "refuses the query.\n"},
        {"set-defaults", CtlCommand::SetDefaults, 0, OptTalk, OptPort, "set-defaults --port PORT [--log LOG.txt]",
         "Makes the mixer's current settings its defaults, which it loads at power\n"
         "up when its power up mode is \"Default\". Exits 1 when the mixer refuses\n"
         "the command, 3 when it does not answer it.\n"},
        {"reset", CtlCommand::Reset, 0, OptTalk, OptPort, "reset --port PORT [--log LOG.txt]",
         "Resets the mixer on PORT. Exits 1 when the mixer refuses the command, 3\n"
         "when it does not answer it.\n"},
        {"key", CtlCommand::Key, 0, OptTalk, OptPort, "key --port PORT [--log LOG.txt]",
         "Changes the mixer's installer mode key. Asks for the old key and for the\n"
         "new key twice, without showing them; when the standard input is not a\n"
         "terminal, reads the three from its first three lines. A key has four\n"
         "characters, each from 1 to 8. Keys are never taken from the command line,\n"
         "where other users could see them, and the log shows them masked. Keys\n"
         "that are not valid, or input that ends before the third, exit 2 with\n"
         "nothing sent; a change the mixer refuses (a wrong old key) exits 1, one\n"
         "it does not answer 3.\n"},
        {"ports", CtlCommand::Ports, 0, OptProbe | OptJson, 0, "ports [--probe] [--json]",
         "Lists the serial ports of this system and the devices that COM1 ... COM4\n"
         "stand for, one a line, in columns separated by tabs: the device, the COMn\n"
         "that stands for it (or -) and what the system knows of its adapter: its\n"
         "description, maker and serial number (or -).\n"
         "\n"
         "With --probe each of them is asked for the mixer's software version, one\n"
         "after the other, and a fourth column says what it gave: QVR-1 V1.05, no\n"
         "answer, or why it cannot be opened. A network address is asked only when\n"
         "one of COM1 ... COM4 stands for it. Exits 1 when no QVR-1 answers.\n"},
        {"get", CtlCommand::Get, 1, 0, 0, "get FILE.qvx KEY...",
         "Prints the value of each KEY in FILE.qvx, one a line, as the Overview\n"
         "shows it. A KEY is a part and a setting: zone1 ... zone8, group1 ...\n"
         "group4, input1 ... input8 or system, a full stop and the setting in lower\n"
         "case (zone3.level, group2.members, input5.gain, system.power_up_mode);\n"
         "show --json lists every key. A key that is none is wrong usage (2), and\n"
         "the message names the settings of its part. Exits 5 when FILE.qvx cannot\n"
         "be read.\n",
         "KEY"},
        {"set", CtlCommand::Set, 1, OptOutput, 0, "set FILE.qvx KEY=VALUE... [-o OUT.qvx]",
         "Sets each KEY of FILE.qvx to VALUE and writes the file: to OUT.qvx, or\n"
         "without -o over FILE.qvx itself, whole or not at all (a failed write\n"
         "leaves the old file). A list value as the pages show it, with or without\n"
         "its unit (zone3.level=-20, zone3.level=MUTE, input5.gain=+6,\n"
         "system.pm_priority_hold=3), a switch by its word (zone1.output_type=Stereo,\n"
         "group1.enabled=yes), a name as given, quoted for the shell\n"
         "(zone1.name=\"Bar\"), and a set of zones, mics or lines as numbers with\n"
         "commas (group2.members=1,2,5, zone3.mic_enables=1,3; empty for none).\n"
         "A key or value that is none is wrong usage (2), naming the key and the\n"
         "values it takes, and nothing is written. Exits 5 when a file cannot be\n"
         "read or written.\n",
         "KEY=VALUE"},
        {"new", CtlCommand::New, 0, OptOutput, OptOutput, "new -o OUT.qvx",
         "Writes a configuration file that holds the defaults, as the configuration\n"
         "program starts with them. Exits 5 when OUT.qvx cannot be written.\n"},
    };
    return list;
}

// The name has to match exactly, case included; there are no abbreviations. "help" has no row and
// gives null like any unknown word, which is why Parse and HelpText both test for it separately.
const Subcommand *Find(const QString &name)
{
    for (const Subcommand &s : Subcommands()) {
        if (name == QLatin1String(s.Name))
            return &s;
    }
    return nullptr;
}

// Describes the forms that CheckPort lets through; a form added there needs its words here. Like
// the other shared texts it ends with a newline, so that one more makes a blank line.
const char *PortHelp = "PORT is COM1 ... COM4, the device each stands for set as in the\n"
                       "configuration program, the path of a serial device such as /dev/ttyUSB0,\n"
                       "a serial device server's tcp://HOST:PORT (raw TCP), telnet://HOST:PORT\n"
                       "(Telnet) or rfc2217://HOST:PORT (RFC 2217: qvr1ctl sets the line to 9600\n"
                       "8N1), or auto: the one port on which a QVR-1 answers, of those that\n"
                       "ports --probe asks; auto exits 1, naming the\n"
                       "ports tried, when none or more than one answers. Any other PORT is wrong\n"
                       "usage (2); a port that does not open exits 4, and so does a line that is\n"
                       "lost on the way (a serial adapter pulled out, a device server gone, one\n"
                       "that refuses RFC 2217 or sets another speed, or says it is busy).\n"
                       "--log LOG.txt writes the communication log to LOG.txt (5 when it cannot).\n"
                       "A FILE.qvx of \"-\" is read from the standard input, an -o of \"-\" written\n"
                       "to the standard output; any other file must be a regular file to be read.\n";

// Goes with PortHelp, for subcommands that take --port and in the general help. What it says of
// "--" holds for the other subcommands as well, since Parse handles "--" without looking at a
// row's options.
const char *TalkHelp = "--progress prints the progress line also when the standard error is not a\n"
                       "terminal (a pipe, a log file): a line of its own at most once a second.\n"
                       "--quiet prints only errors: no progress and none of the words of what went\n"
                       "well. --verbose writes the communication log on the standard error as it\n"
                       "grows, the commands and the mixer's replies. \"--\" ends the options: what\n"
                       "follows it is a file, also when it starts with \"-\".\n"
                       "--fast takes the line as a fast one: each read ends as soon as the mixer's\n"
                       "reply has come, instead of after its whole 100 ms, which nearly halves\n"
                       "every transfer. Only for a mixer that answers within about 45 ms; the\n"
                       "waits before each read and the pauses of the mixer's buffer stay.\n";

// Shown for the subcommands whose row has OptJson, and in the general help.
const char *JsonHelp = "--json prints one JSON object on the standard output, whatever the\n"
                       "outcome (wrong usage of a subcommand that takes --json too), and nothing\n"
                       "else there; the messages still go to the standard error. Its members:\n"
                       "  command      the subcommand\n"
                       "  exit         the exit status\n"
                       "  message      what went wrong, or the words of what went well\n"
                       "  settings     show, read: {\"zone3.level\": {\"value\": \"-20 dB\", \"index\": 20}, ...}\n"
                       "  differences  verify, sync: [{\"key\": ..., \"file\": ..., \"mixer\": ...}, ...];\n"
                       "               diff: [{\"key\": ..., \"a\": ..., \"b\": ...}, ...], its first and\n"
                       "               second file\n"
                       "  not_read     the keys of the settings that could not be read\n"
                       "  unreported   verify, sync of an early mixer: the keys of what it cannot report\n"
                       "  outcome      {\"commands\", \"answered\", \"refused\", \"unanswered\",\n"
                       "               \"garbled\", \"not_written\"}: what became of the commands sent\n"
                       "  changed      send, sync: whether a command went out to change the mixer\n"
                       "  version      version: the mixer's software version\n"
                       "  ports        ports: [{\"device\", \"port\", \"description\", \"manufacturer\",\n"
                       "               \"serial_number\", \"answer\"}, ...]\n"
                       "The schema is /usr/share/doc/qvr1config/qvr1ctl.schema.json.\n";

// Closes the general help and that of each subcommand in the table. The rows' own texts repeat
// some of these numbers, so a changed status has to be changed in both places.
const char *ExitHelp = "Exit status: the first of these that applies, in this order:\n"
                       "  2    wrong usage: the arguments, a PORT that is none, or keys that are\n"
                       "       not valid; nothing was sent\n"
                       "  5    a file could not be read or written, or holds a value that cannot\n"
                       "       be sent\n"
                       "  4    the port could not be opened, or the line was lost\n"
                       "  130  Ctrl-C or SIGTERM stopped a transfer part way\n"
                       "  1    the mixer refused a command; verify found differences or settings\n"
                       "       it could not read; diff found differences; ports --probe, or --port\n"
                       "       auto, found no QVR-1 (auto: or more than one)\n"
                       "  3    commands got no answer, or an answer that could not be read\n"
                       "  0    done: every command answered, every setting read; for verify, the\n"
                       "       mixer holds the file\n";

const char *BackupHelp = "Every complete read (read, sync, verify, and in the configuration program\n"
                         "Read QVR1 and Compare with Mixer) is also saved as a .qvx file named by\n"
                         "date, time and port in the backups folder of the per-user data location\n"
                         "(on Linux ~/.local/share/Marlo Electronics Ltd/QVR1 Config/backups); the\n"
                         "newest 100 are kept. A backup that cannot be written is a warning, never\n"
                         "a failure of the read.\n";

// Picks the subcommands whose help ends with the words on backups. It has to name the same ones as
// BackupHelp does.
bool Reads(CtlCommand command)
{
    return command == CtlCommand::Read || command == CtlCommand::Sync || command == CtlCommand::Verify;
}

// Every option as it is written: the spelling messages give, and the other
// one the option also answers to, where it has one. The help's list of
// options is made from it, so none goes undocumented.
struct OptionSpelling
{
    Option Opt;
    // Also the name OptionName gives, so a message may say "-o" where the user typed "--output".
    const char *Shown;
    const char *Other;
    // Read only for the help. Whether Parse takes a value is decided by FlagOptions, so the two
    // have to agree: null here for just the options that are in FlagOptions.
    const char *Value; // what follows it, or null for a switch
    const char *Help;
};
// The help lists options in this order. An option without a row here cannot be given at all, since
// OptionNamed finds options only through this table.
constexpr OptionSpelling OptionSpellings[] = {
    {OptOutput, "-o", "--output", "OUT", "the file to write"},
    {OptPort, "--port", nullptr, "PORT", "the mixer's port (see PORT below)"},
    {OptLog, "--log", nullptr, "LOG.txt", "write the communication log to LOG.txt"},
    {OptOnly, "--only", nullptr, "PART", "one part alone, PART as send takes it"},
    {OptProbe, "--probe", nullptr, nullptr, "ask each port for the mixer's version"},
    {OptChangesFrom, "--changes-from", nullptr, "BASE.qvx", "only what differs from BASE.qvx"},
    {OptJson, "--json", nullptr, nullptr, "one JSON object on the standard output"},
    {OptProgress, "--progress", nullptr, nullptr, "the progress as lines, also on a pipe"},
    {OptQuiet, "--quiet", "-q", nullptr, "errors only"},
    {OptVerbose, "--verbose", "-v", nullptr, "the communication log on the standard error"},
    {OptFast, "--fast", nullptr, nullptr, "a fast line: each read ends with the mixer's reply"},
};

// The options a subcommand that talks to the mixer takes before its name as
// well as after it ("qvr1ctl --json verify ..."), as many tools take theirs.
constexpr int GlobalOptions = OptPort | OptJson | OptProgress | OptQuiet | OptVerbose | OptFast;

// "  -o, --output OUT     the file to write": one line per option `options`
// holds.
QString OptionLines(int options)
{
    // The loop runs over the table, not over the bits of `options`, so bits that stand for no
    // option do no harm. HelpText relies on this when it passes ~GlobalOptions to get all the
    // options that are not shared.
    QString text;
    for (const OptionSpelling &spelling : OptionSpellings) {
        if (!(options & spelling.Opt))
            continue;
        QString names = QLatin1String(spelling.Shown);
        // The short spelling goes first whichever of the two is the shown one. For "-o" the other
        // is "--output", whose second character is a dash, so it is appended: "-o, --output". For
        // "--quiet" the other is "-q", so it goes in front: "-q, --quiet".
        if (spelling.Other)
            names = spelling.Other[1] == '-' ? QString(names + QStringLiteral(", ") + QLatin1String(spelling.Other))
                                             : QString(QLatin1String(spelling.Other) + QStringLiteral(", ") + names);
        if (spelling.Value)
            names += QLatin1Char(' ') + QLatin1String(spelling.Value);
        // The negative width pads the names on the right to 24 characters, so that the help texts
        // line up. The longest entry, "--changes-from BASE.qvx", has 23; one longer than 24 would
        // push its own text out of the column.
        text += QStringLiteral("  %1  %2\n").arg(names, -24).arg(QLatin1String(spelling.Help));
    }
    return text;
}

// Gives one fixed spelling for messages about an option known by its bit alone, where the word as
// typed is not at hand or may have been the other spelling.
QString OptionName(Option option)
{
    for (const OptionSpelling &spelling : OptionSpellings) {
        if (spelling.Opt == option)
            return QLatin1String(spelling.Shown);
    }
    return {};
}

// The option `arg` names, if it names one.
std::optional<Option> OptionNamed(const QString &arg)
{
    // Whole words only: "--port=COM1" names no option, and after a subcommand Parse reports it as
    // unknown. The value always has to be a word of its own.
    for (const OptionSpelling &spelling : OptionSpellings) {
        if (arg == QLatin1String(spelling.Shown) || (spelling.Other && arg == QLatin1String(spelling.Other)))
            return spelling.Opt;
    }
    return std::nullopt;
}

// "zone 3" and the like: the position counted from 1 as on the pages. The
// number is the next word, or in the same word as the setting keys write it
// ("zone3") or as a shell passes a quoted "zone 3".
QString ParsePart(const QString &given, const QString &next, CtlRequest &request, bool &usedNumber)
{
    // Set first, so that on the returns for whole parts and for errors the caller does not skip
    // the word after the part. The returned text is the error, empty when the part was understood.
    usedNumber = false;
    // Anchored at both ends, so "zone3" and "zone 3" split into "zone" and "3", while "zone3x"
    // does not match and is turned down further on as no part at all. A bare "zone" does not match
    // either and takes its number from the next word. Capitals are not accepted.
    static const QRegularExpression joined(QStringLiteral("^(zone|group|input)\\s*([0-9]+)$"));
    const QRegularExpressionMatch match = joined.match(given);
    const QString kind = match.hasMatch() ? match.captured(1) : given;
    const QString number = match.hasMatch() ? match.captured(2) : next;
    static const QList<std::pair<const char *, SendPart>> whole{
        {"all", SendPart::All},
        {"outputs", SendPart::Outputs},
        {"inputs", SendPart::Inputs},
        {"system", SendPart::System},
    };
    // These words take no number, so `next` is left alone: in "--only outputs x.qvx" the file
    // stays for Parse to pick up.
    for (const auto &[name, part] : whole) {
        if (kind == QLatin1String(name)) {
            request.Only = part;
            return {};
        }
    }
    // `count` is the highest number allowed, and `first` the position at which this kind starts;
    // it stays 0 except for groups.
    int count = 0;
    int first = 0;
    if (kind == QLatin1String("zone")) {
        request.Only = SendPart::Output;
        count = ZoneCount;
    } else if (kind == QLatin1String("group")) {
        request.Only = SendPart::Output;
        count = GroupCount;
        // Zones and groups share SendPart::Output and one run of positions, with the groups after
        // the zones. With eight zones, "group 2" becomes position 8 + 2 - 1 = 9, while "zone 2" is
        // position 1.
        first = ZoneCount;
    } else if (kind == QLatin1String("input")) {
        request.Only = SendPart::Input;
        count = InputCount;
    } else {
        return QStringLiteral("--only takes all, outputs, inputs, system, zone N, group N or input N "
                              "(also zoneN, \"zone N\"), not \"%1\"")
            .arg(kind);
    }
    bool ok = false;
    const int n = number.toInt(&ok);
    // A null string means that the command line ended after the kind. A next word that is no
    // number, such as a file name, is not null and gets the message below, which quotes it.
    if (number.isNull())
        return QStringLiteral("--only %1 needs a number from 1 to %2").arg(kind).arg(count);
    // toInt also clears `ok` for a number too large for an int, so "zone99999999999" is turned
    // down here rather than wrapped round to a valid zone.
    if (!ok || n < 1 || n > count)
        return QStringLiteral("--only %1 takes a number from 1 to %2, not \"%3\"").arg(kind).arg(count).arg(number);
    // True only when the number was the next word, which Parse then has to step over. For "zone3"
    // it stays false, or Parse would swallow the argument after it.
    usedNumber = !match.hasMatch();
    request.OnlyPosition = first + n - 1;
    return {};
}

// A PORT is COM1 to COM4, auto, a network address or a path: any other
// word ("ttyUSB0" for /dev/ttyUSB0, "COM5") is a mistake, better told now
// than as a device that does not open.
QString CheckPort(const QString &port)
{
    // Gives the error text, or an empty string for a PORT whose form is acceptable. The names with
    // a fixed meaning go first, as they contain no slash and would otherwise fall through to the
    // error at the end.
    if (port == QLatin1String(AutoPort) || PortNumberFromName(port) != 0)
        return {};
    const QString forms = QStringLiteral("--port takes COM1 to COM4, the path of a serial device such as "
                                         "/dev/ttyUSB0, auto, %1")
                              .arg(NetworkAddressForms());
    if (IsNetworkAddress(port)) {
        if (!NetworkLineOf(port))
            return QStringLiteral("%1, not \"%2\"").arg(forms, port);
        QString error;
        return ParseNetworkAddress(port, &error) ? QString() : QStringLiteral("--port %1: %2").arg(port, error);
    }
    // Only the form is judged here, not whether the device exists. A slash or a backslash makes it
    // a path, so "/dev/ttyUSB0" passes and "ttyUSB0" does not.
    if (port.contains(QLatin1Char('/')) || port.contains(QLatin1Char('\\')))
        return {};
    // Both texts go into one arg() call, which replaces the two markers in a single pass. With two
    // calls in a row, a "%2" inside the first text would be replaced as well.
    return QStringLiteral("%1, not \"%2\"").arg(forms, port);
}

} // namespace

// An empty topic gives the whole overview, "help" and the subcommands their own text, and any
// other word an empty string, by which a caller can tell that there is no such topic.
QString HelpText(const QString &topic)
{
    if (topic.isEmpty()) {
        QString text = QStringLiteral("Usage: qvr1ctl SUBCOMMAND ...\n"
                                      "Configures QVR-1 zone mixers over RS-232 from configuration files.\n\n");
        for (const Subcommand &s : Subcommands())
            text += QStringLiteral("  qvr1ctl ") + QLatin1String(s.Synopsis) + QLatin1Char('\n');
        text += QStringLiteral("  qvr1ctl help SUBCOMMAND\n  qvr1ctl --version\n\n")
                + QStringLiteral("Options, where a subcommand takes them (qvr1ctl help SUBCOMMAND lists\n"
                                 "its own); these also before the subcommand, as in\n"
                                 "qvr1ctl --json verify FILE.qvx --port PORT:\n")
                + OptionLines(GlobalOptions) + QStringLiteral("and these after it:\n") + OptionLines(~GlobalOptions)
                + QLatin1Char('\n') + QLatin1String(PortHelp) + QLatin1Char('\n') + QLatin1String(TalkHelp)
                + QLatin1Char('\n') + QLatin1String(JsonHelp) + QLatin1Char('\n') + QLatin1String(BackupHelp)
                + QLatin1Char('\n') + QLatin1String(ExitHelp);
        return text;
    }
    if (topic == QLatin1String("help")) {
        return QStringLiteral("Usage: qvr1ctl help [SUBCOMMAND]\n\n"
                              "Prints the help of SUBCOMMAND, or without one the overview of every\n"
                              "subcommand, the ports, the JSON output and the exit status. The same as\n"
                              "qvr1ctl SUBCOMMAND --help and qvr1ctl --help.\n");
    }
    const Subcommand *s = Find(topic);
    if (!s)
        return {};
    QString text = QStringLiteral("Usage: qvr1ctl ") + QLatin1String(s->Synopsis) + QStringLiteral("\n\n")
                   + QLatin1String(s->Help);
    // "get" takes no options, and without this test its help would show a heading with nothing
    // under it.
    if (s->Options)
        text += QStringLiteral("\nOptions:\n") + OptionLines(s->Options);
    if (s->Options & OptPort)
        text += QLatin1Char('\n') + QLatin1String(PortHelp) + QLatin1Char('\n') + QLatin1String(TalkHelp);
    if (s->Options & OptJson)
        text += QLatin1Char('\n') + QLatin1String(JsonHelp);
    if (Reads(s->Command))
        text += QLatin1Char('\n') + QLatin1String(BackupHelp);
    return text + QLatin1Char('\n') + QLatin1String(ExitHelp);
}

// The result holds either an Error or a request that passed all the checks. After an error the
// request may be half filled, so Error has to be looked at first.
CtlParse Parse(const QStringList &given)
{
    CtlParse parse;
    CtlRequest &request = parse.Request;
    // Returns a copy of the result as it stands, so whatever was set before the mistake goes out
    // with the message. That is why Subcommand and JsonError are worked out as early as they can
    // be.
    auto fail = [&parse](const QString &message) {
        parse.Error = message;
        return parse;
    };

    // The shared options before the subcommand count as if given after its
    // name: "qvr1ctl --json show x.qvx" is "qvr1ctl show --json x.qvx".
    QStringList arguments = given;
    qsizetype lead = 0;
    while (lead < arguments.size()) {
        const std::optional<Option> option = OptionNamed(arguments.at(lead));
        if (!option || !(*option & GlobalOptions))
            break;
        // Steps over an option's value too, so that it is not taken for the subcommand. With
        // "--port COM1 --json read -o x.qvx", `lead` goes 0, 2, 3 and stops at "read".
        lead += (*option & FlagOptions) ? 1 : 2;
    }
    if (lead > 0) {
        // Also catches a last option whose value is missing: with "--port" alone `lead` is 2 and
        // the list has one word. Without this test, move() would be called with an index outside
        // the list.
        if (lead >= arguments.size())
            return fail(QStringLiteral("no subcommand given"));
        // Only the subcommand moves, and the options keep their order behind it: "--port COM1
        // read" becomes "read --port COM1". From here on they go through the same checks as those
        // given after the name, including the one for an option given twice.
        arguments.move(lead, 0);
    }
    // value() gives an empty string for an empty list, where first() may not be called. The word
    // is kept even when it turns out to name no subcommand.
    parse.Subcommand = arguments.value(0);

    if (arguments.isEmpty())
        return fail(QStringLiteral("no subcommand given"));
    const QString first = arguments.first();
    if (first == QLatin1String("--help") || first == QLatin1String("-h")) {
        if (arguments.size() > 1)
            return fail(QStringLiteral("--help takes nothing after it"));
        // Command is not set here, nor for "help" below, so both rely on the value a new
        // CtlRequest starts with.
        return parse;
    }
    if (first == QLatin1String("help")) {
        if (arguments.size() > 2)
            return fail(QStringLiteral("help takes one subcommand"));
        if (arguments.size() == 2) {
            // "help help" has to be let through by name, since Find does not know it.
            if (!Find(arguments.at(1)) && arguments.at(1) != QLatin1String("help"))
                return fail(QStringLiteral("there is no subcommand \"%1\"").arg(arguments.at(1)));
            request.HelpTopic = arguments.at(1);
        }
        return parse;
    }
    const Subcommand *sub = Find(first);
    if (!sub)
        return fail(QStringLiteral("there is no subcommand \"%1\"").arg(first));
    request.Command = sub->Command;
    // A script that asked for JSON reads JSON also about its own mistakes.
    const qsizetype optionsEnd = arguments.indexOf(QStringLiteral("--"));
    // Found by a scan ahead of the loop, because the loop may stop at a mistake before it gets to
    // --json: in "show --wrong --json" the error is at the first option. The scan ends at "--",
    // after which "--json" would be a file name.
    parse.JsonError =
        (sub->Options & OptJson)
        && arguments.mid(0, optionsEnd < 0 ? arguments.size() : optionsEnd).contains(QStringLiteral("--json"));

    // The bits of the options met so far. They serve to find one given twice, and after the loop
    // to find options that exclude each other or are missing.
    int seen = 0;
    bool optionsEnded = false;
    // Starts after the subcommand's name. The body moves `i` on as well, past an option's value
    // and past the number of --only.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString arg = arguments.at(i);
        // Only the first "--" ends the options; a second one is an ordinary argument, as a file of
        // that name would be.
        if (!optionsEnded && arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        // A file while the subcommand takes more, then a word (a key, a
        // KEY=VALUE) where it takes them.
        auto positional = [&]() -> bool {
            // The order decides what a word is: in "set x.qvx zone3.level=-20" the one file is
            // taken first, and what follows goes to Words. A key given before the file would be
            // taken as the file.
            if (request.Files.size() < sub->Files)
                request.Files << arg;
            else if (sub->Words)
                request.Words << arg;
            else
                return false;
            return true;
        };
        const QString unexpected = QStringLiteral("%1: unexpected argument \"%2\"").arg(first, arg);
        if (optionsEnded) {
            if (!positional())
                return fail(unexpected);
            continue;
        }
        // Wins over anything still missing, as it returns before the checks after the loop: "send
        // --help" needs no file and no port. A mistake further to the left is still reported
        // first, and after "-o" the word would be the value of that option.
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            // Replaces the subcommand's own command stored above, so that the subcommand is
            // explained and not run.
            request.Command = CtlCommand::Help;
            request.HelpTopic = first;
            return parse;
        }
        const std::optional<Option> named = OptionNamed(arg);
        // A lone "-" passes on as a file, since it stands for the standard input.
        if (!named && arg.startsWith(QLatin1Char('-')) && arg.size() > 1)
            return fail(QStringLiteral("%1: unknown option %2").arg(first, arg));
        if (!named) {
            if (!positional())
                return fail(unexpected);
            continue;
        }
        const Option option = *named;
        if (!(sub->Options & option))
            return fail(QStringLiteral("%1 does not take %2").arg(first, arg));
        // Both spellings share one bit, so "-o a --output b" is caught too, and so is a --port
        // given both before and after the subcommand.
        if (seen & option)
            return fail(QStringLiteral("%1: %2 given twice").arg(first, OptionName(option)));
        seen |= option;
        // Each line sets its own field and leaves the others as they were, so the flags may come
        // in any order. A new flag needs a line here, or it is accepted without effect.
        if (option & FlagOptions) {
            request.Probe = request.Probe || option == OptProbe;
            request.Json = request.Json || option == OptJson;
            request.ShowProgress = request.ShowProgress || option == OptProgress;
            request.Quiet = request.Quiet || option == OptQuiet;
            request.Verbose = request.Verbose || option == OptVerbose;
            request.Fast = request.Fast || option == OptFast;
            continue;
        }
        // An empty value counts as missing, as when a shell variable in quotes is empty. A value
        // may start with a dash, which "-o -" needs.
        if (i + 1 >= arguments.size() || arguments.at(i + 1).isEmpty())
            return fail(QStringLiteral("%1: %2 needs a value").arg(first, arg));
        const QString value = arguments.at(++i);
        switch (option) {
        case OptOutput:
            request.Output = value;
            break;
        case OptPort:
            request.Port = value;
            break;
        case OptLog:
            request.LogFile = value;
            break;
        case OptChangesFrom:
            request.ChangesFrom = value;
            break;
        case OptOnly: {
            // Only a look ahead: `i` stays where it is until ParsePart says it used the word. In
            // "--only zone 3 x.qvx" it sees "3" and uses it; in "--only zone3 x.qvx" it sees the
            // file name and leaves it.
            const QString number = i + 1 < arguments.size() ? arguments.at(i + 1) : QString();
            bool usedNumber = false;
            if (const QString error = ParsePart(value, number, request, usedNumber); !error.isEmpty())
                return fail(QStringLiteral("%1: %2").arg(first, error));
            if (usedNumber)
                ++i;
            break;
        }
        // Flags never get this far, as the branch above goes on to the next argument. With each
        // option named and no default, a compiler that checks switches over enums can warn when a
        // new one has no case.
        case OptProbe:
        case OptJson:
        case OptProgress:
        case OptQuiet:
        case OptVerbose:
        case OptFast:
            break;
        }
    }
    // Only too few can be left to find here, because a surplus argument was already turned down in
    // the loop.
    if (request.Files.size() < sub->Files) {
        return fail(sub->Files == 1 ? QStringLiteral("%1 needs a configuration file").arg(first)
                                    : QStringLiteral("%1 needs two configuration files").arg(first));
    }
    if (sub->Words && request.Words.isEmpty())
        return fail(QStringLiteral("%1 needs %2").arg(first, QLatin1String(sub->Words)));
    // Only the differences from BASE, or one part whole: not both.
    if ((seen & OptOnly) && (seen & OptChangesFrom))
        return fail(QStringLiteral("%1: --only and --changes-from cannot be given together").arg(first));
    // Errors only, yet everything on the line: one of them is a mistake.
    if ((seen & OptQuiet) && (seen & (OptVerbose | OptProgress)))
        return fail(QStringLiteral("%1: --quiet cannot be given with %2")
                        .arg(first, OptionName(seen & OptVerbose ? OptVerbose : OptProgress)));
    // Only "read" takes both options. The JSON object has to be all there is on the standard
    // output, and a configuration written there too would make it unreadable for a script.
    if ((seen & OptJson) && request.Output == QLatin1String("-"))
        return fail(QStringLiteral("%1: --json and -o - would both write to the standard output").arg(first));
    // The port is asked for first, so "read" with neither option says that it needs --port. The
    // test uses `seen`, because the options count as given only when the loop accepted them.
    for (Option option : {OptPort, OptOutput}) {
        if ((sub->Needed & option) && !(seen & option))
            return fail(QStringLiteral("%1 needs %2").arg(first, OptionName(option)));
    }
    // Comes last, so a missing file or a contradiction between options is reported before a wrong
    // PORT. Subcommands run without --port skip it, as there is no port to judge.
    if (seen & OptPort) {
        if (const QString error = CheckPort(request.Port); !error.isEmpty())
            return fail(QStringLiteral("%1: %2").arg(first, error));
    }
    return parse;
}

} // namespace CtlArguments
