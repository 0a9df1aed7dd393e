#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>

// The per-user store of the program's settings (window settings, and the
// device each of COM1-COM4 stands for where those are not port names). On
// Windows it is the registry key "HKEY_CURRENT_USER\Marlo Electronics
// Ltd\QVR1 Config", directly under the root where the program has always
// kept it; elsewhere the per-user INI file that QSettings picks for that name.
// Where it is differs per platform: SettingsStore_unix.cpp, SettingsStore_win.cpp.
//
// The store is looked at each time it is opened. One that cannot be read
// whole is never written over: while it stays so, this returns a store of
// the run's own, empty at first and gone when the run ends, so the program
// runs on its defaults and the user's file stays as it was.
QSettings SettingsStore();
// The organisation and application the store and the data folder are named
// by ("Marlo Electronics Ltd", "QVR1 Config"), for QCoreApplication too.
QString SettingsOrganisation();
QString SettingsApplication();

// Why the store was last found unreadable ("The settings in FILE could not
// be read; ..."), once: empty when it reads, and empty again after it was
// given, until the store is found readable and then unreadable once more.
QString TakeSettingsStoreProblem();

// The words for a store at `where` (a file, a registry key) that cannot be read.
QString UnreadableStoreMessage(const QString &where);

// Whether `text` is an INI file that reads whole: every line blank, a
// comment, a section "[...]" or "key=value" with its quotes closed, in
// UTF-8 without control characters. QSettings reads past what it cannot
// parse without a word (an unclosed quote swallows every line after it).
bool IniTextReadsWhole(const QByteArray &text);

// The per-user folder of the program's data (the backups of what was read
// from mixers): the per-user data location (QStandardPaths) under the same
// organisation and application as the settings, so that the window and
// qvr1ctl share it whatever each program calls itself. Empty when the user
// has no such place of their own (no home folder); `why` then says so.
QString DataFolder(QString *why = nullptr);
