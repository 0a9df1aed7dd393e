#pragma once

#include <cstdio>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

#include <QByteArray>
#include <QProcess>
#include <QStringList>

#include "CtlRunner.h"

// What one run of qvr1ctl did: its exit code and what it printed.
struct CtlRun
{
    int ExitCode = -1;
    bool Crashed = false;
    QByteArray Out;
    QByteArray Err;
};

// Runs the qvr1ctl that was built with the tests, as an installer's script
// would.
inline CtlRun RunCtl(const QStringList &arguments, const QByteArray &input = {}, int timeoutMs = 120000)
{
    QProcess process;
    process.start(QStringLiteral(QVR1CTL), arguments);
    CtlRun run;
    if (!process.waitForStarted())
        return run;
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs))
        process.kill();
    process.waitForFinished();
    run.Crashed = process.exitStatus() != QProcess::NormalExit;
    run.ExitCode = process.exitCode();
    run.Out = process.readAllStandardOutput();
    run.Err = process.readAllStandardError();
    return run;
}

// All that was written to a temporary file, which is closed.
inline QByteArray TakeAll(std::FILE *file)
{
    std::fflush(file);
    std::rewind(file);
    QByteArray bytes;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, qsizetype(n));
    std::fclose(file);
    return bytes;
}

// Runs qvr1ctl's subcommands inside the test, as main() does, on the port
// and clock `environment` gives, with `input` as the standard input and both
// output streams kept.
inline CtlRun RunHere(const QStringList &arguments, CtlEnvironment environment, const QByteArray &input = {})
{
    CtlRun run;
    int in[2];
#ifdef _WIN32
    if (::_pipe(in, 65536, _O_BINARY) != 0)
        return run;
#else
    if (::pipe(in) != 0)
        return run;
#endif
    // The keys are a few bytes: the pipe takes them without a reader.
    if (::write(in[1], input.constData(), unsigned(input.size())) != input.size())
        return run;
    ::close(in[1]);
    environment.In = in[0];
    environment.Out = std::tmpfile();
    environment.Err = std::tmpfile();
    run.ExitCode = CtlRunner::Run(arguments, environment);
    ::close(in[0]);
    run.Out = TakeAll(environment.Out);
    run.Err = TakeAll(environment.Err);
    return run;
}
