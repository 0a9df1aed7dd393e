#include "SerialCom.h"

#include <QDeadlineTimer>
#include <QSerialPort>

#include "PortLock.h"
#include "PortNames.h"
#include "Secrets.h"

namespace {

// A write has no time-out of its own. This bound is only reached when the
// other end stops taking bytes (a pseudo-terminal nobody reads), where
// waiting longer would hang the line for good.
constexpr int WriteLimitMs = 5000;

} // namespace

SerialCom::SerialCom() = default;

SerialCom::SerialCom(int port)
{
    Open(port);
}

SerialCom::~SerialCom()
{
    Close();
}

bool SerialCom::Open(int port)
{
    Close();
    if (port < FirstPortNumber || port > LastPortNumber) {
        m_openError = QStringLiteral("there is no port %1").arg(port);
        return false;
    }
    return OpenPath(PortDevice(port));
}

bool SerialCom::OpenDevice(const QString &device)
{
    const int number = PortNumberFromName(device);
    if (number != 0)
        return Open(number);
    Close();
    return OpenPath(device);
}

bool SerialCom::OpenPath(const QString &device)
{
    m_gone = false;
    if (device.isEmpty()) {
        m_openError = QStringLiteral("no device is assigned to it");
        return false;
    }
    auto port = std::make_unique<QSerialPort>();
    port->setPortName(device);
    // Qt holds the device exclusively: a lock file beside the other
    // programs' locks, and TIOCEXCL on Unix; no sharing on Windows.
    if (!port->open(QIODevice::ReadWrite)) {
        m_openError = port->errorString();
        // A lock that a running program holds, or a device held exclusive,
        // is another program at work, which no right of the user's cures.
        const std::optional<qint64> holder = PortLockHolder(device);
        if (holder || m_openError.contains(QLatin1String("busy"), Qt::CaseInsensitive))
            m_openError = InUseReason(holder);
        return false;
    }
    m_openError.clear();
    // A line setting the driver refuses does not make the port unusable,
    // so it does not fail the open.
    port->setBaudRate(QSerialPort::Baud9600);
    port->setDataBits(QSerialPort::Data8);
    port->setParity(QSerialPort::NoParity);
    port->setStopBits(QSerialPort::OneStop);
    port->setFlowControl(QSerialPort::NoFlowControl);
    // A line that sends without end waits in the driver, not in the program.
    port->setReadBufferSize(MaxUnreadBytes);
    m_port = std::move(port);
    m_device = device;
    return true;
}

void SerialCom::Close()
{
    if (!m_port)
        return;
    // Bytes already received stay in the driver's queue; only this object's
    // own copy goes with it.
    m_port->close();
    m_port.reset();
    m_device.clear();
}

bool SerialCom::IsOpen() const
{
    return m_port != nullptr;
}

QString SerialCom::Device() const
{
    return m_device;
}

qint64 SerialCom::Write(const QByteArray &bytes)
{
    if (!m_port)
        return 0;
    const qint64 queued = m_port->write(bytes);
    if (queued <= 0) {
        NoteError();
        return 0;
    }
    const QDeadlineTimer deadline(WriteLimitMs);
    while (m_port->bytesToWrite() > 0) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0 || !m_port->waitForBytesWritten(static_cast<int>(left)))
            break;
    }
    const qint64 pending = m_port->bytesToWrite();
    if (pending > 0) {
        // Never let the rest of an abandoned command slip into the next one.
        m_port->clear(QSerialPort::Output);
    }
    WaitTransmitted(*m_port);
    NoteError();
    return queued - pending;
}

QByteArray SerialCom::Read()
{
    return ReadUntil({});
}

QByteArray SerialCom::ReadUntil(const ReplyEnded &ended)
{
    m_receiveText.clear();
    if (!m_port)
        return m_receiveText;
    const QDeadlineTimer deadline(ReadTimeoutMs);
    while (m_port->bytesAvailable() < ReadSize) {
        if (ended && m_port->bytesAvailable() > 0 && ended(m_port->peek(ReadSize)))
            break;
        const qint64 left = deadline.remainingTime();
        // False also on a line error: give up rather than spin until the end.
        if (left <= 0 || !m_port->waitForReadyRead(static_cast<int>(left)))
            break;
    }
    m_receiveText = m_port->read(ReadSize);
    NoteError();
    return m_receiveText;
}

void SerialCom::NoteError()
{
    // A removed adapter, and a pseudo-terminal whose other end has closed,
    // show as a resource error; other errors leave the line usable.
    if (m_port && m_port->error() == QSerialPort::ResourceError)
        m_gone = true;
}

void SerialCom::ForgetRead()
{
    Wipe(m_receiveText);
    m_receiveText.clear();
}
