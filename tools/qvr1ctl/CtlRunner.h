#pragma once

#include <QStringList>

// One run of qvr1ctl: takes the arguments apart, does the subcommand and
// gives the exit status (CtlExit). Results go to the standard output,
// messages and progress to the standard error.
namespace CtlRunner {

int Run(const QStringList &arguments);

} // namespace CtlRunner
