/*
 * Sums up a port search in one message box and turns the button pressed back into an index into
 * `ports`. A first pass counts the answers; with none, the box only informs. Otherwise a second
 * pass splits the ports between the main and the informative text and pairs each button with its
 * port's index.
 */
#include "FindQvr1Dialog.h"

#include <utility>

#include <QAbstractButton>
#include <QMessageBox>

#include "PortNames.h"

int FindQvr1Dialog::Ask(QWidget *parent, const QList<Port> &ports, int checkedPort, bool devicesAssignable)
{
    const auto line = [](const Port &port) { return QStringLiteral("%1: %2").arg(port.Label, port.Outcome); };
    QStringList tried;
    int found = 0;
    for (const Port &port : ports) {
        tried << line(port);
        found += port.Answered ? 1 : 0;
    }

    QMessageBox box(QMessageBox::Information, QStringLiteral("Find QVR-1"), QString(), QMessageBox::Close, parent);
    box.setObjectName(QStringLiteral("FindQvr1Box"));
    if (ports.isEmpty()) {
        box.setText(QStringLiteral("No QVR-1 answered: there is no serial port to ask."));
        box.exec();
        return -1;
    }
    if (found == 0) {
        box.setText(QStringLiteral("No QVR-1 answered on any port.\n\n") + tried.join(QLatin1Char('\n')));
        box.exec();
        return -1;
    }

    QStringList lines;
    QStringList others;
    QList<std::pair<QAbstractButton *, int>> uses;
    for (int n = 0; n < ports.size(); ++n) {
        const Port &port = ports.at(n);
        if (!port.Answered) {
            others << line(port);
            continue;
        }
        lines << line(port) + (port.OnOpenPort ? QStringLiteral(", the port in use") : QString());
        if (port.OnOpenPort)
            continue;
        QString caption;
        if (port.Number != 0) {
            // A device that one of COM1-COM4 already stands for: that port.
            caption = QStringLiteral("Use ") + PortName(port.Number);
        } else {
            // Only COM1-COM4 are in the menu; a device goes on the checked one.
            if (!devicesAssignable || checkedPort == 0)
                continue;
            // `found` counts the port in use too, so a single new device beside it is still
            // captioned with its device name.
            caption = found == 1 ? QStringLiteral("Use on %1").arg(PortName(checkedPort))
                                 : QStringLiteral("Use %1 on %2").arg(port.Device, PortName(checkedPort));
        }
        // Keeps the index into `ports`, since skipped ports get no button: a lone button for the
        // third port returns 2.
        uses << std::pair{box.addButton(caption, QMessageBox::AcceptRole), n};
    }
    box.setText(QStringLiteral("The QVR-1 answered on:\n\n") + lines.join(QLatin1Char('\n')));
    if (!others.isEmpty())
        box.setInformativeText(QStringLiteral("Also asked:\n") + others.join(QLatin1Char('\n')));
    box.exec();
    // Close or Escape matches none of the buttons kept here and ends in -1.
    for (const auto &[button, index] : std::as_const(uses)) {
        if (box.clickedButton() == button)
            return index;
    }
    return -1;
}
