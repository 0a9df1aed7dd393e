#pragma once

#include <QSettings>
#include <QString>

// What differs per platform about the settings store and the data folder
// (SettingsStore_unix.cpp, SettingsStore_win.cpp); SettingsStore.h is what
// the program uses.
namespace SettingsStorePlatform {

// The user's own store, as QSettings opens it.
QSettings Open();

// Why `store` cannot be read whole (UnreadableStoreMessage naming it);
// empty when it can, or when there is none yet.
QString Problem(const QSettings &store);

// The per-user data location the data folder goes under; empty, with the
// reason in `why` when given, when the user has none of their own.
QString DataHome(QString *why);

} // namespace SettingsStorePlatform
