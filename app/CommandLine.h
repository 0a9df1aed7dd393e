#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

// The program's command line: an optional configuration file to open, and
// --help and --version, which print and end the program before any window
// (or display) is needed. The arguments are read once before the application
// object exists, to see whether a window is wanted at all, and again by
// Process() once it does, when the platform's own options are gone.
class CommandLine
{
public:
    CommandLine();

    // True when the arguments ask for help or the version, or cannot be
    // taken (an unknown option, more than one file): the program then ends
    // through PrintAndExit, with no window.
    bool EndsWithoutWindow(const QStringList &arguments);
    // Prints what was asked for (or what is wrong) and ends the program:
    // 0 after --help and --version, 1 for arguments it cannot take.
    // Makes a console application object of its own: no display is needed.
    [[noreturn]] void PrintAndExit(int &argc, char **argv);
    // Reads the arguments the application object leaves; ends the program
    // with a message on arguments it cannot take.
    void Process(const QStringList &arguments);

    // The file named, as an absolute path; empty for none.
    QString File() const;
    QString Screenshot() const;
    int Page() const;

private:
    void Define();

    QCommandLineParser m_parser;
    QCommandLineOption m_help;
    QCommandLineOption m_version;
    QCommandLineOption m_screenshot;
    QCommandLineOption m_page;
};
