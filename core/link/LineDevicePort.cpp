/*
 * Passes reads, writes and state queries on to one inner port, serial or network, chosen from the
 * text of the target. Open and OpenDevice drop the old inner port and then go through OpenTarget,
 * which keeps a new one only once it has opened fully. On a network line reads and writes also run
 * through Heard, which holds the bytes since the last "/>" and, when the peer has gone, turns them
 * into the reason OpenError puts first.
 */
#include "LineDevicePort.h"

#include "PortNames.h"
#include "Secrets.h"
#include "SerialCom.h"
#include "TcpPort.h"
#include "TelnetLine.h"

namespace {

// What is kept of the peer's bytes since the last frame, and the most of
// them shown as its words.
constexpr int PeerTailBytes = 256;
constexpr int PeerWordsShown = 120;

// The peer's last bytes as words of its own ("Port already in use"): text
// with letters in it and no "<" of a frame; empty when they are not.
QString PeerWords(const QByteArray &tail)
{
    if (tail.contains('<'))
        return {};
    QString words;
    int letters = 0;
    for (const char c : tail) {
        const auto b = quint8(c);
        if (b >= 0x20 && b < 0x7F) {
            words += QLatin1Char(c);
            letters += QChar::isLetter(b) ? 1 : 0;
        } else {
            words += QLatin1Char(' ');
        }
    }
    // Control bytes became spaces above, so "Port\r\nin use" ends up as "Port in use".
    words = words.simplified();
    // One letter among stray bytes counts as noise: "# 7 A" gives nothing.
    if (letters < 2)
        return {};
    if (words.size() > PeerWordsShown)
        words = words.left(PeerWordsShown) + QStringLiteral("...");
    return words;
}

QString SaidWords(const QString &address, const QString &words)
{
    return QStringLiteral("the device server at %1 said: %2").arg(address, words);
}

} // namespace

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
    // Set after OpenTarget, which resets it to 0, and also on failure, so that Name still tells
    // which COM port was tried.
    m_portNumber = port;
    return opened;
}

bool LineDevicePort::OpenDevice(const QString &device)
{
    const int number = PortNumberFromName(device);
    // 0 means the text is no COM name and is opened as it stands.
    if (number != 0)
        return Open(number);
    Close();
    return OpenTarget(device);
}

bool LineDevicePort::OpenTarget(const QString &target)
{
    m_portNumber = 0;
    m_target = target.trimmed();
    m_peerTail.clear();
    m_peerSaid.clear();
    if (IsNetworkAddress(target)) {
        auto tcp = std::make_unique<TcpPort>();
        if (!tcp->OpenAddress(target)) {
            m_openError = tcp->OpenError();
            return false;
        }
        const NetworkLine kind = NetworkLineOf(target).value_or(NetworkLine::Raw);
        if (kind == NetworkLine::Raw) {
            m_network = std::move(tcp);
        } else {
            auto telnet = std::make_unique<TelnetLine>(
                std::move(tcp), kind == NetworkLine::ComPort ? TelnetLine::Mode::ComPort : TelnetLine::Mode::Telnet,
                m_clock, m_target);
            // The port is still a local here and goes with the return, so the peer's words must be
            // taken from it before that.
            if (!telnet->Negotiate()) {
                // A busy server may say so and close before any answer.
                const QString said = telnet->IsGone() ? PeerWords(telnet->LeftAtLoss()) : QString();
                m_openError = said.isEmpty() ? telnet->OpenError() : SaidWords(m_target, said);
                return false;
            }
            m_network = std::move(telnet);
        }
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
    // The reason for a lost connection is held by the network port, so it is copied before that
    // port is destroyed.
    if (m_network && !m_network->IsOpen())
        m_openError = OpenError();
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
    if (!port)
        return 0;
    const qint64 written = port->Write(bytes);
    // A write brings no bytes; the empty piece only lets Heard check whether the peer has gone.
    if (m_network)
        Heard(QByteArray());
    return written;
}

QByteArray LineDevicePort::Read()
{
    return ReadUntil({});
}

QByteArray LineDevicePort::ReadUntil(const ReplyEnded &ended)
{
    LinePort *port = Active();
    if (!port)
        return {};
    const QByteArray read = port->ReadUntil(ended);
    if (m_network)
        Heard(read);
    return read;
}

QByteArray LineDevicePort::ReadAvailable(int waitMs)
{
    LinePort *port = Active();
    if (!port)
        return {};
    const QByteArray read = port->ReadAvailable(waitMs);
    if (m_network)
        Heard(read);
    return read;
}

// Needs m_network to be set, as its callers check; the first words found stay until the next
// OpenTarget.
void LineDevicePort::Heard(const QByteArray &bytes)
{
    if (!m_peerSaid.isEmpty())
        return;
    m_peerTail += bytes;
    // Searching the joined tail also finds a "/>" split between two reads: "ok/" and then ">Port"
    // leaves "Port".
    const qsizetype end = m_peerTail.lastIndexOf("/>");
    if (end >= 0)
        m_peerTail.remove(0, end + 2);
    // The newest bytes stay: of 300 the first 44 go.
    if (m_peerTail.size() > PeerTailBytes)
        m_peerTail.remove(0, m_peerTail.size() - PeerTailBytes);
    // Bytes left unread came after those that were read, so they join the end of the tail before
    // it is judged.
    if (m_network->IsGone())
        m_peerSaid = PeerWords(m_peerTail + m_network->LeftAtLoss());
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
    if (!m_peerSaid.isEmpty())
        return SaidWords(m_target, m_peerSaid);
    // Without a network port, what remains is the text kept by Close or by a failed open.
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
    // clear() alone would let go of the bytes without overwriting them.
    Wipe(m_peerTail);
    m_peerTail.clear();
    if (LinePort *port = Active())
        port->ForgetRead();
}
