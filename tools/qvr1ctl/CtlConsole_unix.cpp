// Ctrl-C as the signals a POSIX terminal sends.
#include "CtlConsole.h"

#include <atomic>
#include <csignal>

#include <unistd.h>

#include "CommandChannel.h"

namespace CtlConsole {

namespace {

using Handler = void (*)(int);

std::atomic<CommandChannel *> g_cancelChannel{nullptr};
// A signal handler may only touch atomics that are lock-free, so this must hold at compile time.
static_assert(std::atomic<CommandChannel *>::is_always_lock_free);
Handler g_oldInt = SIG_DFL;
Handler g_oldTerm = SIG_DFL;

extern "C" void CancelOnSignal(int signal)
{
    if (CommandChannel *channel = g_cancelChannel.load())
        channel->RequestCancel();
    // With the default action back, the same signal sent again ends the program.
    std::signal(signal, SIG_DFL);
}

} // namespace

void PrepareStandardStreams()
{
    // POSIX streams carry bytes as they are.
}

bool IsTerminal(std::FILE *stream)
{
    return isatty(fileno(stream)) == 1;
}

InterruptTrap::InterruptTrap(CommandChannel &channel)
{
    // Stored before the handlers go in, so that even an immediate signal finds its channel.
    g_cancelChannel.store(&channel);
    g_oldInt = std::signal(SIGINT, CancelOnSignal);
    g_oldTerm = std::signal(SIGTERM, CancelOnSignal);
}

InterruptTrap::~InterruptTrap()
{
    g_cancelChannel.store(nullptr);
    // Puts back what the constructor found, even if CancelOnSignal has meanwhile set the default.
    std::signal(SIGINT, g_oldInt);
    std::signal(SIGTERM, g_oldTerm);
}

bool ReservesDeviceNames()
{
    return false;
}

} // namespace CtlConsole
