#pragma once

#include <optional>

#include <QByteArrayList>
#include <QList>
#include <QString>

#include "CommandChannel.h"
#include "ConfigPart.h"

// One setting of a part: an index into Commands::PartUnits() of that part.
struct SettingRef
{
    ConfigPart Part;
    int Setting = 0;

    bool operator==(const SettingRef &) const = default;
};

// What became of one unit of a transfer (one part, or a single command such
// as "SY,SD") on the line, counted from the exchange results the channel
// gave its commands once the transfer had settled. The mixer's answers to
// writes are never read for more than how it took each command.
struct UnitReport
{
    QString Label;                  // "Zone 3", "Input 2", "the system settings", "SY,SD"
    std::optional<ConfigPart> Part; // the part it carries; none for a single command
    int Commands = 0;               // commands the unit has
    int Sent = 0;                   // of them, those that went to the line
    int Answered = 0;
    int Refused = 0;
    int Unanswered = 0;
    int Garbled = 0;    // bytes came back, but no frame of its own
    int NotWritten = 0; // the line did not take every byte
    // Of those without an answer or with a garbled one, the commands in
    // whose time only frames answering other commands came (strays).
    int StrayOnly = 0;
    QByteArrayList RefusedCommands; // framed, as the log shows them
    // Commands that got no answer or a garbled one, framed.
    QByteArrayList UnansweredCommands;
    // How each command that was sent ended, in the order they went out.
    QList<ExchangeResult> Results;
    // The settings of Part the commands set: indexes into
    // Commands::PartUnits() of that part, in the order they were sent. All
    // of them, in order, when the whole part went.
    QList<int> Settings;
    // When the unit is one setting of Part alone (a live edit): its index
    // among Commands::PartUnits() of that part. Label then names the
    // setting: "Zone 3 Level".
    std::optional<int> Unit;

    // Every command went out, and the mixer answered each without refusing.
    bool Taken() const { return Sent == Commands && Answered == Commands; }
};

// A whole transfer, unit by unit, in the order the units went out.
struct TransferReport
{
    QString Title; // "Send All", "Send Output", ...
    QList<UnitReport> Units;
    bool Cancelled = false;
    // Commands of which the line did not take every byte.
    int Unwritten = 0;
    // The line was lost during the transfer (the port found its device gone,
    // or writes failed in a row): at command LostAt (from 1) of Commands(),
    // LostCommand (framed), on LostLine ("COM1 (/dev/ttyUSB0)").
    bool Lost = false;
    int LostAt = 0;
    QByteArray LostCommand;
    QString LostLine;
    // What the network peer said as it closed the line, when it did
    // (CommandChannel::LostSaid()).
    QString LostSaid;

    int Commands() const;
    int Sent() const;
    int Answered() const;
    int Refused() const;
    int Unanswered() const;
    int Garbled() const;
    int NotWritten() const;
    int StrayOnly() const;
    QByteArrayList RefusedCommands() const;
    QByteArrayList UnansweredCommands() const;
};

// How one setting of a unit ended on the line.
struct SettingEnd
{
    int Setting = 0;       // an index into Commands::PartUnits() of the unit's part
    bool Sent = false;     // every command of it went to the line
    bool Answered = false; // and the mixer answered each without refusing
    bool Refused = false;  // the mixer refused one of its commands
};

// The settings `unit` sent, one by one, in the order they went: their
// commands went out setting after setting, as many for each as `bodies`
// says (the command count of each setting of the part, as the builders
// made them of the values sent). A setting outside `bodies` is left out.
QList<SettingEnd> SettingEnds(const UnitReport &unit, const QList<qsizetype> &bodies);

// Fills `unit`'s counts from the channel's exchanges numbered `from` up to
// (not including) `to`. Call it once the channel has settled.
void CountExchanges(const CommandChannel &channel, qint64 from, qint64 to, UnitReport &unit);
