#pragma once

#include <cstdio>
#include <functional>

#include <QByteArray>
#include <QString>

#include "Result.h"

// Where `key` gets the installer keys: never the command line, where every
// user of the machine can read them in the process list.
namespace KeyPrompt {

struct Keys
{
    QString Old;
    QString New;
    QString Repeat;

    // Overwrites the texts, so the keys do not linger in freed memory.
    void Wipe();
};

// When `input` (the standard input) is a terminal: asks on `prompts` (the
// standard error) for the old key, the new key and the new key again, with
// echo off. Otherwise: the first three lines of `input`. Fails when the
// input ends first.
Result ReadKeys(Keys &keys, int input, std::FILE *prompts);

} // namespace KeyPrompt

// Windows only (KeyPrompt_win.cpp), for the tests: the console input mode a
// key is typed in, made from the console's own `mode`: no echo, whole lines,
// Ctrl-C still a signal.
namespace KeyPrompt::detail {
unsigned long HiddenMode(unsigned long mode);
} // namespace KeyPrompt::detail

namespace KeyPrompt::detail {
// One line of keys that do not come from a terminal or console (a pipe, a
// file), read a byte at a time by `readByte` (1 for a byte, 0 at the end,
// below 0 for an error) so that nothing beyond the line is taken; a CR
// before the LF goes. False at the end of the input.
bool ReadPipedLine(const std::function<long(char &c)> &readByte, QByteArray &line);
} // namespace KeyPrompt::detail
