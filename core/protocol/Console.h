#pragma once

#include <QByteArray>
#include <QString>

#include "Result.h"

class CommandChannel;
struct ExchangeRecord;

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

// Whether `body` is one of the queries the program itself asks (the
// version, or any of a read-back's), which change nothing on the mixer.
bool IsProgramQuery(const QByteArray &body);

// What a command typed in the console leaves known of what the mixer holds.
struct Heard
{
    // A query of the program's own that got a frame of its own, refused or
    // not, changes nothing; any other command, and a query that got no
    // answer or a garbled one, may have.
    bool KeepsMemory = false;
    // The version a version query was answered with; empty otherwise. One
    // that is not the version known means another mixer.
    QByteArray Version;
};
Heard Judge(const QByteArray &body, const ExchangeRecord &exchange);

} // namespace Console
