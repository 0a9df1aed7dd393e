/*
 * Compares an optional with false, so an unreadable version, which gives no value, is not early.
 */
#include "MixerVersion.h"

#include "ReadBack.h"

bool IsEarlyDevice(const QByteArray &deviceVersion)
{
    return ReadBack::IsCurrentDevice(deviceVersion) == false;
}
