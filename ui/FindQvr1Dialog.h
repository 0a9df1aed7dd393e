#pragma once

#include <QList>
#include <QString>

class QWidget;

// What Find QVR-1 found, in a box ("FindQvr1Box") that lists every port
// asked and offers a button for each other port the mixer answered on.
class FindQvr1Dialog
{
public:
    // One port that was asked.
    struct Port
    {
        QString Label;   // "COM1 (/dev/ttyUSB0)"
        QString Outcome; // "QVR-1 V1.05", "no answer", ...
        bool Answered = false;
        bool OnOpenPort = false;
        int Number = 0; // 1-4 when COMn stands for the device, else 0
        QString Device;
    };

    // `checkedPort` (1-4, or 0) is the port a device that no COMn stands
    // for can be put on, where `devicesAssignable` (not where COMn is the
    // device itself). The index into `ports` of the one the user chose to
    // use, or -1.
    static int Ask(QWidget *parent, const QList<Port> &ports, int checkedPort, bool devicesAssignable);
};
