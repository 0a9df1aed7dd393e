#pragma once

#include <functional>

#include <QByteArray>
#include <QString>

// The line to the mixer as the command channel sees it. Implemented by
// SerialCom on a real serial port and by scripted fakes in the tests.
class LinePort
{
public:
    static constexpr int ReadSize = 64;       // bytes per Read at most
    static constexpr int ReadTimeoutMs = 100; // a Read never lasts longer
    // Bytes a port keeps waiting to be read at most: a peer that sends
    // without end must not grow the program.
    static constexpr int MaxUnreadBytes = 64 * 1024;

    virtual ~LinePort() = default;

    // Opens COM1-COM4 (1-4). Closes any port open before, also when the number
    // is out of range; true when the port could be opened.
    virtual bool Open(int port) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // Returns when every byte is accepted; the count written, 0 when closed.
    virtual qint64 Write(const QByteArray &bytes) = 0;
    // Returns as soon as ReadSize bytes have arrived or ReadTimeoutMs after it
    // began, with what arrived (possibly nothing). Empty when closed.
    virtual QByteArray Read() = 0;
    // Tells a read, from every byte it has brought so far, that the reply
    // it waits for is complete.
    using ReplyEnded = std::function<bool(const QByteArray &)>;
    // As Read, and also returns as soon as `ended` holds for what has
    // arrived: the read of a fast line. A port that cannot look at the
    // bytes as they come reads as Read does.
    virtual QByteArray ReadUntil(const ReplyEnded &ended)
    {
        Q_UNUSED(ended);
        return Read();
    }
    // Returns at most ReadSize bytes as soon as any have come, or after
    // `waitMs` with nothing; for a look at the line between commands, such
    // as a negotiation. A port that cannot tell does a whole Read.
    virtual QByteArray ReadAvailable(int waitMs)
    {
        Q_UNUSED(waitMs);
        return Read();
    }

    // Why the last open failed, in the system's words; empty after one that
    // worked, or where the port cannot tell.
    virtual QString OpenError() const { return {}; }
    // What the open port is, as the user knows it (a device path); empty
    // while closed or where there is nothing to name.
    virtual QString Device() const { return {}; }
    // The line as the user knows it: "COM1 (/dev/ttyUSB0)", or the device
    // alone where no COM port stands for it.
    virtual QString Name() const { return Device(); }
    // True once the port has found its device gone: a serial adapter pulled
    // out or failing (a resource error), a network peer that closed or reset
    // the connection. It stays so until the port is opened again.
    virtual bool IsGone() const { return false; }
    // Once gone: the first bytes (a few hundred at most) that had come from
    // a network peer but were never read, such as the words a device server
    // sends before it closes.
    virtual QByteArray LeftAtLoss() const { return {}; }
    // Once a network peer has closed the line: what it said last when that
    // was words of its own, not the mixer's ("Port already in use"); empty
    // otherwise. Those bytes are no reply of the mixer.
    virtual QString PeerSaid() const { return {}; }
    // Drops any copy the port keeps of what the last Read returned (it may
    // hold a secret the mixer echoed).
    virtual void ForgetRead() {}
};
