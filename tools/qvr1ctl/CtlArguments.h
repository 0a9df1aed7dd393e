#pragma once

#include <QString>
#include <QStringList>

// What one run of qvr1ctl was asked to do, taken apart from its arguments.

enum class CtlCommand
{
    Help,
    Export,
    Show,
    Diff,
    Send,
    Read,
    Sync,
    Verify,
    Version,
    SetDefaults,
    Reset,
    Key,
    Ports,
    Get,
    Set,
    New,
};

// The part of a configuration that `send --only` sends; the sequences are
// those of the send buttons.
enum class SendPart
{
    All,     // Send All, with its pauses
    Outputs, // Send All Outputs
    Inputs,  // Send All Inputs
    System,  // Send System
    Output,  // Send Output for one zone or group
    Input,   // Send Input for one input
};

struct CtlRequest
{
    CtlCommand Command = CtlCommand::Help;
    QString HelpTopic; // help SUBCOMMAND; empty for the overview
    QStringList Files; // the .qvx files named
    QStringList Words; // get: KEY...; set: KEY=VALUE...
    QString Output;    // -o
    QString Port;      // --port; "auto" for the one that answers
    QString LogFile;   // --log
    SendPart Only = SendPart::All;
    int OnlyPosition = -1;     // output position 0-11 or input position 0-7
    QString ChangesFrom;       // send --changes-from BASE.qvx
    bool Probe = false;        // ports --probe
    bool Json = false;         // --json: one JSON object on the standard output
    bool ShowProgress = false; // --progress: the progress line also on a pipe
    bool Quiet = false;        // --quiet: errors only
    bool Verbose = false;      // --verbose: the communication log on the standard error
    bool Fast = false;         // --fast: reads end with their reply
};

struct CtlParse
{
    CtlRequest Request;
    // The subcommand's name as given, wherever it stood among the options.
    QString Subcommand;
    QString Error; // empty when the arguments were understood
    // The subcommand was known and --json asked for, so even the usage
    // error is told as JSON.
    bool JsonError = false;

    bool Ok() const { return Error.isEmpty(); }
};

namespace CtlArguments {

// The PORT that stands for the one port on which a QVR-1 answers.
inline constexpr const char *AutoPort = "auto";

// `arguments` without the program name.
CtlParse Parse(const QStringList &arguments);

// The overview (empty topic) or the help of one subcommand; empty text for
// a topic that is no subcommand.
QString HelpText(const QString &topic = QString());

} // namespace CtlArguments
