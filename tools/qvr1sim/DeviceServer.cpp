/*
 * Plays the Telnet side of a serial device server on byte arrays alone, with no socket of its own.
 * FromClient() returns the data bytes, passes option verbs to Verb() and subnegotiations to Sub(),
 * and their answers gather in m_answers until TakeAnswers() hands them over. ToClient() escapes
 * the serial line's bytes for the way back. Sub() also changes the line settings, which
 * LineFitsMixer() and LineWords() judge and describe.
 */
#include "DeviceServer.h"

namespace {

// Telnet's bytes (RFC 854), its options (RFC 856 binary, 858 suppress go
// ahead) and the COM port control option (RFC 2217).
enum : quint8
{
    TelnetSe = 240,
    TelnetSb = 250,
    TelnetWill = 251,
    TelnetWont = 252,
    TelnetDo = 253,
    TelnetDont = 254,
    TelnetIac = 255,
    OptionBinary = 0,
    OptionSga = 3,
    OptionComPort = 44,
    CpcBaud = 1,
    CpcDataSize = 2,
    CpcParity = 3,
    CpcStopSize = 4,
    CpcControl = 5,
    CpcNotifyModemState = 7,
    // Added to a command's code in the server's reply: the speed command, 1, is answered as 101.
    ServerOffset = 100,
};

// Parse states.
enum
{
    InData,
    AfterIac,
    AfterVerb,
    InSub,
    InSubAfterIac,
};

// The most bytes kept of one subnegotiation; further ones are read past, so a body that never ends
// cannot grow m_sub.
constexpr int LongestSub = 32;

QByteArray Three(quint8 a, quint8 b, quint8 c)
{
    QByteArray bytes;
    bytes += char(a);
    bytes += char(b);
    bytes += char(c);
    return bytes;
}

// Most significant byte first: 00 00 25 80 gives 9600. The caller makes sure that there are four
// bytes.
quint32 Big32(const QByteArray &v)
{
    quint32 n = 0;
    for (int i = 0; i < 4; ++i)
        n = (n << 8) | quint8(v.at(i));
    return n;
}

} // namespace

DeviceServer::DeviceServer(Mode mode, const LineSettings &serial, bool fixedSpeed)
    : m_mode(mode)
    , m_line(serial)
    , m_fixedSpeed(fixedSpeed)
{
}

bool DeviceServer::Takes(quint8 option) const
{
    return option == OptionBinary || option == OptionSga || (option == OptionComPort && m_mode == Mode::ComPort);
}

// Marking the offers here lets Verb() take the client's DO or WILL as the answer to them and stay
// quiet.
QByteArray DeviceServer::Greeting()
{
    m_local[OptionBinary] = State::Offered;
    m_local[OptionSga] = State::Offered;
    m_remote[OptionBinary] = State::Offered;
    return Three(TelnetIac, TelnetWill, OptionBinary) + Three(TelnetIac, TelnetWill, OptionSga)
           + Three(TelnetIac, TelnetDo, OptionBinary);
}

// The parse state, the verb and the body are members, so a command split between two calls goes on
// where it stopped.
QByteArray DeviceServer::FromClient(const QByteArray &bytes)
{
    QByteArray data;
    for (const char c : bytes) {
        const auto b = quint8(c);
        switch (m_parse) {
        case InData:
            if (b == TelnetIac)
                m_parse = AfterIac;
            else
                data += c;
            break;
        case AfterIac:
            // A doubled 0xFF is one data byte of that value.
            if (b == TelnetIac) {
                data += c;
                m_parse = InData;
            } else if (b == TelnetSb) {
                m_sub.clear();
                m_parse = InSub;
            } else if (b >= TelnetWill) {
                m_verb = b;
                m_parse = AfterVerb;
            } else {
                // Any other command has no option byte to wait for and is dropped.
                m_parse = InData;
            }
            break;
        case AfterVerb:
            Verb(m_verb, b);
            m_parse = InData;
            break;
        case InSub:
            if (b == TelnetIac)
                m_parse = InSubAfterIac;
            else if (m_sub.size() < LongestSub)
                m_sub += c;
            break;
        case InSubAfterIac:
            if (b == TelnetIac) {
                if (m_sub.size() < LongestSub)
                    m_sub += c;
                m_parse = InSub;
            } else {
                // Only SE completes the body; any other byte here abandons it unanswered.
                if (b == TelnetSe)
                    Sub(m_sub);
                m_parse = InData;
            }
            break;
        }
    }
    return data;
}

// WILL and WONT speak of the client's side, kept in m_remote and answered with DO or DONT; DO and
// DONT speak of the server's, kept in m_local and answered with WILL or WONT.
void DeviceServer::Verb(quint8 verb, quint8 option)
{
    const bool remote = verb == TelnetWill || verb == TelnetWont;
    State &state = remote ? m_remote[option] : m_local[option];
    const bool on = verb == TelnetWill || verb == TelnetDo;
    const quint8 agree = remote ? TelnetDo : TelnetWill;
    const quint8 refuse = remote ? TelnetDont : TelnetWont;
    if (on) {
        if (!Takes(option)) {
            m_answers += Three(TelnetIac, refuse, option);
            return;
        }
        // From Offered or On nothing is sent: the client is agreeing to an offer or repeating
        // itself, and answering that could go round for ever.
        if (state == State::Off)
            m_answers += Three(TelnetIac, agree, option);
        state = State::On;
        return;
    }
    if (state == State::On)
        m_answers += Three(TelnetIac, refuse, option);
    state = State::Off;
}

