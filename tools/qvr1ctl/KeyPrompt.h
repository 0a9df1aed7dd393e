#pragma once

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

// On a terminal: asks on the standard error for the old key, the new key and
// the new key again, with echo off. Otherwise: the first three lines of the
// standard input. Fails when the input ends first.
Result ReadKeys(Keys &keys);

} // namespace KeyPrompt
