#pragma once

// Whether COM1 to COM4 each stand for a device the user picks (Port >
// Port Devices...), or are the system's port names themselves.
bool PortsStandForDevices();
