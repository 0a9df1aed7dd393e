#pragma once

#include <array>

#include <QByteArray>
#include <QString>

// A device server's serial side, in the codes of the COM port control option.
struct SerialSettings
{
    quint32 Baud = 9600;
    quint8 DataBits = 8;
    quint8 Parity = 1; // 1 none, 2 odd, 3 even
    quint8 StopBits = 1;
    quint8 FlowControl = 1; // 1 none
};

// A serial device server's Telnet port in front of the mixer's serial line,
// as the simulator offers it: the Telnet negotiation (BINARY, SUPPRESS-GO-
// AHEAD, and in RFC 2217 mode the COM port control option, with the line
// settings a client sets and the server reports back), 0xFF doubled both
// ways, and a note of the modem state now and then. Its own parser, so a
// fault in the program's cannot hide here. One session a connection.
class DeviceServer
{
public:
    enum class Mode
    {
        Telnet,
        ComPort,
    };

    using LineSettings = SerialSettings;

    // `serial` is the line as the box is set; with `fixedSpeed` a client's
    // speed is refused (the box reports its own).
    explicit DeviceServer(Mode mode, const SerialSettings &serial = SerialSettings(), bool fixedSpeed = false);

    // What the server sends when a client connects: its own offers.
    QByteArray Greeting();
    // Bytes from the client: the data among them, for the serial line.
    // Answers to its commands wait in TakeAnswers().
    QByteArray FromClient(const QByteArray &bytes);
    QByteArray TakeAnswers();
    // The serial line's bytes for the client, 0xFF doubled; with notes of
    // the modem state between them when asked for.
    QByteArray ToClient(const QByteArray &serial);

    // The mixer talks at 9600 8N1 only; at anything else it hears noise.
    bool LineFitsMixer() const;
    // "115200 baud, 8 data bits, no parity, 1 stop bit".
    QString LineWords() const;
    const LineSettings &Line() const { return m_line; }
    // True once since the line settings last changed.
    bool TakeLineChanged();

    // Sends a modem-state note before every piece of the mixer's bytes, as
    // some boxes do on every change of a control line.
    void SetNotifyEveryReply(bool on) { m_notifyEveryReply = on; }

private:
    enum class State : quint8
    {
        Off,
        On,
        Offered,
    };

    void Verb(quint8 verb, quint8 option);
    void Sub(const QByteArray &body);
    void Reply(quint8 command, const QByteArray &value);
    bool Takes(quint8 option) const;

    Mode m_mode;
    LineSettings m_line;
    bool m_fixedSpeed;
    bool m_lineChanged = false;
    bool m_notifyEveryReply = false;

    int m_parse = 0;
    quint8 m_verb = 0;
    QByteArray m_sub;
    QByteArray m_answers;
    std::array<State, 256> m_local{};
    std::array<State, 256> m_remote{};
};
