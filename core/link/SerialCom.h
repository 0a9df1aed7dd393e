#pragma once

#include <memory>

#include <QByteArray>
#include <QString>

#include "LinePort.h"

class QSerialPort;

// The RS-232 line to the mixer: 9600 baud, no parity, 8 data bits, 1 stop
// bit, no flow control, held exclusively while open. One caller at a time;
// it needs no event loop, so the line worker's thread can drive it.
class SerialCom final : public LinePort
{
public:
    SerialCom();
    // Opens COM`port` at once; IsOpen() tells whether that worked. An open
    // port belongs to the thread that opened it: the line worker makes its
    // own closed and opens it in a job.
    explicit SerialCom(int port);
    ~SerialCom() override;

    SerialCom(const SerialCom &) = delete;
    SerialCom &operator=(const SerialCom &) = delete;

    bool Open(int port) override;
    // For scripted installs: "COM1" ... "COM4" as in Open, or a device path.
    bool OpenDevice(const QString &device);
    void Close() override;
    bool IsOpen() const override;
    qint64 Write(const QByteArray &bytes) override;
    QByteArray Read() override;
    QByteArray ReadUntil(const ReplyEnded &ended) override;
    void ForgetRead() override;

    // What the last Read delivered.
    const QByteArray &ReceiveText() const { return m_receiveText; }
    // The device of the open port; empty while closed.
    QString Device() const override;
    // Why the last open failed (the system's words); empty after one that worked.
    QString OpenError() const override { return m_openError; }
    // The adapter was pulled out or failed (a resource error) since the open.
    bool IsGone() const override { return m_gone; }

private:
    bool OpenPath(const QString &device);
    static void WaitTransmitted(QSerialPort &port);
    void NoteError();

    // Made by the Open that needs it, so it belongs to the thread that uses it.
    std::unique_ptr<QSerialPort> m_port;
    QString m_device;
    QString m_openError;
    QByteArray m_receiveText;
    bool m_gone = false;
};
