#pragma once

#include <QByteArray>

// Whether the version a mixer reported is that of an early mixer (1.04 and
// below), which cannot report its names, microphone gates and paging mic
// attenuation. A version that does not read as a number is no early mixer's:
// nothing is known of it (ReadBack::IsCurrentDevice tells it apart).
bool IsEarlyDevice(const QByteArray &deviceVersion);
