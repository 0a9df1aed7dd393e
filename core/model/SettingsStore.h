#pragma once

#include <QSettings>
#include <QString>

// The per-user store of the program's settings (window settings, and the
// device each of COM1-COM4 stands for where those are not port names). On
// Windows it is the registry key "HKEY_CURRENT_USER\Marlo Electronics
// Ltd\QVR1 Config", directly under the root where the program has always
// kept it; elsewhere the per-user INI file that QSettings picks for that name.
// Where it is differs per platform: SettingsStore_unix.cpp, SettingsStore_win.cpp.
QSettings SettingsStore();
// The organisation and application the store and the data folder are named
// by ("Marlo Electronics Ltd", "QVR1 Config"), for QCoreApplication too.
QString SettingsOrganisation();
QString SettingsApplication();

// The per-user folder of the program's data (the backups of what was read
// from mixers): the per-user data location (QStandardPaths) under the same
// organisation and application as the settings, so that the window and
// qvr1ctl share it whatever each program calls itself.
QString DataFolder();
