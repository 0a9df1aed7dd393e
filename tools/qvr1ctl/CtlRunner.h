#pragma once

#include <cstdio>
#include <functional>
#include <memory>

#include <unistd.h>

#include <QString>
#include <QStringList>

#include "LinePort.h"
#include "PortProbe.h"

class Clock;

// Where one run of qvr1ctl meets the world: the line it talks to the mixer
// on, the time it waits in and its standard streams. main() hands it the
// serial port and the real clock; a test can hand it a simulated mixer in
// virtual time and streams of its own.
struct CtlEnvironment
{
    // Opens the line that a PORT argument names; null, with the system's
    // reason in `error`, when it cannot.
    std::function<std::unique_ptr<LinePort>(const QString &port, QString *error)> OpenPort;
    // The line's clock (not owned); null for the real one.
    Clock *LineClock = nullptr;
    // The serial ports the system lists, for `ports` and `--port auto`;
    // null for the system's own list.
    PortProbe::SystemPortLister SystemPorts;
    std::FILE *Out = stdout; // results
    std::FILE *Err = stderr; // messages, progress and the key prompts
    int In = STDIN_FILENO;   // where the keys are read from
};

// One run of qvr1ctl: takes the arguments apart, does the subcommand and
// gives the exit status (CtlExit::Status). Results go to the standard output,
// messages and progress to the standard error.
namespace CtlRunner {

// The line: COM1 ... COM4 through the devices the user assigned to them, as
// in the configuration program, a device server's tcp://HOST:PORT, or any
// other text as the path of a serial device.
std::unique_ptr<LinePort> OpenLine(const QString &port, QString *error);

int Run(const QStringList &arguments, const CtlEnvironment &environment);

} // namespace CtlRunner
