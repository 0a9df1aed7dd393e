#pragma once

#include <QString>

// What to tell the user when the system refused to open a serial device for
// lack of rights: on Linux the serial devices belong to the "dialout" group.
// `reason` is the system's text for the failed open (SerialCom::OpenError,
// QSerialPort's errorString). Returns the hint, or empty when the reason is
// not a permission problem or the user is already in the group (or root),
// where joining it cures nothing.
QString PortAccessHint(const QString &reason);
// The same, with the user's membership given rather than asked.
QString PortAccessHint(const QString &reason, bool outsideDialout);

// Whether the user is neither root nor in the dialout group.
bool UserOutsideDialout();
