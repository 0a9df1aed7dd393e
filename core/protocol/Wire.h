#pragma once

#include <QByteArray>

// Prefixes that name an output or an input in the mixer's commands and
// queries: "Z1"-"Z8" for zones, "G1"-"G4" for groups, "L1"-"L8" for inputs.
namespace Wire {

QByteArray OutputPrefix(int position); // position 0-11
QByteArray InputPrefix(int position);  // position 0-7

} // namespace Wire
