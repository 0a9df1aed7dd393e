/*
 * Words the reasons for a port that did not open; InUseReason writes the in-use text and
 * IsInUseReason recognises it by the same constant.
 */
#include "PortLock.h"

#include "PortAccessHint.h"

namespace {

const QString InUse = QStringLiteral("in use by another program");

} // namespace

QString InUseReason(std::optional<qint64> holder)
{
    return holder ? InUse + QStringLiteral(" (process %1)").arg(*holder) : InUse;
}

bool IsInUseReason(const QString &reason)
{
    // A prefix match, so the text counts with or without a process id.
    return reason.startsWith(InUse);
}

QString PortFailureText(const QString &port, const QString &reason)
{
    if (IsInUseReason(reason))
        return port + QStringLiteral(" is ") + reason;
    QString text = port + QStringLiteral(": cannot open");
    if (reason.isEmpty())
        return text;
    text += QStringLiteral(": ") + reason;
    if (const QString hint = PortAccessHint(reason); !hint.isEmpty())
        text += QStringLiteral("; ") + hint;
    return text;
}
