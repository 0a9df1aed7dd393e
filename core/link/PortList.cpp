/*
 * Merges the devices assigned to COM1 to COM4 with the ports the system reports, then turns the
 * entries into display text. SystemPorts takes the system's list, Ports merges it with the
 * assigned devices, and Line joins Label and AdapterText into one row. DeviceKey decides whether
 * two names mean one device.
 */
#include "PortList.h"

#include <QSerialPortInfo>

#include "PortNames.h"
#include "TcpPort.h"

namespace PortList {

QList<SystemPort> SystemPorts()
{
    QList<SystemPort> ports;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        ports << SystemPort{SystemPortDevice(info), info.description(), info.manufacturer(), info.serialNumber(),
                            info.portName()};
    return ports;
}

QList<ListedPort> Ports(const QList<SystemPort> &system, const QStringList &assigned)
{
    QList<ListedPort> ports;
    QStringList keys;
    // The entry keeps the device text as assigned, so a link shows as the user wrote it; only the
    // adapter's words come from the system's entry with the same key.
    auto listed = [&system](const QString &key, const QString &device, int number) {
        for (const SystemPort &port : system) {
            if (DeviceKey(port.Device) == key)
                return ListedPort{device, number, port.Description, port.Manufacturer, port.SerialNumber};
        }
        return ListedPort{device, number, {}, {}, {}};
    };
    for (int n = FirstPortNumber; n <= LastPortNumber; ++n) {
        // COM1 is at index 0; value() gives an empty string past the end, so a short list just
        // leaves the later ports out.
        const QString device = assigned.value(n - FirstPortNumber).trimmed();
        if (device.isEmpty())
            continue;
        const QString key = DeviceKey(device);
        // The lowest number wins: with COM1 and COM3 both on /dev/ttyUSB0, only COM1 is listed.
        if (keys.contains(key))
            continue;
        keys << key;
        ports << listed(key, device, n);
    }
    for (const SystemPort &port : system) {
        // The system lists serial devices only; an address comes from COMn.
        if (port.Device.isEmpty() || IsNetworkAddress(port.Device))
            continue;
        const QString key = DeviceKey(port.Device);
        if (keys.contains(key))
            continue;
        keys << key;
        ports << ListedPort{port.Device, 0, port.Description, port.Manufacturer, port.SerialNumber};
    }
    return ports;
}

QString DeviceKey(const QString &device)
{
    // Tested first, because SerialDeviceKey takes its text for a file path or changes its letter
    // case.
    if (IsNetworkAddress(device))
        return device;
    return SerialDeviceKey(device);
}

QString Label(const ListedPort &port)
{
    if (port.Port == 0)
        return port.Device;
    const QString name = PortName(port.Port);
    if (port.Device.compare(name, Qt::CaseInsensitive) == 0)
        return name;
    // One arg() call fills both places, so a "%1" inside the device text is not replaced in turn.
    return QStringLiteral("%1 (%2)").arg(name, port.Device);
}

QString AdapterText(const QString &description, const QString &manufacturer, const QString &serialNumber)
{
    QStringList parts;
    for (const QString &part : {description, manufacturer, serialNumber}) {
        // Words from the driver may hold line breaks or tabs, which would
        // break a list line or a column.
        const QString word = part.simplified();
        if (!word.isEmpty() && !parts.contains(word, Qt::CaseInsensitive))
            parts << word;
    }
    return parts.join(QStringLiteral(", "));
}

QString AdapterText(const SystemPort &port)
{
    return AdapterText(port.Description, port.Manufacturer, port.SerialNumber);
}

QString AdapterText(const ListedPort &port)
{
    return AdapterText(port.Description, port.Manufacturer, port.SerialNumber);
}

QString Line(const ListedPort &port)
{
    const QString adapter = AdapterText(port);
    return adapter.isEmpty() ? Label(port) : Label(port) + QStringLiteral(" \u2014 ") + adapter;
}

} // namespace PortList
