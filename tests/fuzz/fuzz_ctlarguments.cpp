// qvr1ctl's command line taken apart: any list of arguments either fails
// with a message or gives a request that the subcommand can carry out as
// its help describes it.
//
// Input: the arguments, separated by NUL bytes, as UTF-8.
//
// A request must hold what its subcommand needs and nothing another one
// takes; every value in it must be one of the arguments given; and the
// request written out again as a command line parses to itself.

#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "CtlArguments.h"
#include "DeviceConfig.h"
#include "FuzzCheck.h"

namespace {

struct Rule
{
    const char *Name;
    CtlCommand Command;
    int Files;
    bool NeedsPort;
};

// What the help says of each subcommand.
const Rule Rules[] = {
    {"export", CtlCommand::Export, 1, false},
    {"show", CtlCommand::Show, 1, false},
    {"diff", CtlCommand::Diff, 2, false},
    {"send", CtlCommand::Send, 1, true},
    {"read", CtlCommand::Read, 0, true},
    {"sync", CtlCommand::Sync, 1, true},
    {"verify", CtlCommand::Verify, 1, true},
    {"version", CtlCommand::Version, 0, true},
    {"set-defaults", CtlCommand::SetDefaults, 0, true},
    {"reset", CtlCommand::Reset, 0, true},
    {"key", CtlCommand::Key, 0, true},
    {"ports", CtlCommand::Ports, 0, false},
    {"get", CtlCommand::Get, 1, false},
    {"set", CtlCommand::Set, 1, false},
    {"new", CtlCommand::New, 0, false},
};

const Rule *RuleOf(CtlCommand command)
{
    for (const Rule &rule : Rules) {
        if (rule.Command == command)
            return &rule;
    }
    return nullptr;
}

bool Talks(CtlCommand command)
{
    const Rule *rule = RuleOf(command);
    return rule && rule->NeedsPort;
}

bool Given(const QStringList &arguments, const QString &value)
{
    return value.isEmpty() || arguments.contains(value);
}

// The request as a command line of its own.
QStringList Written(const CtlRequest &request)
{
    const Rule *rule = RuleOf(request.Command);
    QStringList arguments{QLatin1String(rule->Name)};
    // The options first, then "--" and the files and words: one way of
    // asking the same, whatever the files are called.
    if (!request.Output.isEmpty())
        arguments << QStringLiteral("-o") << request.Output;
    if (!request.Port.isEmpty())
        arguments << QStringLiteral("--port") << request.Port;
    if (!request.LogFile.isEmpty())
        arguments << QStringLiteral("--log") << request.LogFile;
    if (!request.ChangesFrom.isEmpty())
        arguments << QStringLiteral("--changes-from") << request.ChangesFrom;
    if (request.Probe)
        arguments << QStringLiteral("--probe");
    if (request.Json)
        arguments << QStringLiteral("--json");
    if (request.ShowProgress)
        arguments << QStringLiteral("--progress");
    if (request.Quiet)
        arguments << QStringLiteral("--quiet");
    if (request.Verbose)
        arguments << QStringLiteral("--verbose");
    switch (request.Only) {
    case SendPart::All:
        break;
    case SendPart::Outputs:
        arguments << QStringLiteral("--only") << QStringLiteral("outputs");
        break;
    case SendPart::Inputs:
        arguments << QStringLiteral("--only") << QStringLiteral("inputs");
        break;
    case SendPart::System:
        arguments << QStringLiteral("--only") << QStringLiteral("system");
        break;
    case SendPart::Output:
        arguments << QStringLiteral("--only")
                  << (request.OnlyPosition < ZoneCount ? QStringLiteral("zone") : QStringLiteral("group"))
                  << QString::number(request.OnlyPosition < ZoneCount ? request.OnlyPosition + 1
                                                                      : request.OnlyPosition - ZoneCount + 1);
        break;
    case SendPart::Input:
        arguments << QStringLiteral("--only") << QStringLiteral("input") << QString::number(request.OnlyPosition + 1);
        break;
    }
    arguments << QStringLiteral("--") << request.Files << request.Words;
    return arguments;
}

bool Same(const CtlRequest &a, const CtlRequest &b)
{
    return a.Command == b.Command && a.HelpTopic == b.HelpTopic && a.Files == b.Files && a.Output == b.Output
           && a.Port == b.Port && a.LogFile == b.LogFile && a.Only == b.Only && a.OnlyPosition == b.OnlyPosition
           && a.ChangesFrom == b.ChangesFrom && a.Probe == b.Probe && a.Words == b.Words && a.Json == b.Json
           && a.ShowProgress == b.ShowProgress && a.Quiet == b.Quiet && a.Verbose == b.Verbose;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QStringList arguments;
    if (size > 0) {
        for (const QByteArray &argument : QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)).split('\0'))
            arguments << QString::fromUtf8(argument);
    }

    const CtlParse parse = CtlArguments::Parse(arguments);
    FUZZ_CHECK(parse.Ok() == parse.Error.isEmpty());
    if (!parse.Ok())
        return 0;
    const CtlRequest &request = parse.Request;

    if (request.Command == CtlCommand::Help) {
        // The overview, or the help of a subcommand that exists; whatever
        // else was given is not acted on.
        FUZZ_CHECK(!CtlArguments::HelpText(request.HelpTopic).isEmpty());
        return 0;
    }

    const Rule *rule = RuleOf(request.Command);
    FUZZ_CHECK(rule != nullptr);
    FUZZ_CHECK(arguments.constFirst() == QLatin1String(rule->Name));
    FUZZ_CHECK(request.Files.size() == rule->Files);
    FUZZ_CHECK(!rule->NeedsPort || !request.Port.isEmpty());
    FUZZ_CHECK(Talks(request.Command) || (request.Port.isEmpty() && request.LogFile.isEmpty()));
    FUZZ_CHECK(request.Command != CtlCommand::Read || !request.Output.isEmpty());
    FUZZ_CHECK(request.Command != CtlCommand::New || !request.Output.isEmpty());
    FUZZ_CHECK(request.Output.isEmpty() || request.Command == CtlCommand::Read || request.Command == CtlCommand::Export
               || request.Command == CtlCommand::Set || request.Command == CtlCommand::New);
    FUZZ_CHECK(request.Words.isEmpty() || request.Command == CtlCommand::Get || request.Command == CtlCommand::Set);
    FUZZ_CHECK(!request.Probe || request.Command == CtlCommand::Ports);
    FUZZ_CHECK(request.ChangesFrom.isEmpty() || (request.Command == CtlCommand::Send && request.Only == SendPart::All));
    FUZZ_CHECK(request.Only == SendPart::All || request.Command == CtlCommand::Send
               || request.Command == CtlCommand::Read || request.Command == CtlCommand::Verify
               || request.Command == CtlCommand::Sync);
    switch (request.Only) {
    case SendPart::Output:
        FUZZ_CHECK(request.OnlyPosition >= 0 && request.OnlyPosition < OutputCount);
        break;
    case SendPart::Input:
        FUZZ_CHECK(request.OnlyPosition >= 0 && request.OnlyPosition < InputCount);
        break;
    default:
        FUZZ_CHECK(request.OnlyPosition == -1);
        break;
    }

    // Nothing in the request that was not on the command line.
    for (const QString &file : request.Files)
        FUZZ_CHECK(Given(arguments, file));
    FUZZ_CHECK(Given(arguments, request.Output));
    FUZZ_CHECK(Given(arguments, request.Port));
    FUZZ_CHECK(Given(arguments, request.LogFile));
    FUZZ_CHECK(Given(arguments, request.ChangesFrom));
    for (const QString &word : request.Words)
        FUZZ_CHECK(Given(arguments, word));

    const CtlParse again = CtlArguments::Parse(Written(request));
    FUZZ_CHECK(again.Ok());
    FUZZ_CHECK(Same(again.Request, request));
    return 0;
}
