#include "LineSpeed.h"

// The kernel's own record of the line, which holds any speed in baud, also
// one set as a number rather than one of the B... constants (as Qt's serial
// port sets it). It cannot share a file with <termios.h>.
#include <asm/termbits.h>
#include <sys/ioctl.h>

quint32 LineSpeed(int fd)
{
    struct termios2 settings = {};
    if (::ioctl(fd, TCGETS2, &settings) != 0)
        return 0;
    return settings.c_ospeed;
}
