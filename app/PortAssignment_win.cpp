#include "PortAssignment.h"

// There COM1-COM4 are the port names themselves.
bool PortsStandForDevices()
{
    return false;
}
