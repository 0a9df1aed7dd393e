#pragma once

#include <QString>
#include <QTime>

// How an open of COM1-COM4 ended, as the line thread saw it.
struct PortOpening
{
    int Port = 0; // 1-4
    bool Opened = false;
    // What the port stands for (a device path, a device server's address,
    // or COMn itself where that is the device); may be empty.
    QString Device;
    // Why it did not open, in the system's words.
    QString Reason;
};

// What the mixer made of a transfer's commands, from the transfer's report.
struct TransferHeard
{
    int Sent = 0;
    // Of them, those that got a frame of their own, refused or not.
    int Replied = 0;
};

// The words of the status bar's connection part: the port in use, its
// device, and what is known of the mixer on it, from what the program did
// anyway (opening the port, transfers, Get Version); nothing is sent to
// learn more. The window feeds it and shows Text().
class ConnectionStatus
{
public:
    // "COM1 (/dev/ttyUSB0)", or "COM2 (/dev/ttyS1): cannot open: Permission
    // denied" with the dialout hint. What was known of the mixer goes: it
    // may be another one.
    void PortOpened(const PortOpening &opening);
    // A transfer on the port in use ended at `at` (local time): a reply to
    // any of its commands means the mixer is there, none that it is not.
    // A transfer that sent nothing changes nothing.
    void TransferEnded(const TransferHeard &heard, const QTime &at);
    // Get Version had the mixer's answer.
    void VersionReported(const QString &version, const QTime &at);
    // The line to the mixer went during a transfer (`said`: the device
    // server's words on why, when it gave any); the window looks for the
    // port until it is back.
    void LineLost(const QString &said = QString());
    // The port of a lost line opened again: "COM1 (/dev/ttyUSB0) is back;
    // what the QVR-1 holds is not known", until the next transfer.
    void PortBack(const PortOpening &opening);
    // The port in use is taken as a fast line: the words say so ("COM1
    // (/dev/ttyUSB0), fast line: ...").
    void SetFastLine(bool fast) { m_fastLine = fast; }

    // Empty until the first open has ended.
    QString Text() const;
    // The same in a few words, for a status bar with little room: the port
    // without its device, "COM1: V1.05 at 14:05", "COM1: line lost".
    QString ShortText() const;
    // What the port in use stands for, and the version the mixer on it
    // reported (empty when not known): for the header of a saved log.
    QString Device() const { return m_port.Device; }
    QString MixerVersion() const { return m_version; }
    // After a failed open, the message beside "Cannot connect on COMn":
    // "Cannot connect on COM2 (tcp://10.1.2.3:4001): connection refused".
    // Empty while the port is open.
    QString OpenFailure() const;

private:
    enum class Mixer
    {
        Unknown,
        Answered,
        Silent,
    };

    QString PortText() const;
    // The open port, and whether it is a fast line.
    QString LineText() const;
    QString Reason() const;

    bool m_portKnown = false;
    bool m_lost = false;
    // Why the line went in the words of the device server that closed it.
    QString m_lostSaid;
    bool m_back = false;
    bool m_fastLine = false;
    PortOpening m_port;
    Mixer m_mixer = Mixer::Unknown;
    QString m_version;
    QTime m_at;
};
