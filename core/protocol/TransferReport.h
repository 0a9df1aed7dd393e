#pragma once

#include <optional>

#include <QByteArrayList>
#include <QList>
#include <QString>

class CommandChannel;

// A part of the configuration as the mixer holds it, the pieces a transfer
// is made of and reported in: one zone or group (output position 0-11), one
// line input (0-7), or the system settings.
struct ConfigPart
{
    enum class Kind
    {
        Output,
        Input,
        System,
    };

    Kind Kind = Kind::System;
    int Position = 0; // for outputs and inputs

    static ConfigPart Output(int position) { return {Kind::Output, position}; }
    static ConfigPart Input(int position) { return {Kind::Input, position}; }
    static ConfigPart System() { return {Kind::System, 0}; }

    bool operator==(const ConfigPart &) const = default;
};

// What became of one unit of a transfer (one part, or a single command such
// as "SY,SD") on the line. Counted from the replies alone: the mixer's
// answers to writes are never read for more than how it took each command
// (ClassifyReply).
struct UnitReport
{
    QString Label;                  // "Zone 3", "Input 2", "the system settings", "SY,SD"
    std::optional<ConfigPart> Part; // the part it carries; none for a single command
    int Commands = 0;               // commands the unit has
    int Sent = 0;                   // of them, those that went on the line
    int Answered = 0;
    int Refused = 0;
    int Unanswered = 0;
    QByteArrayList RefusedCommands; // framed, as the log shows them
    // When the unit is one setting of Part alone (a live edit): its index
    // among Commands::PartUnits() of that part. Label then names the
    // setting: "Zone 3 Level".
    std::optional<int> Unit;

    // Every command went out, and the mixer answered each without refusing.
    bool Taken() const { return Sent == Commands && Refused == 0 && Unanswered == 0; }
};

// A whole transfer, unit by unit, in the order the units went out.
struct TransferReport
{
    QString Title; // "Send All", "Send Output", ...
    QList<UnitReport> Units;
    bool Cancelled = false;
    // Commands of which the line did not take every byte.
    int Unwritten = 0;

    int Commands() const;
    int Sent() const;
    int Answered() const;
    int Refused() const;
    int Unanswered() const;
    QByteArrayList RefusedCommands() const;
};

// Fills `unit`'s counts from the exchanges the channel made since its
// ReceiveBuffer held `from` entries.
void CountExchanges(const CommandChannel &channel, qsizetype from, UnitReport &unit);
