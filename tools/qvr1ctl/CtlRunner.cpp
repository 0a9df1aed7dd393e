/*
 * Parses the arguments, runs one session on the request and turns the faults it returns into the
 * exit status. A single JSON report is filled on the way and printed last, since the status has to
 * be in it.
 */
#include "CtlRunner.h"

#include "CtlArguments.h"
#include "CtlExit.h"
#include "CtlJson.h"
#include "CtlLine.h"
#include "CtlSession.h"
#include "PortProbe.h"

namespace CtlRunner {

std::unique_ptr<LinePort> OpenLine(const QString &port, QString *error)
{
    return PortProbe::OpenLine(port, error);
}

int Run(const QStringList &arguments, const CtlEnvironment &environment)
{
    const CtlParse parse = CtlArguments::Parse(arguments);
    CtlJsonReport json;
    json.Command = parse.Subcommand;
    if (!parse.Ok()) {
        detail::Write(environment.Err,
                      QStringLiteral("qvr1ctl: %1\nTry 'qvr1ctl --help'.\n").arg(parse.Error).toLocal8Bit());
        json.Exit = CtlExit::Status({CtlFault::Usage});
        json.Errors << parse.Error;
        // With no usable request, the parse itself says whether the error is also wanted as JSON.
        if (parse.JsonError)
            detail::Write(environment.Out, CtlJson::Format(json));
        return json.Exit;
    }
    json.Exit = CtlExit::Status(detail::Session(parse.Request, environment, json).Run());
    if (parse.Request.Json)
        detail::Write(environment.Out, CtlJson::Format(json));
    return json.Exit;
}

} // namespace CtlRunner
