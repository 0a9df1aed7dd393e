#include "CtlExit.h"

#include <algorithm>
#include <iterator>

#include "TransferReport.h"

namespace CtlExit {

namespace {

struct Row
{
    CtlFault Fault;
    int Status;
};

// The exit status of each fault, in the order in which they count when
// several happened: what was wrong before anything went out first, then
// the line, then what the mixer said.
constexpr Row Table[] = {
    {CtlFault::Usage, 2},         {CtlFault::FileFailed, 5}, {CtlFault::PortNotOpened, 4}, {CtlFault::LineLost, 4},
    {CtlFault::Interrupted, 130}, {CtlFault::Refused, 1},    {CtlFault::Differs, 1},       {CtlFault::NotRead, 1},
    {CtlFault::NoMixer, 1},       {CtlFault::Unanswered, 3},
};
static_assert(std::size(Table) == size_t(CtlFault::Unanswered) + 1, "every fault has its row");

} // namespace

int Status(const CtlFaults &faults)
{
    for (const Row &row : Table) {
        if (faults.contains(row.Fault))
            return row.Status;
    }
    return Done;
}

CtlFaults FaultsOf(const TransferReport &report)
{
    CtlFaults faults;
    if (report.Lost || report.Unwritten > 0 || report.NotWritten() > 0)
        faults << CtlFault::LineLost;
    if (report.Cancelled)
        faults << CtlFault::Interrupted;
    if (report.Refused() > 0)
        faults << CtlFault::Refused;
    if (report.Unanswered() + report.Garbled() > 0)
        faults << CtlFault::Unanswered;
    return faults;
}

} // namespace CtlExit
