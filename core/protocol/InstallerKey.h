#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "DeviceConfig.h"

// The installer-mode key of the mixer: four characters, each "1" to "8".
// The key is a secret: it is checked here, sent once and never kept.
namespace InstallerKey {

inline constexpr int Length = InstallerKeyLength;

bool IsValidInstallerKey(const QString &text);

// What one press of Send Key found. All three checks always run, so an
// installer sees every mistake at once; the edits flagged go red.
struct KeyCheck
{
    QStringList Messages; // in the order they are to be shown
    bool OldKeyRed = false;
    bool NewKeyRed = false;
    bool RepeatKeyRed = false;

    bool Passed() const { return Messages.isEmpty(); }
};

KeyCheck CheckKeys(const QString &oldKey, const QString &newKey, const QString &repeatKey);

// "SY,K" with the old key and then the new one: twelve characters.
QByteArray KeyBody(const QString &oldKey, const QString &newKey);
// `text` (the key command, or the mixer's reply to it) with every digit of
// the keys that it shows turned into "*": the digits after "SY,K" in either
// letter case, and the keys wherever else they stand, together or apart.
// The command itself becomes "SY,K********" framed as it was.
QByteArray MaskKeys(const QByteArray &text, const QString &oldKey, const QString &newKey);

} // namespace InstallerKey
