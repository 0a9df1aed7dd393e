#pragma once

#include <QList>

struct TransferReport;

// What can go wrong in one run of qvr1ctl. Every subcommand ends with the
// list of what happened to it, and CtlExit::Status() alone turns that into
// the exit status, so a script can tell a mixer that refused from a line
// that is gone or a file that could not be read.
enum class CtlFault
{
    Usage,         // 2: the arguments, or the keys typed, were wrong; nothing was sent
    FileFailed,    // 5: a file could not be read or written, or holds values that cannot be sent
    PortNotOpened, // 4: the port could not be opened
    LineLost,      // 4: the line was lost, or did not take every byte of a command
    Interrupted,   // 130: Ctrl-C or SIGTERM stopped the transfer part way
    Refused,       // 1: the mixer refused a command
    Differs,       // 1: diff or verify found differences
    NotRead,       // 1: verify could not read every setting it compares
    NoMixer,       // 1: no QVR-1 answered the probe (or, for --port auto, more than one)
    Unanswered,    // 3: commands got no answer, or answers that could not be read
};

using CtlFaults = QList<CtlFault>;

namespace CtlExit {

inline constexpr int Done = 0;

// The exit status of a run in which `faults` happened: 0 when nothing went
// wrong; otherwise, of those that apply, the first of 2, 5, 4, 130, 1, 3.
int Status(const CtlFaults &faults);

// What a transfer's report shows went wrong on the line: a loss or
// commands the line did not take, a cancel, refusals, commands without an
// answer or with one that could not be read.
CtlFaults FaultsOf(const TransferReport &report);

} // namespace CtlExit
