#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QStringList>

#include "DeviceConfig.h"
#include "Result.h"

class QIODevice;

// The configuration file (*.qvx): 35 lines of fixed-width fields, CR LF after
// every line, single-byte text. The editor state and the mixer's software
// version are not part of it.

// The header, the file format's version, then one line per output, zone
// equaliser, group and input, and the system line: 35.
inline constexpr int ConfigFileLineCount = 2 + OutputCount + ZoneCount + GroupCount + InputCount + 1;

// The 35 lines of `config`, as a save writes them.
QByteArrayList ConfigFileLines(const DeviceConfig &config);

// The outputs and inputs whose names are longer than a name field, as the
// pages list them ("Zone 3", "Group 1", "Input 2"): a save keeps only their
// first 16 characters.
QStringList NamesCutBySave(const DeviceConfig &config);
// What to tell the user about those names; empty when there are none.
QString NamesCutMessage(const QStringList &names);

// Writes the file through QSaveFile: when the save fails the old file stays
// whole and the result carries the system's reason; the caller keeps the
// configuration marked modified then.
Result SaveConfigFile(const QString &path, const DeviceConfig &config);

// Parses the lines of a file over the defaults into `config`. A text of fewer
// than 35 lines, or one whose first line is not the header, is refused whole
// and `config` stays as it was; `fileName` names the file in that message.
// The version line is not examined; lines after the 35th are ignored.
Result LoadConfigFile(const QByteArrayList &configLines, DeviceConfig &config, const QString &fileName = QString());

// Reads the file (lines ending in CR LF, LF or CR) and loads it. Only a
// regular file is read, and only its first 35 lines (see TextFile::ReadLines).
// On failure `config` is untouched. `configLines`, when given, receives the
// lines read once they have loaded.
Result OpenConfigFile(const QString &path, DeviceConfig &config, QByteArrayList *configLines = nullptr);

// The same from a device already open for reading, such as the standard
// input: no more than the first 35 lines are taken from it. `name` names it
// in the messages ("standard input"). Open a pipe or a terminal unbuffered
// (see TextFile::ReadLines).
Result OpenConfigFile(QIODevice &device, const QString &name, DeviceConfig &config,
                      QByteArrayList *configLines = nullptr);

// A hex field: the first `digits` characters as a hexadecimal number (either
// case); a shorter text or any other character gives 0.
qint32 ParseHex(const QByteArray &text, int digits = 4);

// A flag field: true exactly for "0001".
bool ParseFlag(const QByteArray &text);
