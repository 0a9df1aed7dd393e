// Ctrl-C, Ctrl-Break and a closing console window through the console API,
// and the standard streams in binary mode.
#include "CtlConsole.h"

#include <atomic>
#include <cstdio>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "CommandChannel.h"

namespace CtlConsole {

namespace {

std::atomic<CommandChannel *> g_cancelChannel{nullptr};
std::atomic<int> g_interrupts{0};
// Set while no transfer is under way, so that a closing console waits only
// for the one that is.
HANDLE g_released = nullptr;

BOOL WINAPI OnConsoleEvent(DWORD event)
{
    return detail::HandleConsoleEvent(event) ? TRUE : FALSE;
}

} // namespace

void PrepareStandardStreams()
{
    // Results and the standard input as bytes: the CRT's text mode would add
    // a CR before each LF that a file's CR LF already has.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stdin), _O_BINARY);
}

bool IsTerminal(std::FILE *stream)
{
    DWORD mode = 0;
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

InterruptTrap::InterruptTrap(CommandChannel &channel)
{
    if (!g_released)
        g_released = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    ResetEvent(g_released);
    g_interrupts.store(0);
    g_cancelChannel.store(&channel);
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

InterruptTrap::~InterruptTrap()
{
    g_cancelChannel.store(nullptr);
    SetEvent(g_released);
    SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
}

bool ReservesDeviceNames()
{
    return true;
}

bool detail::HandleConsoleEvent(unsigned long event)
{
    CommandChannel *channel = g_cancelChannel.load();
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        // The second one goes on to the system's handler, which ends the
        // program at once.
        if (!channel || g_interrupts.fetch_add(1) > 0)
            return false;
        channel->RequestCancel();
        return true;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        // The system ends the program once this returns: the exchange under
        // way finishes first, so the mixer is not left with half a command.
        if (!channel)
            return false;
        channel->RequestCancel();
        WaitForSingleObject(g_released, detail::CloseGraceMs);
        return true;
    default:
        return false;
    }
}

} // namespace CtlConsole
