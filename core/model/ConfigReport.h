#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "DeviceConfig.h"

// A configuration in the words an installer reads on the pages: dB, seconds,
// names. One item per setting, so that a listing and a comparison of two
// configurations say the same thing, in qvr1ctl and in the window alike.
struct ReportItem
{
    QString Section; // "Zone 1", "Group 2", "Input 3", "System"
    QString Setting; // "Level"
    QString Value;   // "-20 dB"
    // False for what an early mixer (1.04 and below) cannot report: the
    // names, the microphone gates, the paging mic attenuation.
    bool EarlyMixerReports = true;
};

// One setting in which two configurations differ.
struct ReportDifference
{
    QString Section;
    QString Setting;
    QString From; // the first configuration's value
    QString To;   // the second's
};

namespace ConfigReport {

// The settings the mixer gets, in the order of the pages: zones, groups,
// inputs, system. Fields that are never sent for an output (the stereo switch
// of zones 3-8, a group's zone-only fields) are left out.
QList<ReportItem> Items(const DeviceConfig &config);

// The listing: a heading per section, one indented line per setting.
QStringList ShowLines(const DeviceConfig &config);

// The settings in which `to` differs from `from`, in the order of Items().
// With `earlyMixer` what an early mixer cannot report is left out: one of
// the two was read from such a mixer and holds no word of the mixer's there.
// The installer key is never part of a configuration, so never compared.
QList<ReportDifference> Differences(const DeviceConfig &from, const DeviceConfig &to, bool earlyMixer = false);

// "what the QVR-1 holds is not known": the words for a mixer of which
// nothing is known to be held, in the status bar, the Overview and the
// reasons for forgetting.
QString MixerNotKnown();

// "Zone 1 Level: -61 dB -> -20 dB", one line per setting that changes: a
// change from one configuration to the next (a copy's preview).
QStringList DiffLines(const DeviceConfig &from, const DeviceConfig &to, bool earlyMixer = false);

// A difference as every comparison prints it, naming both sides, the first
// (From) before the second: "Zone 3 Name: file "Bar", mixer "Zone 3"".
QString SidesLine(const ReportDifference &difference, const QString &first, const QString &second);
// Those lines for every setting in which `second` differs from `first`.
QStringList SidesLines(const DeviceConfig &first, const DeviceConfig &second, const QString &firstSide,
                       const QString &secondSide, bool earlyMixer = false);

// The pages against what was read from the mixer: "Zone 3 Level: pages
// -20 dB, mixer -12 dB", one line per setting that differs.
QStringList MixerDiffLines(const DeviceConfig &pages, const DeviceConfig &mixer, bool earlyMixer = false);
// One of those lines, for a difference of the pages (From) and the mixer (To).
QString MixerDiffLine(const ReportDifference &difference);
// The same words for the pages against a file, which the comparison's
// title names: "Zone 3 Level: pages -20 dB, file -12 dB".
QStringList FileDiffLines(const DeviceConfig &pages, const DeviceConfig &file);

// The text of entry `index` of `list` with its unit ("-20 dB", "3 s"),
// "MUTE" and other words without one; an index outside the list as
// "20 (not in the list)".
QString Entry(const QStringList &list, int index, const QString &unit = QString());

// The names of the set bits ("Mic 1, Mic 3"), "none" when no bit is set;
// bits beyond the list as "0x30 (not in the list)".
QString Bits(const QStringList &names, qint32 bits);

} // namespace ConfigReport
