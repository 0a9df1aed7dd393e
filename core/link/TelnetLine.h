#pragma once

#include <array>
#include <memory>

#include <QByteArray>
#include <QString>

#include "LinePort.h"

class Clock;

// The Telnet side of a serial device server's port, on top of the line that
// carries its bytes (a TCP connection). At the start it asks for BINARY both
// ways and SUPPRESS-GO-AHEAD, and with the COM port control option it also
// sets the server's serial side to 9600 baud, 8 data bits, no parity, 1 stop
// bit, no flow control, and waits for the server to confirm each. Every 0xFF
// written goes doubled; every Telnet command read (the server's answers, its
// notes of line and modem state) is taken out, also one split across reads,
// so the channel sees the mixer's bytes and nothing else.
class TelnetLine final : public LinePort
{
public:
    enum class Mode
    {
        Telnet,
        ComPort,
    };

    // The longest the server is given to answer the negotiation.
    static constexpr int NegotiationLimitMs = 2000;
    static constexpr int LineBaud = 9600;

    // `raw` is open, connected to `address` (as the messages name it).
    TelnetLine(std::unique_ptr<LinePort> raw, Mode mode, Clock &clock, const QString &address);
    ~TelnetLine() override;

    TelnetLine(const TelnetLine &) = delete;
    TelnetLine &operator=(const TelnetLine &) = delete;

    // Negotiates as above. False when the server refuses the COM port
    // control option, sets the line otherwise, does not confirm it in time,
    // or the line goes meanwhile; OpenError says which. In plain Telnet mode
    // a server that does not answer in time is taken as it is.
    bool Negotiate();

    // The line is opened by its address, never by number.
    bool Open(int port) override;
    void Close() override;
    bool IsOpen() const override;
    // The count of the caller's bytes that went out; doubling adds none.
    qint64 Write(const QByteArray &bytes) override;
    QByteArray Read() override;
    // A fast line's read ends once the data, with the Telnet commands taken
    // out, holds the reply.
    QByteArray ReadUntil(const ReplyEnded &ended) override;
    void ForgetRead() override;

    QString Device() const override { return m_address; }
    QString OpenError() const override;
    bool IsGone() const override;
    // The bytes left unread at the loss, with the Telnet commands taken out.
    QByteArray LeftAtLoss() const override;

    // How far the negotiation got, for the tests: whether the server took
    // BINARY both ways, and the speed it reported (0 before it did).
    bool BinaryBothWays() const;
    quint32 ReportedBaud() const { return m_reportedBaud; }

    // The commands of the COM port control option that this line sends and
    // the server's answers to them (the command plus 100).
    enum ComPortCommand : quint8
    {
        SetBaudRate = 1,
        SetDataSize = 2,
        SetParity = 3,
        SetStopSize = 4,
        SetControl = 5,
    };

private:
    // What one side of an option is: off, on, or asked for and not yet
    // answered.
    enum class OptionState : quint8
    {
        No,
        Yes,
        Asked,
    };

    // Takes `raw` from the server: the data in it goes to m_data (bounded),
    // the commands are answered.
    void Take(const QByteArray &raw);
    void Command(quint8 verb, quint8 option);
    void Subnegotiation(const QByteArray &body);
    bool Wanted(quint8 option, bool ours) const;
    void Answer(quint8 verb, quint8 option);
    void SendComPort(quint8 command, const QByteArray &value);
    void SendPending();
    bool Settled() const;
    QString Refusal() const;
    QByteArray Unread(const QByteArray &raw) const;

    std::unique_ptr<LinePort> m_raw;
    Mode m_mode;
    Clock &m_clock;
    QString m_address;
    QString m_error;

    // Parsing across reads.
    enum class ParseState : quint8
    {
        Data,
        Iac,
        Verb,
        Sub,
        SubIac,
    };
    ParseState m_state = ParseState::Data;
    quint8 m_verb = 0;
    QByteArray m_sub;
    bool m_subOverflow = false;

    std::array<OptionState, 256> m_us{};
    std::array<OptionState, 256> m_him{};
    QByteArray m_toServer;
    QByteArray m_data;
    QByteArray m_receiveText;

    bool m_comPortRefused = false;
    bool m_settingsSent = false;
    // Which answers of the five settings have come, by command bit.
    quint8 m_confirmed = 0;
    quint32 m_reportedBaud = 0;
    QString m_wrongSetting;
};
