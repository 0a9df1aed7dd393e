#include "PortAccessHint.h"

bool UserOutsideDialout()
{
    // Windows has no dialout group: any user may open a COM port that no
    // other program holds.
    return false;
}
