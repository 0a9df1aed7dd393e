#pragma once

#include <functional>

#include <QList>
#include <QString>
#include <QStringList>

// The serial ports the program offers, in one list for Port Devices, Find
// QVR-1 and `qvr1ctl ports`: the devices COM1 to COM4 stand for, then every
// other serial port the system lists, each named as the program shows it
// and with what the system knows of its adapter.
namespace PortList {

// A serial port as the system lists it. The adapter's words come from the
// driver (udev and sysfs on Linux); any of them may be empty, and all are
// for a pseudo-terminal or a plain motherboard port (so a port is whole
// with its device and description alone).
struct SystemPort
{
    QString Device;         // what opens it: a device path, or "COM5" on Windows
    QString Description;    // "FT232R USB UART"
    QString Manufacturer{}; // "FTDI"
    QString SerialNumber{}; // "A50285BI"
    QString Name{};         // the system's short name: "ttyUSB0", "COM5"
};
using SystemPortLister = std::function<QList<SystemPort>()>;

// The serial ports the system lists now.
QList<SystemPort> SystemPorts();

// One port of the program's list.
struct ListedPort
{
    QString Device;
    int Port = 0; // 1-4 when COMn stands for this device, else 0
    QString Description{};
    QString Manufacturer{};
    QString SerialNumber{};
};

// The devices of COM1 to COM4 (`assigned`, COM1 first; an empty one is left
// out), then every other port the system lists, each device once however
// it is named (a link in /dev/serial/by-id is the device it points to). A
// network address is listed only when one of COM1-COM4 stands for it. A
// COMn device the system lists carries the system's words for it.
QList<ListedPort> Ports(const QList<SystemPort> &system, const QStringList &assigned);

// What tells two names of one device apart from two devices.
QString DeviceKey(const QString &device);

// "COM1 (/dev/ttyUSB0)" for a device that COM1 stands for, the device alone
// otherwise (or where COMn is the device itself).
QString Label(const ListedPort &port);

// "FT232R USB UART, FTDI, A50285BI": the adapter's description, maker and
// serial number, each on one line, those the system does not know (or
// repeats) left out; empty when it knows none.
QString AdapterText(const QString &description, const QString &manufacturer, const QString &serialNumber);
QString AdapterText(const SystemPort &port);
QString AdapterText(const ListedPort &port);

// The port as a list shows it: "COM1 (/dev/ttyUSB0) — FT232R USB UART, FTDI,
// A50285BI", or the label alone when nothing is known of the adapter.
QString Line(const ListedPort &port);

} // namespace PortList
