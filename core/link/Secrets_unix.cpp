/*
 * Counts the living objects under one mutex: the first saves the process's core-dump settings and
 * turns dumps off, the last puts them back.
 */
#include "Secrets.h"

#include <mutex>

#include <sys/resource.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace {

std::mutex g_mutex;
int g_holders = 0;
rlimit g_before{};
#if defined(__linux__)
int g_dumpableBefore = 1;
#endif

} // namespace

NoCoreDumps::NoCoreDumps()
{
    const std::lock_guard lock(g_mutex);
    if (g_holders++ > 0)
        return;
    ::getrlimit(RLIMIT_CORE, &g_before);
    rlimit none = g_before;
    // Only the soft limit drops, since an unprivileged process could not raise a lowered hard
    // limit again.
    none.rlim_cur = 0;
    ::setrlimit(RLIMIT_CORE, &none);
#if defined(__linux__)
    g_dumpableBefore = ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0);
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
}

NoCoreDumps::~NoCoreDumps()
{
    const std::lock_guard lock(g_mutex);
    // With two holders, the first to go leaves 1 and changes nothing.
    if (--g_holders > 0)
        return;
    ::setrlimit(RLIMIT_CORE, &g_before);
#if defined(__linux__)
    ::prctl(PR_SET_DUMPABLE, g_dumpableBefore > 0 ? g_dumpableBefore : 1, 0, 0, 0);
#endif
}

bool NoCoreDumps::Active()
{
    const std::lock_guard lock(g_mutex);
    return g_holders > 0;
}
