#include "KeyPrompt.h"

#include <csignal>
#include <cstdio>

#include <termios.h>
#include <unistd.h>

#include <QByteArray>

namespace KeyPrompt {

namespace {

struct termios g_savedTerminal;
volatile sig_atomic_t g_echoOff = 0;

// Ctrl-C at the prompt must not leave the installer's terminal without echo.
extern "C" void RestoreAndDie(int signal)
{
    if (g_echoOff)
        tcsetattr(STDIN_FILENO, TCSANOW, &g_savedTerminal);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void Wipe(QByteArray &bytes)
{
    bytes.fill('\0');
    bytes.clear();
}

// One line from the standard input, read a byte at a time so that nothing
// beyond the line is taken from a pipe. False at the end of the input.
bool ReadLine(QByteArray &line)
{
    line.clear();
    char c = 0;
    for (;;) {
        const ssize_t n = read(STDIN_FILENO, &c, 1);
        if (n < 0)
            return false;
        if (n == 0)
            return !line.isEmpty();
        if (c == '\n')
            break;
        line += c;
    }
    if (line.endsWith('\r'))
        line.chop(1);
    return true;
}

bool AskHidden(const char *prompt, QByteArray &line)
{
    std::fputs(prompt, stderr);
    std::fflush(stderr);
    struct termios hidden = g_savedTerminal;
    hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    hidden.c_lflag |= ECHONL;
    g_echoOff = 1;
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden);
    const bool ok = ReadLine(line);
    tcsetattr(STDIN_FILENO, TCSANOW, &g_savedTerminal);
    g_echoOff = 0;
    return ok;
}

} // namespace

void Keys::Wipe()
{
    for (QString *key : {&Old, &New, &Repeat}) {
        key->fill(QLatin1Char('\0'));
        key->clear();
    }
}

Result ReadKeys(Keys &keys)
{
    const char *prompts[] = {"Old key: ", "New key: ", "Repeat new key: "};
    QString *targets[] = {&keys.Old, &keys.New, &keys.Repeat};
    const bool terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &g_savedTerminal) == 0;
    using Handler = void (*)(int);
    Handler oldInt = SIG_DFL;
    Handler oldTerm = SIG_DFL;
    if (terminal) {
        oldInt = std::signal(SIGINT, RestoreAndDie);
        oldTerm = std::signal(SIGTERM, RestoreAndDie);
    }
    QByteArray line;
    Result result = Result::Success();
    for (int i = 0; i < 3; ++i) {
        const bool ok = terminal ? AskHidden(prompts[i], line) : ReadLine(line);
        if (!ok) {
            result = Result::Failure(QStringLiteral("The input ended before the old key, the new key and the "
                                                    "repeated new key were read."));
            break;
        }
        *targets[i] = QString::fromLatin1(line);
        Wipe(line);
    }
    Wipe(line);
    if (terminal) {
        std::signal(SIGINT, oldInt);
        std::signal(SIGTERM, oldTerm);
    }
    if (!result)
        keys.Wipe();
    return result;
}

} // namespace KeyPrompt
