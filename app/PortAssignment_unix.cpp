/*
 * COM1 to COM4 stand for devices the user picks here.
 */
#include "PortAssignment.h"

bool PortsStandForDevices()
{
    return true;
}
