#pragma once

#include <QByteArray>
#include <QString>

#include "Result.h"

class CommandChannel;

// One command typed by hand in the log window's console, for a look at what
// the mixer says to a command the program has no button for. It goes as one
// framed command, like every other, through the channel.
namespace Console {

inline constexpr int MaxBodyLength = 64;

// Why `typed` cannot go to the mixer as one command body; empty when it can.
// The program frames it, so "<" and ">" (which would make it several
// commands), control characters, what Latin-1 cannot hold and blanks before
// the body are refused, and so is a key command with blanks in it.
QString Refusal(const QString &typed);

// Whether `typed` is the installer key command, however it was typed: its
// blanks taken off, in either letter case. Refusal lets one through only
// without blanks, and Send masks its keys.
bool IsKeyCommand(const QString &typed);

// Sends `body` (one that Refusal lets through) as one command, then waits
// for a late answer. The installer key command shows its digits masked in
// the log and the replies, as Send Key's does. Fails with nothing sent when
// no port is open.
Result Send(CommandChannel &channel, const QByteArray &body);

} // namespace Console
