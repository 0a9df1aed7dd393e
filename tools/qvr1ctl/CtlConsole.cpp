#include "CtlConsole.h"

#include <QRegularExpression>
#include <QStringList>

namespace CtlConsole {

bool IsWindowsDeviceName(const QString &path)
{
    qsizetype slash = path.size();
    while (slash > 0 && path.at(slash - 1) != QLatin1Char('/') && path.at(slash - 1) != QLatin1Char('\\'))
        --slash;
    QString name = path.mid(slash);
    // "C:nul" names the device as well as "nul".
    if (slash == 0 && name.size() > 2 && name.at(1) == QLatin1Char(':') && name.at(0).isLetter())
        name = name.mid(2);
    // The device's name is what stands before the first dot or colon, less
    // the spaces Windows drops from its end.
    const qsizetype end = name.indexOf(QRegularExpression(QStringLiteral("[.:]")));
    QString base = end < 0 ? name : name.left(end);
    while (base.endsWith(QLatin1Char(' ')))
        base.chop(1);
    base = base.toUpper();
    static const QStringList fixed = {QStringLiteral("CON"), QStringLiteral("PRN"),    QStringLiteral("AUX"),
                                      QStringLiteral("NUL"), QStringLiteral("CONIN$"), QStringLiteral("CONOUT$")};
    if (fixed.contains(base))
        return true;
    return base.size() == 4 && (base.startsWith(QLatin1String("COM")) || base.startsWith(QLatin1String("LPT")))
           && base.at(3) >= QLatin1Char('1') && base.at(3) <= QLatin1Char('9');
}

} // namespace CtlConsole
