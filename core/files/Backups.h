#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "DeviceConfig.h"
#include "Result.h"

// A copy of every complete read-back, so that what a mixer held before it
// was changed can always be loaded again. Each read is a .qvx file named by
// the date, the time, the file open in the program (when there is one) and
// the port it came from, in a folder of the per-user data location; the
// newest Kept stay and older ones are removed. Only files with such a name,
// with or without the file's part, are ever touched there.
namespace Backups {

inline constexpr int Kept = 100;

// <per-user data folder>/backups (see DataFolder in SettingsStore.h).
QString Folder();

// "2025-03-14_09-26-53_COM1.qvx" for a read at that local time from the
// port named `port`. The port's text becomes letters, digits, "." and "-"
// only ("/dev/ttyUSB0" -> "dev-ttyUSB0"; a device server's address is its
// host and port, "tcp://10.0.0.7:4001" -> "10.0.0.7-4001"), so no port can
// put the file anywhere else. The `number`th backup of the same second
// gets "_<number>" before the extension.
QString FileName(const QDateTime &when, const QString &port, int number = 1);
// As above with the base name of the file open in the program before the
// port: "2026-12-30_14-05-12_lobby_COM1.qvx". The file's text keeps letters
// (any alphabet), digits, "." and "-"; everything else becomes "-". An empty
// `file` gives the name without it.
QString FileName(const QDateTime &when, const QString &file, const QString &port, int number = 1);

// Whether `fileName` is one FileName() makes.
bool IsBackupName(const QString &fileName);

// The backups in `folder`, the newest first.
QStringList List(const QString &folder = Folder());

// Writes `config` as a new backup in `folder` (made if missing), then
// removes all but the newest Kept there. The result names the folder and
// the system's reason when the file could not be written; `path`, when
// given, receives the file written. With no folder (the user has no home
// folder, DataFolder) nothing is written, and the result says why.
Result Write(const DeviceConfig &config, const QString &port, QString *path = nullptr, const QString &folder = Folder(),
             const QDateTime &when = QDateTime::currentDateTime());
// As above, named with the base name of the file open in the program.
Result Write(const DeviceConfig &config, const QString &file, const QString &port, QString *path = nullptr,
             const QString &folder = Folder(), const QDateTime &when = QDateTime::currentDateTime());

} // namespace Backups
