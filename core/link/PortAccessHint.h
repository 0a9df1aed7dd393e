#pragma once

#include <QString>

// What to tell the user when the system refused to open a serial device for
// lack of rights: on Linux the serial devices belong to the "dialout" group.
// `reason` is the system's text for the failed open (SerialCom::OpenError,
// QSerialPort's errorString). Returns the hint, or empty when the reason is
// not a permission problem.
QString PortAccessHint(const QString &reason);
