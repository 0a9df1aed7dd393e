#pragma once

#include <cstdio>

#include <QString>

class CommandChannel;

// Where qvr1ctl meets the console or terminal it runs in, which differs per
// platform: CtlConsole_unix.cpp (signals), CtlConsole_win.cpp (the console
// API).
namespace CtlConsole {

// Before anything is read or written: the standard streams carry the bytes
// as they are (on Windows the results and the standard input go in binary
// mode, so a file's CR LF stays CR LF and never becomes CR CR LF).
void PrepareStandardStreams();

// Whether `stream` is a terminal (on Windows a console: not the NUL device,
// which the CRT takes for one).
bool IsTerminal(std::FILE *stream);

// While one lives, the first Ctrl-C (SIGINT or SIGTERM; on Windows Ctrl-C,
// Ctrl-Break or closing the console window) asks `channel` to stop after the
// exchange under way, so a read writes no half file and a send says how far
// it got; a second one ends the program at once.
class InterruptTrap
{
public:
    explicit InterruptTrap(CommandChannel &channel);
    ~InterruptTrap();

    InterruptTrap(const InterruptTrap &) = delete;
    InterruptTrap &operator=(const InterruptTrap &) = delete;
};

// True where the system gives some file names to devices whatever the folder
// (Windows: NUL, CON, COM1, ...), so that -o onto one is refused.
bool ReservesDeviceNames();

// Whether the last part of `path` is one of the names Windows keeps for a
// device: CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM1 to COM9, LPT1 to LPT9,
// in any letter case, with or without an extension ("nul.txt") or a colon.
bool IsWindowsDeviceName(const QString &path);

} // namespace CtlConsole

// Windows only (CtlConsole_win.cpp), for the tests: what the console handler
// does with one console event (CTRL_C_EVENT, CTRL_CLOSE_EVENT, ...). True when
// it handled it; for a closing console only once the transfer has stopped,
// or its time to do so has run out.
namespace CtlConsole::detail {
bool HandleConsoleEvent(unsigned long event);
// How long a closing console waits for the transfer to stop; Windows ends
// the program some 5 seconds after the window closed.
inline constexpr unsigned long CloseGraceMs = 4000;
} // namespace CtlConsole::detail
