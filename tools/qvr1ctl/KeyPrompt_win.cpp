// The installer keys from a Windows console with echo off, through the
// console API; from a pipe or a file as lines.
#include "KeyPrompt.h"

#include <atomic>
#include <cstdio>

#include <io.h>
#include <windows.h>

#include <QByteArray>

#include "Secrets.h"

namespace KeyPrompt {

namespace {

HANDLE g_console = nullptr;
DWORD g_savedMode = 0;
std::atomic<bool> g_echoOff{false};

// Ctrl-C at the prompt must not leave the installer's console without echo:
// the mode belongs to the console, which outlives the program. The system's
// handler then ends the program.
BOOL WINAPI RestoreOnInterrupt(DWORD)
{
    if (g_echoOff.load())
        SetConsoleMode(g_console, g_savedMode);
    return FALSE;
}

// One line from `input` when it is no terminal.
bool ReadLine(int input, QByteArray &line)
{
    return detail::ReadPipedLine([input](char &c) { return long(_read(input, &c, 1)); }, line);
}

// One line typed at the console, as the console gives it (UTF-16).
bool ReadConsoleLine(QString &line)
{
    line.clear();
    for (;;) {
        wchar_t c = 0;
        DWORD n = 0;
        if (!ReadConsoleW(g_console, &c, 1, &n, nullptr))
            return false;
        if (n == 0)
            return !line.isEmpty();
        if (c == L'\n')
            break;
        line += QChar(static_cast<char16_t>(c));
    }
    if (line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    return true;
}

bool AskHidden(std::FILE *prompts, const char *prompt, QString &line)
{
    g_echoOff.store(true);
    // Echo goes off before the prompt shows, so that nothing typed once it
    // shows is echoed; what was typed ahead is dropped.
    SetConsoleMode(g_console, detail::HiddenMode(g_savedMode));
    FlushConsoleInputBuffer(g_console);
    std::fputs(prompt, prompts);
    std::fflush(prompts);
    const bool ok = ReadConsoleLine(line);
    SetConsoleMode(g_console, g_savedMode);
    g_echoOff.store(false);
    // The Enter that ended the key was not echoed either.
    std::fputs("\n", prompts);
    std::fflush(prompts);
    return ok;
}

void WipeText(QString &text)
{
    text.fill(QLatin1Char('\0'));
    text.clear();
}

} // namespace

unsigned long detail::HiddenMode(unsigned long mode)
{
    return (mode & ~static_cast<unsigned long>(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT;
}

Result ReadKeys(Keys &keys, int input, std::FILE *prompts)
{
    const char *questions[] = {"Old key: ", "New key: ", "Repeat new key: "};
    QString *targets[] = {&keys.Old, &keys.New, &keys.Repeat};
    g_console = reinterpret_cast<HANDLE>(_get_osfhandle(input));
    const bool console = g_console != INVALID_HANDLE_VALUE && GetConsoleMode(g_console, &g_savedMode) != 0;
    if (console)
        SetConsoleCtrlHandler(RestoreOnInterrupt, TRUE);
    QByteArray bytes;
    QString typed;
    Result result = Result::Success();
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        if (console) {
            ok = AskHidden(prompts, questions[i], typed);
        } else {
            ok = ReadLine(input, bytes);
            typed = QString::fromLatin1(bytes);
            Wipe(bytes);
        }
        if (!ok) {
            result = Result::Failure(QStringLiteral("The input ended before the old key, the new key and the "
                                                    "repeated new key were read."));
            break;
        }
        *targets[i] = typed;
        WipeText(typed);
    }
    Wipe(bytes);
    WipeText(typed);
    if (console)
        SetConsoleCtrlHandler(RestoreOnInterrupt, FALSE);
    if (!result)
        keys.Wipe();
    return result;
}

} // namespace KeyPrompt
