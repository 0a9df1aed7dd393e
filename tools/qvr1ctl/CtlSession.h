#pragma once

#include <functional>

#include <QList>
#include <QString>

#include "CtlArguments.h"
#include "CtlExit.h"
#include "CtlJson.h"
#include "CtlRunner.h"
#include "DeviceConfig.h"
#include "MixerVersion.h"
#include "ReadBack.h"
#include "Result.h"
#include "TransferReport.h"
#include "Transfers.h"

class CommandChannel;
class MixerState;

// The subcommands of one run of qvr1ctl, kept in files by what they work
// on: CtlFileCommands.cpp the files alone, CtlSendCommands.cpp the sends
// and the single commands to the mixer, CtlReadCommands.cpp the read-back,
// CtlSession.cpp what they all share.
namespace CtlRunner::detail {

class Line;

// What send --changes-from and sync print when the mixer holds the file.
extern const QString NothingToSend;

// "-" as a file: the standard input to read, the standard output to write.
bool IsStandardStream(const QString &path);

// A read takes most of a minute; a target that can never be written is
// better found before it starts. The save itself still reports the rest.
Result CheckTarget(const QString &path);

// A value of the file that cannot be sent: the message names the file as
// it was given.
QString InFile(const QString &path, const QString &message);

// The file layer names a file by its name alone, as the window's boxes do;
// a script's log needs the path it gave ("Cannot read /nonexistent.qvx").
QString AsGiven(const QString &message, const QString &path);

// A transfer that says what became of its commands in `report`.
using ReportedTransfer = std::function<Result(CommandChannel &, TransferReport *)>;

// The transfer that --only names.
Transfers::Kind SendKind(SendPart part);

// The subcommands, with the streams and the line of one run. Each gives
// what went wrong; Run() turns that into the exit status.
class Session
{
public:
    Session(const CtlRequest &request, const CtlEnvironment &environment, CtlJsonReport &json)
        : m_request(request)
        , m_environment(environment)
        , m_json(json)
    {
    }

    CtlFaults Run();

private:
    CtlFaults RunCommand();

    // Shared by the subcommands (CtlSession.cpp).

    // What the subcommand was asked for (a listing, a version): with --json
    // it goes into the object instead.
    void Out(const QString &text);

    // The words of what went well: not with --quiet; with --json the message.
    void Say(const QString &text);

    // A remark on the standard error that is no error: not with --quiet.
    void Note(const QString &text);

    void Err(const QString &text);

    // Says `message` and gives `fault`.
    CtlFaults Fail(CtlFault fault, const QString &message);

    bool OpenConfig(const QString &path, DeviceConfig &config);

    // Opens the line; the fault, with its reason said, when it cannot.
    CtlFaults Open(Line &line);

    // The end of a transfer, judged from its report: its words on the
    // standard output when every command was answered, otherwise what went
    // wrong on the standard error. With `sent`, the configuration the
    // transfer sent, refusals and commands left unanswered are named by
    // setting, as the window names them (the commands too under --verbose).
    CtlFaults Tell(const Line &line, const TransferReport &report, const Result &ran,
                   const DeviceConfig *sent = nullptr);

    // On files (CtlFileCommands.cpp).

    CtlFaults Get();

    CtlFaults Set();

    CtlFaults New();

    // The configuration as a file: "-" the standard output; a file through
    // the save that leaves the old one whole when it fails.
    CtlFaults Save(const QString &path, const DeviceConfig &config);

    CtlFaults Show();

    CtlFaults Diff();

    CtlFaults Export();

    // On the line, reading nothing back (CtlSendCommands.cpp).

    CtlFaults Send();

    // send FILE --changes-from BASE: for a mixer that holds BASE.
    CtlFaults SendChangesFrom(const DeviceConfig &config);

    // Runs a planned send on an open line, with the progress; its report
    // into `done` when given; `sent` is the configuration it sends.
    CtlFaults SendOn(Line &line, const ReportedTransfer &transfer, const Transfers::TransferPlan &plan,
                     const DeviceConfig &sent, TransferReport *done = nullptr);

    CtlFaults Version();

    CtlFaults OneCommand(const ReportedTransfer &transfer);

    CtlFaults Key();

    CtlFaults Ports();

    // Reading the mixer back (CtlReadCommands.cpp).

    // The whole read-back into `config`, kept as a backup once complete,
    // with how it went in `read`; with a `scope`, the read of that alone,
    // kept nowhere. Empty faults when it completed (settings it could not
    // read are in `read.NotRead`); otherwise the reason is said, with
    // `notDone`, what that left undone ("OUT.qvx was not written.").
    CtlFaults ReadMixer(Line &line, DeviceConfig &config, ReadBack::ReadAllResult &read, const QString &notDone,
                        const ReadBack::ReadScope *scope = nullptr);
    // The read that sync and verify compare `file` with, into `read`: the
    // whole mixer into a blank record, so that a setting the read did not
    // reach cannot take the file's value and pass for equal; with --only
    // the part alone into the file's own values, so that nothing outside
    // the part differs (or goes). Faults as ReadMixer gives them.
    CtlFaults ReadToCompare(Line &line, const DeviceConfig &file, DeviceConfig &read, ReadBack::ReadAllResult &result,
                            const QString &notDone);

    static bool IsEarly(const DeviceConfig &read) { return IsEarlyDevice(read.System.DeviceVersion); }

    CtlFaults Read();

    CtlFaults Sync();

    // Reads back the settings a send of `config` went out with: what the
    // mixer shows it holds counts as taken, whatever it answered to the
    // writes; what the read cannot show rests on those answers.
    CtlFaults ConfirmSent(Line &line, const DeviceConfig &config, const DeviceConfig &read,
                          const TransferReport &report, MixerState &known, const CtlFaults &sent);

    CtlFaults Verify();

    const CtlRequest &m_request;
    const CtlEnvironment &m_environment;
    CtlJsonReport &m_json;
    // Why the --log file stopped taking the log, when it did.
    QString m_logFailure;
};

} // namespace CtlRunner::detail