// The settings are open only once the client's WILL for the COM port option was accepted; before
// that the body is dropped unanswered.
void DeviceServer::Sub(const QByteArray &body)
{
    if (m_mode != Mode::ComPort || body.size() < 2 || quint8(body.at(0)) != OptionComPort
        || m_remote[OptionComPort] != State::On)
        return;
    const auto command = quint8(body.at(1));
    const QByteArray value = body.mid(2);
    const LineSettings before = m_line;
    switch (command) {
    case CpcBaud: {
        if (value.size() < 4)
            return;
        const quint32 baud = Big32(value);
        // A speed of 0 only asks, and a fixed speed stays as it is; either way the reply reports
        // the speed in force.
        if (baud != 0 && !m_fixedSpeed)
            m_line.Baud = baud;
        QByteArray reported;
        for (const int shift : {24, 16, 8, 0})
            reported += char((m_line.Baud >> shift) & 0xFF);
        Reply(command, reported);
        break;
    }
    case CpcDataSize:
    case CpcParity:
    case CpcStopSize:
    case CpcControl: {
        if (value.isEmpty())
            return;
        // The reference picks the field, so one path sets and reports all four; a value of 0
        // leaves the field alone and only asks.
        quint8 &setting = command == CpcDataSize   ? m_line.DataBits
                          : command == CpcParity   ? m_line.Parity
                          : command == CpcStopSize ? m_line.StopBits
                                                   : m_line.FlowControl;
        // Control values above 3 are the break and the control lines.
        if (quint8(value.at(0)) != 0 && (command != CpcControl || quint8(value.at(0)) <= 3))
            setting = quint8(value.at(0));
        Reply(command, QByteArray(1, char(setting)));
        break;
    }
    default:
        return;
    }
    // Compared with the copy taken above, so setting the same value again is no change; nor is
    // flow control alone.
    if (before.Baud != m_line.Baud || before.DataBits != m_line.DataBits || before.Parity != m_line.Parity
        || before.StopBits != m_line.StopBits)
        m_lineChanged = true;
}

// Doubles 0xFF inside the value, so that the client cannot take it for the start of the closing
// IAC SE. A speed of 9600 goes out as FF FA 2C 65 00 00 25 80 FF F0.
void DeviceServer::Reply(quint8 command, const QByteArray &value)
{
    m_answers += char(TelnetIac);
    m_answers += char(TelnetSb);
    m_answers += char(OptionComPort);
    m_answers += char(command + ServerOffset);
    for (const char c : value) {
        m_answers += c;
        if (quint8(c) == TelnetIac)
            m_answers += c;
    }
    m_answers += char(TelnetIac);
    m_answers += char(TelnetSe);
}

QByteArray DeviceServer::TakeAnswers()
{
    const QByteArray answers = m_answers;
    m_answers.clear();
    return answers;
}

QByteArray DeviceServer::ToClient(const QByteArray &serial)
{
    QByteArray out;
    if (serial.isEmpty())
        return out;
    if (m_notifyEveryReply && m_mode == Mode::ComPort && m_remote[OptionComPort] == State::On) {
        // Carrier detect and data set ready on, both just changed: 0xFF
        // itself, which goes doubled.
        Reply(CpcNotifyModemState, QByteArray(1, char(0xFF)));
        // Takes along whatever answers were already waiting, and puts them whole before the data.
        out += TakeAnswers();
    }
    for (const char c : serial) {
        out += c;
        if (quint8(c) == TelnetIac)
            out += c;
    }
    return out;
}

bool DeviceServer::LineFitsMixer() const
{
    return m_line.Baud == 9600 && m_line.DataBits == 8 && m_line.Parity == 1 && m_line.StopBits == 1;
}

QString DeviceServer::LineWords() const
{
    static const char *const parities[] = {"no", "odd", "even", "mark", "space"};
    // Parity codes count from 1 and the table from 0; a code outside 1 to 5 is shown as its
    // number.
    const QString parity = m_line.Parity >= 1 && m_line.Parity <= 5 ? QLatin1String(parities[m_line.Parity - 1])
                                                                    : QString::number(m_line.Parity);
    return QStringLiteral("%1 baud, %2 data bits, %3 parity, %4 stop bit%5")
        .arg(m_line.Baud)
        .arg(m_line.DataBits)
        .arg(parity)
        .arg(m_line.StopBits == 3 ? QStringLiteral("1.5") : QString::number(m_line.StopBits))
        .arg(m_line.StopBits == 1 ? QString() : QStringLiteral("s"));
}

// Reading clears the flag, so several changes between two calls are told as one.
bool DeviceServer::TakeLineChanged()
{
    const bool changed = m_lineChanged;
    m_lineChanged = false;
    return changed;
}
