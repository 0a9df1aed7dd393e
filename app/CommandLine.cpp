/*
 * Parses the arguments with one QCommandLineParser, in up to two rounds. EndsWithoutWindow() does
 * a silent first read and tells whether help, the version or a mistake ends the program;
 * PrintAndExit() then repeats the read under a console application object and ends the process.
 * For a normal start Process() does the second read. File(), Screenshot() and Page() answer from
 * the parser's latest read, so one of these has to come first.
 */
#include "CommandLine.h"

#include <cstdio>
#include <cstdlib>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

// addHelpOption() and addVersionOption() run on m_parser inside the initialiser list, so m_parser
// has to stay declared before the options in the class.
CommandLine::CommandLine()
    : m_help(m_parser.addHelpOption())
    , m_version(m_parser.addVersionOption())
    , m_screenshot(QStringLiteral("screenshot"), QStringLiteral("Write a picture of the window to FILE and quit."),
                   QStringLiteral("FILE"))
    , m_page(QStringLiteral("page"), QStringLiteral("The page shown in the picture, 0-3."), QStringLiteral("N"),
             QStringLiteral("-1"))
{
    Define();
}

void CommandLine::Define()
{
    m_parser.setApplicationDescription(QStringLiteral("Configures a QVR-1 zone mixer over a serial line."));
    m_parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("A configuration file (.qvx) to open."),
                                   QStringLiteral("[file]"));
    // Options for the documentation, not for users.
    m_screenshot.setFlags(QCommandLineOption::HiddenFromHelp);
    m_page.setFlags(QCommandLineOption::HiddenFromHelp);
    // The flags have to be set before this: the parser keeps its own copy of an option, and a
    // later setFlags() on the member would not reach the help text.
    m_parser.addOption(m_screenshot);
    m_parser.addOption(m_page);
}

namespace {

// What the application object takes out of the arguments for itself
// ("-platform offscreen", "-style=Fusion", "-reverse"): this read comes
// before it, and must not call them unknown.
QStringList WithoutPlatformOptions(const QStringList &arguments)
{
    static const QStringList withValue{QStringLiteral("platform"),
                                       QStringLiteral("platformpluginpath"),
                                       QStringLiteral("platformtheme"),
                                       QStringLiteral("plugin"),
                                       QStringLiteral("qwindowgeometry"),
                                       QStringLiteral("geometry"),
                                       QStringLiteral("qwindowtitle"),
                                       QStringLiteral("title"),
                                       QStringLiteral("qwindowicon"),
                                       QStringLiteral("icon"),
                                       QStringLiteral("style"),
                                       QStringLiteral("stylesheet"),
                                       QStringLiteral("session"),
                                       QStringLiteral("display"),
                                       QStringLiteral("name"),
                                       QStringLiteral("qmljsdebugger")};
    static const QStringList alone{QStringLiteral("reverse"), QStringLiteral("widgetcount"),
                                   QStringLiteral("nograb"),  QStringLiteral("dograb"),
                                   QStringLiteral("sync"),    QStringLiteral("testability")};
    QStringList kept;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // The program's name stays first because the parser skips the first entry. Words without a
        // dash, such as a file name, stay too.
        if (i == 0 || !argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("--")) {
            kept << argument;
            continue;
        }
        QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
        const bool valueJoined = name.contains(QLatin1Char('='));
        name = name.section(QLatin1Char('='), 0, 0);
        if (withValue.contains(name)) {
            // "-style Fusion" spends two entries, so the value is skipped as well and does not
            // pass for a file; "-style=Fusion" is one entry and only that is dropped. With nothing
            // after "-style" the index passes the end and the loop stops.
            if (!valueJoined)
                ++i;
        } else if (!alone.contains(name)) {
            kept << argument;
        }
    }
    return kept;
}

} // namespace

// Uses parse(), which neither prints nor exits and needs no application object.
bool CommandLine::EndsWithoutWindow(const QStringList &arguments)
{
    const bool understood = m_parser.parse(WithoutPlatformOptions(arguments));
    return !understood || m_parser.isSet(m_help) || m_parser.isSet(m_version)
           || m_parser.positionalArguments().size() > 1;
}

void CommandLine::PrintAndExit(int &argc, char **argv)
{
    const QCoreApplication console(argc, argv);
    Process(WithoutPlatformOptions(QCoreApplication::arguments()));
    // Process() has ended the program already, on --help, --version and
    // arguments it cannot take.
    std::exit(EXIT_FAILURE);
}

void CommandLine::Process(const QStringList &arguments)
{
    // Does not return for --help, --version or an unknown option. A second file is no error to the
    // parser, which is why the files are counted below.
    m_parser.process(arguments);
    if (m_parser.positionalArguments().size() > 1) {
        std::fputs(qPrintable(QStringLiteral("%1: one file at a time\n").arg(QCoreApplication::applicationName())),
                   stderr);
        std::exit(EXIT_FAILURE);
    }
}

QString CommandLine::File() const
{
    const QStringList files = m_parser.positionalArguments();
    if (files.isEmpty() || files.constFirst().isEmpty())
        return QString();
    // Relative names are resolved against the current folder at the time of the call: "../a/x.qvx"
    // in /home/b becomes /home/a/x.qvx, the ".." being taken out by cleanPath().
    return QDir::cleanPath(QFileInfo(files.constFirst()).absoluteFilePath());
}

QString CommandLine::Screenshot() const
{
    return m_parser.value(m_screenshot);
}

int CommandLine::Page() const
{
    // Gives -1 when the option is absent, from its default, and 0 for text that is no number; the
    // range is not checked here.
    return m_parser.value(m_page).toInt();
}
