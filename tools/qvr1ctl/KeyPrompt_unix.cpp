#include "KeyPrompt.h"

#include <csignal>
#include <cstdio>

#include <termios.h>
#include <unistd.h>

#include <QByteArray>

#include "Secrets.h"

namespace KeyPrompt {

namespace {

struct termios g_savedTerminal;
volatile sig_atomic_t g_terminal = -1;
volatile sig_atomic_t g_echoOff = 0;

// Ctrl-C at the prompt must not leave the installer's terminal without echo.
extern "C" void RestoreAndDie(int signal)
{
    if (g_echoOff)
        tcsetattr(g_terminal, TCSANOW, &g_savedTerminal);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// One line from `input` when it is no terminal.
bool ReadLine(int input, QByteArray &line)
{
    return detail::ReadPipedLine([input](char &c) { return long(read(input, &c, 1)); }, line);
}

bool AskHidden(int input, std::FILE *prompts, const char *prompt, QByteArray &line)
{
    struct termios hidden = g_savedTerminal;
    hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    hidden.c_lflag |= ECHONL;
    g_terminal = input;
    g_echoOff = 1;
    // Echo goes off before the prompt shows, so that nothing typed once it
    // shows is echoed, or dropped with what was typed ahead.
    tcsetattr(input, TCSAFLUSH, &hidden);
    std::fputs(prompt, prompts);
    std::fflush(prompts);
    const bool ok = ReadLine(input, line);
    tcsetattr(input, TCSANOW, &g_savedTerminal);
    g_echoOff = 0;
    return ok;
}

} // namespace

Result ReadKeys(Keys &keys, int input, std::FILE *prompts)
{
    const char *questions[] = {"Old key: ", "New key: ", "Repeat new key: "};
    QString *targets[] = {&keys.Old, &keys.New, &keys.Repeat};
    const bool terminal = isatty(input) && tcgetattr(input, &g_savedTerminal) == 0;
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
        const bool ok = terminal ? AskHidden(input, prompts, questions[i], line) : ReadLine(input, line);
        if (!ok) {
            result = Result::Failure(QStringLiteral("The input ended before the old key, the new key and the "
                                                    "repeated new key were read."));
            break;
        }
        *targets[i] = QString::fromLatin1(line);
        Wipe(line);
    }
    Wipe(line);
    line.clear();
    if (terminal) {
        std::signal(SIGINT, oldInt);
        std::signal(SIGTERM, oldTerm);
    }
    if (!result)
        keys.Wipe();
    return result;
}

} // namespace KeyPrompt
