/*
 * Turns zero-based positions into one-based prefixes, with groups counted from 1 again: input
 * position 0 gives "L1".
 */
#include "Wire.h"

#include <QStringBuilder>

#include "DeviceConfig.h"

namespace Wire {

QByteArray OutputPrefix(int position)
{
    return IsZone(position) ? 'Z' + QByteArray::number(position + 1) : 'G' + QByteArray::number(GroupOf(position) + 1);
}

QByteArray InputPrefix(int position)
{
    return 'L' + QByteArray::number(position + 1);
}

} // namespace Wire
