#pragma once

#include <QtGlobal>

// The speed in baud that a program set on the serial line `fd` stands for
// (a pseudo-terminal's master shares its slave's); 0 when it cannot be told.
quint32 LineSpeed(int fd);
