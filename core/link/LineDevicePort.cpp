#include "LineDevicePort.h"

#include "PortNames.h"
#include "SerialCom.h"
#include "TcpPort.h"

LineDevicePort::LineDevicePort() = default;

LineDevicePort::~LineDevicePort()
{
    Close();
}

bool LineDevicePort::Open(int port)
{
    Close();
    if (port < FirstPortNumber || port > LastPortNumber) {
        m_openError = QStringLiteral("there is no port %1").arg(port);
        return false;
    }
    const bool opened = OpenTarget(PortDevice(port));
    m_portNumber = port;
    return opened;
}

bool LineDevicePort::OpenDevice(const QString &device)
{
    const int number = PortNumberFromName(device);
    if (number != 0)
        return Open(number);
    Close();
    return OpenTarget(device);
}

bool LineDevicePort::OpenTarget(const QString &target)
{
    m_portNumber = 0;
    m_target = target.trimmed();
    if (IsNetworkAddress(target)) {
        auto network = std::make_unique<TcpPort>();
        if (!network->OpenAddress(target)) {
            m_openError = network->OpenError();
            return false;
        }
        m_network = std::move(network);
    } else {
        auto serial = std::make_unique<SerialCom>();
        if (!serial->OpenDevice(target)) {
            m_openError = serial->OpenError();
            return false;
        }
        m_serial = std::move(serial);
    }
    m_openError.clear();
    return true;
}

void LineDevicePort::Close()
{
    if (m_network && !m_network->IsOpen())
        m_openError = m_network->OpenError();
    m_serial.reset();
    m_network.reset();
}

LinePort *LineDevicePort::Active() const
{
    if (m_serial)
        return m_serial.get();
    return m_network.get();
}

bool LineDevicePort::IsOpen() const
{
    const LinePort *port = Active();
    return port && port->IsOpen();
}

qint64 LineDevicePort::Write(const QByteArray &bytes)
{
    LinePort *port = Active();
    return port ? port->Write(bytes) : 0;
}

QByteArray LineDevicePort::Read()
{
    LinePort *port = Active();
    return port ? port->Read() : QByteArray();
}

QByteArray LineDevicePort::ReadUntil(const ReplyEnded &ended)
{
    LinePort *port = Active();
    return port ? port->ReadUntil(ended) : QByteArray();
}

QString LineDevicePort::Device() const
{
    if (m_serial)
        return m_serial->Device();
    if (m_network)
        return m_network->Device();
    return {};
}

QString LineDevicePort::OpenError() const
{
    return m_network ? m_network->OpenError() : m_openError;
}

QString LineDevicePort::Name() const
{
    if (m_portNumber == 0)
        return m_target;
    return m_target.isEmpty() ? PortName(m_portNumber)
                              : QStringLiteral("%1 (%2)").arg(PortName(m_portNumber), m_target);
}

bool LineDevicePort::IsGone() const
{
    const LinePort *port = Active();
    return port && port->IsGone();
}

void LineDevicePort::ForgetRead()
{
    if (LinePort *port = Active())
        port->ForgetRead();
}
