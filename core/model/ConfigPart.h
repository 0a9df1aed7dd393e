#pragma once

#include <QList>
#include <QString>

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

// Whether the part is one the mixer has: an output position 0-11, an input
// 0-7, or the system settings.
bool IsValidPart(const ConfigPart &part);

// Every part, in Send All's order: zones 1-8, groups 1-4, inputs 1-8, the
// system settings.
const QList<ConfigPart> &AllParts();

// The part's name as the pages and listings give it: "Zone 3", "Group 1",
// "Input 5", "System"; empty for a part the mixer does not have.
QString PartName(const ConfigPart &part);
// The same inside a sentence, where the system settings are "the system
// settings": "reached the mixer: Zone 3 and the system settings".
QString PartPhrase(const ConfigPart &part);
