/*
 * Checks the installer key edits, builds the one command that carries both keys, and hides their
 * digits in text to be shown. CheckKeys gathers the messages through IsValidInstallerKey; KeyBody
 * and MaskKeys check nothing themselves, so CheckKeys must have passed before a body is built. No
 * state is kept between calls.
 */
#include "InstallerKey.h"

namespace InstallerKey {

namespace {

const char *const KeyPrefix = "SY,K";

} // namespace

bool IsValidInstallerKey(const QString &text)
{
    if (text.size() != Length)
        return false;
    // A range test on the character itself, so digits of other scripts, which QChar::isDigit would
    // accept, are refused.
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
    // Compared even when the new key is invalid: "12" and "13" give both messages, while two empty
    // edits give only the invalid one.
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

QByteArray MaskKeys(const QByteArray &text, const QString &oldKey, const QString &newKey)
{
    QByteArray masked = text;
    // Stars are as many as the digits, so positions in the text hold. The empty check matters:
    // indexOf finds an empty pattern at every place.
    const auto hide = [&masked](const QByteArray &digits) {
        if (digits.isEmpty())
            return;
        for (qsizetype at = masked.indexOf(digits); at >= 0; at = masked.indexOf(digits, at + digits.size()))
            masked.replace(at, digits.size(), QByteArray(digits.size(), '*'));
    };
    // The digits after the command's own letters, however the mixer cases
    // or cuts its echo of it.
    const QByteArray lower = masked.toLower();
    // Lowering keeps the length, so a place found in the lowered copy is the same place in
    // `masked`. A cut echo "sy,k123" becomes "sy,k***", which a search for whole keys would miss.
    const QByteArray prefix = QByteArray(KeyPrefix).toLower();
    for (qsizetype at = lower.indexOf(prefix); at >= 0; at = lower.indexOf(prefix, at + 1)) {
        for (qsizetype i = at + prefix.size(); i < masked.size() && masked.at(i) >= '0' && masked.at(i) <= '9'; ++i)
            masked[i] = '*';
    }
    // And the keys wherever else they show, together or apart.
    hide(oldKey.toLatin1() + newKey.toLatin1());
    hide(oldKey.toLatin1());
    hide(newKey.toLatin1());
    return masked;
}

} // namespace InstallerKey
