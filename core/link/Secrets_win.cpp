#include "Secrets.h"

#include <atomic>

namespace {

std::atomic<int> g_holders{0};

} // namespace

// Windows writes no core files; a crash report is the user's to send.
NoCoreDumps::NoCoreDumps()
{
    ++g_holders;
}

NoCoreDumps::~NoCoreDumps()
{
    --g_holders;
}

bool NoCoreDumps::Active()
{
    return g_holders.load() > 0;
}
