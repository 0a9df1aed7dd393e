#pragma once

#include <QStringList>

// The entry texts of every list of the configuration, in index order. These
// are the one definition: the pages show them, the command builders take the
// wire texts of EQ and gain from them, and the read-back looks replies up in
// them.
namespace Choices {

const QStringList &Level();           // "0" ... "-61", "MUTE"; Level and MinLevel
const QStringList &MaxLevel();        // "0" ... "-62"
const QStringList &Source();          // "1" ... "8"
const QStringList &Eq();              // "+14", "+12", ... "0", ... "-14"; treble, mid, bass
const QStringList &PageTrigger();     // "Off", "Vox", "Access"
const QStringList &Gain();            // "+12" ... "+1", "0", "-1" ... "-12"
const QStringList &ZoneOffset();      // "0", "8", ... "120" (HLX)
const QStringList &PagingMicOffset(); // "0" ... "15" (TXVA)
const QStringList &Attenuation();     // "0" ... "-46"; mic and paging mic priority
const QStringList &Time();            // "1" ... "12" seconds; hold and release
const QStringList &EmLevel();         // "0" ... "-69"
const QStringList &EmSource();        // "OFF", "Input 1" ... "Input 8", "Mic 1" ... "Mic 4"
const QStringList &PowerUpMode();     // "Factory", "Default", "Last"
const QStringList &PriorityInput();   // "None", "Line 1" ... "Line 8"
const QStringList &OutputType();      // "Mono", "Stereo"
const QStringList &AccessContacts();  // "Input", "Output"
const QStringList &MuteContacts();    // "NO", "NC"
const QStringList &Outputs();         // "Zone 1" ... "Zone 8", "Group 1" ... "Group 4"
const QStringList &Inputs();          // "Input 1" ... "Input 8"
const QStringList &Zones();           // "Zone 1" ... "Zone 8" (group members)
const QStringList &Lines();           // "Line 1" ... "Line 8"
const QStringList &Mics();            // "Mic 1" ... "Mic 4"

// Entry `index` of `list`, or an empty text when the index lies outside it.
QString Text(const QStringList &list, int index);
bool InRange(const QStringList &list, int index);

} // namespace Choices
