#include "InstallerKey.h"

namespace InstallerKey {

namespace {

const char *const KeyPrefix = "SY,K";

} // namespace

bool IsValidInstallerKey(const QString &text)
{
    if (text.size() != Length)
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('1') || c > QLatin1Char('8'))
            return false;
    }
    return true;
}

KeyCheck CheckKeys(const QString &oldKey, const QString &newKey, const QString &repeatKey)
{
    KeyCheck check;
    if (!IsValidInstallerKey(oldKey)) {
        check.Messages << QStringLiteral("Old Key invalid!\n Key must have four characters.\nOnly '1' to '8' allowed");
        check.OldKeyRed = true;
    }
    if (!IsValidInstallerKey(newKey)) {
        check.Messages << QStringLiteral("New Key invalid!\n Key must have four characters.\nOnly '1' to '8' allowed");
        check.NewKeyRed = true;
    }
    if (newKey != repeatKey) {
        check.Messages << QStringLiteral("New key and Repeat New \n Do not match.");
        check.NewKeyRed = true;
        check.RepeatKeyRed = true;
    }
    return check;
}

QByteArray KeyBody(const QString &oldKey, const QString &newKey)
{
    return KeyPrefix + oldKey.toLatin1() + newKey.toLatin1();
}

QByteArray MaskedKeyBody()
{
    return KeyPrefix + QByteArray(2 * Length, '*');
}

} // namespace InstallerKey
