#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "DeviceConfig.h"

// A configuration in the words an installer reads on the pages: dB, seconds,
// names. One item per setting, so that a listing and a comparison of two
// configurations say the same thing.
struct ReportItem
{
    QString Section;  // "Zone 1", "Group 2", "Input 3", "System"
    QString Setting;  // "Level"
    QString Value;    // "-20 dB"
};

namespace ConfigReport {

// The settings the mixer gets, in the order of the pages: zones, groups,
// inputs, system. Fields that are never sent for an output (the stereo switch
// of zones 3-8, a group's zone-only fields) are left out.
QList<ReportItem> Items(const DeviceConfig &config);

// The listing: a heading per section, one indented line per setting.
QStringList ShowLines(const DeviceConfig &config);

// "Zone 1 Level: -61 dB -> -20 dB", one line per setting that differs.
QStringList DiffLines(const DeviceConfig &from, const DeviceConfig &to);

// The text of entry `index` of `list` with its unit ("-20 dB", "3 s"),
// "MUTE" and other words without one; an index outside the list as
// "20 (not in the list)".
QString Entry(const QStringList &list, int index, const QString &unit = QString());

// The names of the set bits ("Mic 1, Mic 3"), "none" when no bit is set;
// bits beyond the list as "0x30 (not in the list)".
QString Bits(const QStringList &names, qint32 bits);

} // namespace ConfigReport
