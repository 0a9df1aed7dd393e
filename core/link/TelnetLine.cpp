/*
 * Runs the Telnet negotiation with a serial device server and afterwards strips Telnet from the
 * line in both directions. Bytes from the raw port pass through Take, a state machine that keeps
 * its place between calls, puts plain data in m_data and hands commands to Command and
 * Subnegotiation. Their answers collect in m_toServer until SendPending writes them, so whoever
 * calls Take calls SendPending next. Negotiate does this in a loop until the options are settled,
 * refused or out of time; later ReadUntil does it as part of ordinary reading. Write doubles each
 * 0xFF on the way out.
 */
#include "TelnetLine.h"

#include "Clock.h"
#include "Secrets.h"

namespace {

// The four verbs sit directly below Iac as the highest values, which lets the parser recognise a
// verb by b >= Will once Iac itself has been ruled out.
constexpr quint8 Iac = 255;
constexpr quint8 Dont = 254;
constexpr quint8 Do = 253;
constexpr quint8 Wont = 252;
constexpr quint8 Will = 251;
constexpr quint8 Sb = 250;
constexpr quint8 Se = 240;

constexpr quint8 Binary = 0;
constexpr quint8 SuppressGoAhead = 3;
constexpr quint8 ComPortOption = 44;

// The server answers a setting with its command plus this.
constexpr quint8 ServerAnswer = 100;
// One bit for each of the commands 1 to 5, at position command - 1; Settled compares m_confirmed
// with it.
constexpr quint8 AllSettings = 0b11111;

// The values of the settings sent: 8 data bits, no parity, 1 stop bit, no
// flow control (outbound and both ways).
constexpr quint8 DataBits = 8;
constexpr quint8 NoParity = 1;
constexpr quint8 OneStopBit = 1;
constexpr quint8 NoFlowControl = 1;
// This value and the next are only compared with the server's answer, never sent.
constexpr quint8 XonXoffFlowControl = 2;
constexpr quint8 HardwareFlowControl = 3;

// A subnegotiation longer than this is none this line asked for: the rest
// of it is skipped.
constexpr int MaxSubnegotiation = 64;
// A look at the line during the negotiation waits at most this long.
constexpr int NegotiationReadMs = 50;

// Words for the error message only. A value without a name is shown as its number, so 7 reads "7
// parity, not none".
QString ParityWord(quint8 value)
{
    switch (value) {
    case 2:
        return QStringLiteral("odd");
    case 3:
        return QStringLiteral("even");
    case 4:
        return QStringLiteral("mark");
    case 5:
        return QStringLiteral("space");
    default:
        return QString::number(value);
    }
}

QString StopBitsWord(quint8 value)
{
    switch (value) {
    case 2:
        return QStringLiteral("2 stop bits");
    case 3:
        return QStringLiteral("1.5 stop bits");
    default:
        return QStringLiteral("stop size %1").arg(value);
    }
}

// Makes data fit to travel among Telnet commands: 41 FF 42 becomes 41 FF FF 42. The reserve counts
// the 0xFF bytes first, so the buffer is allocated once.
QByteArray Doubled(const QByteArray &bytes)
{
    QByteArray out;
    out.reserve(bytes.size() + bytes.count(char(Iac)));
    for (char c : bytes) {
        out += c;
        if (quint8(c) == Iac)
            out += c;
    }
    return out;
}

} // namespace

TelnetLine::TelnetLine(std::unique_ptr<LinePort> raw, Mode mode, Clock &clock, const QString &address)
    : m_raw(std::move(raw))
    , m_mode(mode)
    , m_clock(clock)
    , m_address(address)
{
}

// The class is final, so the Close called here is this class's own, and m_raw still exists while
// it runs.
TelnetLine::~TelnetLine()
{
    Close();
}

bool TelnetLine::Open(int)
{
    m_error = QStringLiteral("a device server's line is opened by its address");
    return false;
}

// Sends the requests in one write, then reads in short slices until Settled or Refusal ends the
// wait or the deadline passes. The checks after the loop go from the definite to the vague: lost
// line, refusal, then timeout, so the message names the most exact cause known.
bool TelnetLine::Negotiate()
{
    m_error.clear();
    // The state becomes Asked before anything is sent, which is how Command later tells an answer
    // to this request from a request of the server's own.
    const auto ask = [this](quint8 verb, quint8 option) {
        (verb == Will ? m_us : m_him)[option] = OptionState::Asked;
        Answer(verb, option);
    };
    ask(Will, Binary);
    ask(Do, Binary);
    ask(Will, SuppressGoAhead);
    ask(Do, SuppressGoAhead);
    if (m_mode == Mode::ComPort)
        ask(Will, ComPortOption);
    SendPending();

    const qint64 deadline = m_clock.NowMs() + NegotiationLimitMs;
    // A refusal ends the wait at once instead of using up the whole limit.
    while (!Settled() && Refusal().isEmpty() && m_clock.NowMs() < deadline) {
        if (!IsOpen() || IsGone()) {
            m_error = m_raw ? m_raw->OpenError() : QString();
            return false;
        }
        const int left = int(std::min<qint64>(NegotiationReadMs, deadline - m_clock.NowMs()));
        // Take may queue new messages, such as the line settings once the COM port option is
        // accepted, so they must be sent before the next wait or the server would have nothing to
        // confirm.
        Take(m_raw->ReadAvailable(left));
        SendPending();
    }
    if (!IsOpen() || IsGone()) {
        m_error = m_raw ? m_raw->OpenError() : QString();
        return false;
    }
    if (const QString refusal = Refusal(); !refusal.isEmpty()) {
        m_error = refusal;
        return false;
    }
    // Plain Telnet mode passes this point even with options still Asked; an answer that comes
    // later is handled when ReadUntil calls Take.
    if (m_mode == Mode::ComPort && !Settled()) {
        m_error = m_us[ComPortOption] != OptionState::Yes
                      ? QStringLiteral("the device server did not take up the COM port control option (RFC 2217) "
                                       "within %1 s")
                            .arg(NegotiationLimitMs / 1000)
                      : QStringLiteral("the device server did not confirm the line settings within %1 s")
                            .arg(NegotiationLimitMs / 1000);
        return false;
    }
    return true;
}

// Settled means no request is open, and in ComPort mode also that the option is on and all five
// settings were answered. An answer with a wrong value counts as well, so this must be read
// together with Refusal.
bool TelnetLine::Settled() const
{
    for (const quint8 option : {Binary, SuppressGoAhead, ComPortOption}) {
        if (m_us[option] == OptionState::Asked || m_him[option] == OptionState::Asked)
            return false;
    }
    return m_mode == Mode::Telnet || (m_us[ComPortOption] == OptionState::Yes && m_confirmed == AllSettings);
}

QString TelnetLine::Refusal() const
{
    if (m_comPortRefused)
        return QStringLiteral("the device server refused the COM port control option (RFC 2217): its port is not "
                              "in RFC 2217 mode");
    return m_wrongSetting;
}

// Decides which options may be switched on when the server proposes them. The COM port option is
// accepted only for this side and only in ComPort mode.
bool TelnetLine::Wanted(quint8 option, bool ours) const
{
    if (option == Binary || option == SuppressGoAhead)
        return true;
    return ours && option == ComPortOption && m_mode == Mode::ComPort;
}

void TelnetLine::Answer(quint8 verb, quint8 option)
{
    m_toServer += char(Iac);
    m_toServer += char(verb);
    m_toServer += char(option);
}

// Do and Dont speak of this side's options (m_us), Will and Wont of the server's (m_him). A verb
// that changes nothing gets no reply; otherwise both ends could go on acknowledging each other
// without end.
void TelnetLine::Command(quint8 verb, quint8 option)
{
    const bool ours = verb == Do || verb == Dont;
    OptionState &state = ours ? m_us[option] : m_him[option];
    const bool enable = verb == Do || verb == Will;
    const quint8 yes = ours ? Will : Do;
    const quint8 no = ours ? Wont : Dont;
    if (enable) {
        if (state == OptionState::Yes)
            return;
        if (!Wanted(option, ours)) {
            // The state stays as it was, so a repeated proposal is refused again.
            Answer(no, option);
            return;
        }
        // An answer to a question asked needs none back.
        if (state == OptionState::No)
            Answer(yes, option);
        state = OptionState::Yes;
        // The settings may go out only after the server has agreed to the option. m_settingsSent
        // keeps them to one round even if the option is switched off and on again.
        if (ours && option == ComPortOption && !m_settingsSent) {
            m_settingsSent = true;
            const quint32 baud = LineBaud;
            QByteArray speed;
            // The speed travels as four bytes, highest first: 9600 is 0x2580, sent as 00 00 25 80.
            for (const int shift : {24, 16, 8, 0})
                speed += char((baud >> shift) & 0xFF);
            SendComPort(SetBaudRate, speed);
            SendComPort(SetDataSize, QByteArray(1, char(DataBits)));
            SendComPort(SetParity, QByteArray(1, char(NoParity)));
            SendComPort(SetStopSize, QByteArray(1, char(OneStopBit)));
            SendComPort(SetControl, QByteArray(1, char(NoFlowControl)));
        }
        return;
    }
    if (state == OptionState::No)
        return;
    // Only an option that was on needs its end acknowledged. From Asked, this verb is itself the
    // answer to the request.
    if (state == OptionState::Yes)
        Answer(no, option);
    state = OptionState::No;
    if (ours && option == ComPortOption && m_mode == Mode::ComPort)
        m_comPortRefused = true;
}

// Queues Iac Sb, the option, the command, the value, Iac Se. Only the value is doubled, since the
// framing bytes must stay single to be read as commands.
void TelnetLine::SendComPort(quint8 command, const QByteArray &value)
{
    m_toServer += char(Iac);
    m_toServer += char(Sb);
    m_toServer += char(ComPortOption);
    m_toServer += char(command);
    m_toServer += Doubled(value);
    m_toServer += char(Iac);
    m_toServer += char(Se);
}

// Checks one answer of the server against the setting sent, given the body without its framing and
// with doubled bytes already made single. Answers that arrive before the settings were sent are
// ignored, as they cannot confirm them.
void TelnetLine::Subnegotiation(const QByteArray &body)
{
    if (body.size() < 2 || quint8(body.at(0)) != ComPortOption || !m_settingsSent)
        return;
    const quint8 answer = quint8(body.at(1));
    // Lets through 101 to 105, the answers to commands 1 to 5.
    if (answer <= ServerAnswer || answer > ServerAnswer + SetControl)
        return; // notifications of line and modem state, and the like
    const QByteArray value = body.mid(2);
    if (value.isEmpty())
        return;
    const quint8 command = answer - ServerAnswer;
    const auto first = quint8(value.at(0));
    QString wrong;
    switch (command) {
    case SetBaudRate:
        // A speed cut short is dropped without setting its bit, so it does not count as a
        // confirmation.
        if (value.size() < 4)
            return;
        m_reportedBaud = quint32(quint8(value.at(0))) << 24 | quint32(quint8(value.at(1))) << 16
                         | quint32(quint8(value.at(2))) << 8 | quint32(quint8(value.at(3)));
        if (m_reportedBaud != LineBaud)
            wrong = QStringLiteral("%1 baud, not %2").arg(m_reportedBaud).arg(LineBaud);
        break;
    case SetDataSize:
        if (first != DataBits)
            wrong = QStringLiteral("%1 data bits, not %2").arg(first).arg(DataBits);
        break;
    case SetParity:
        if (first != NoParity)
            wrong = QStringLiteral("%1 parity, not none").arg(ParityWord(first));
        break;
    case SetStopSize:
        if (first != OneStopBit)
            wrong = QStringLiteral("%1, not 1").arg(StopBitsWord(first));
        break;
    case SetControl:
        if (first == XonXoffFlowControl)
            wrong = QStringLiteral("XON/XOFF flow control, not none");
        else if (first == HardwareFlowControl)
            wrong = QStringLiteral("hardware flow control, not none");
        break;
    default:
        return;
    }
    // The answer to SetParity, command 3, sets bit 2 (0b00100). Only the first wrong value is kept
    // for the message.
    m_confirmed |= quint8(1u << (command - 1));
    if (!wrong.isEmpty() && m_wrongSetting.isEmpty())
        m_wrongSetting = QStringLiteral("the device server set the line to %1").arg(wrong);
}

// Works byte by byte and keeps m_state, m_verb and m_sub between calls, so a command may be cut at
// any point by the end of a read.
void TelnetLine::Take(const QByteArray &raw)
{
    for (const char c : raw) {
        const auto b = quint8(c);
        switch (m_state) {
        case ParseState::Data:
            // Once m_data holds MaxUnreadBytes, further data is dropped, but parsing goes on so
            // that commands are still recognised and answered.
            if (b == Iac)
                m_state = ParseState::Iac;
            else if (m_data.size() < MaxUnreadBytes)
                m_data += c;
            break;
        // This case has to stand directly before Iac, because a byte that is neither Iac nor Se
        // falls through and is read as the command following an Iac.
        case ParseState::SubIac:
            if (b == Iac) {
                if (m_sub.size() < MaxSubnegotiation)
                    m_sub += c;
                m_state = ParseState::Sub;
                break;
            }
            if (b == Se) {
                // A body that outgrew the limit is dropped whole, as its cut value could be
                // mistaken for an answer.
                if (!m_subOverflow)
                    Subnegotiation(m_sub);
                m_state = ParseState::Data;
                break;
            }
            // A command inside a subnegotiation ends it unfinished.
            [[fallthrough]];
        case ParseState::Iac:
            if (b == Iac) {
                if (m_data.size() < MaxUnreadBytes)
                    m_data += c;
                m_state = ParseState::Data;
            } else if (b >= Will) {
                m_verb = b;
                m_state = ParseState::Verb;
            } else if (b == Sb) {
                m_sub.clear();
                m_subOverflow = false;
                m_state = ParseState::Sub;
            } else {
                // NOP, GO-AHEAD, a lone SE and the rest carry nothing here.
                m_state = ParseState::Data;
            }
            break;
        case ParseState::Verb:
            Command(m_verb, b);
            m_state = ParseState::Data;
            break;
        case ParseState::Sub:
            if (b == Iac)
                m_state = ParseState::SubIac;
            else if (m_sub.size() < MaxSubnegotiation)
                m_sub += c;
            else
                m_subOverflow = true;
            break;
        }
    }
}

// Does nothing when the queue is empty, so it can be called after any Take.
void TelnetLine::SendPending()
{
    if (m_toServer.isEmpty() || !m_raw)
        return;
    const QByteArray out = m_toServer;
    m_toServer.clear();
    m_raw->Write(out);
}

void TelnetLine::Close()
{
    if (m_raw)
        m_raw->Close();
    // The bytes are wiped while m_data still holds its buffer; after clear() they would be out of
    // reach.
    Wipe(m_data);
    m_data.clear();
    ForgetRead();
}

bool TelnetLine::IsOpen() const
{
    return m_raw && m_raw->IsOpen();
}

bool TelnetLine::IsGone() const
{
    return m_raw && m_raw->IsGone();
}

// An error of the negotiation goes before the raw port's, which may be empty when the server
// refused over a working connection.
QString TelnetLine::OpenError() const
{
    if (!m_error.isEmpty())
        return m_error;
    return m_raw ? m_raw->OpenError() : QString();
}

qint64 TelnetLine::Write(const QByteArray &bytes)
{
    if (!IsOpen())
        return 0;
    // Answers still queued go first, so they never land in the middle of the caller's bytes.
    SendPending();
    const QByteArray doubled = Doubled(bytes);
    const qint64 written = m_raw->Write(doubled);
    if (written >= doubled.size())
        return bytes.size();
    // Only bytes that went out whole count, a doubled one with both halves.
    qint64 count = 0;
    // `at` is the position in the doubled bytes. For 41 FF 42 with 2 of 4 bytes written, it goes
    // 1, then 3, which is past 2, so the count is 1.
    qint64 at = 0;
    for (const char c : bytes) {
        at += quint8(c) == Iac ? 2 : 1;
        if (at > written)
            break;
        ++count;
    }
    return count;
}

QByteArray TelnetLine::Read()
{
    return ReadUntil({});
}

// Returns at most ReadSize bytes and leaves the rest in m_data for the next call. Data already
// taken in is still handed out after the line has closed.
QByteArray TelnetLine::ReadUntil(const ReplyEnded &ended)
{
    m_receiveText.clear();
    if (!IsOpen() && m_data.isEmpty())
        return m_receiveText;
    // If the stored data already holds the reply, the raw port is not read, which would otherwise
    // wait for bytes that need not come.
    const bool done = ended && !m_data.isEmpty() && ended(m_data.left(ReadSize));
    if (!done && m_data.size() < ReadSize && IsOpen()) {
        // The raw read looks at the data it has brought so far as the
        // channel will see it.
        const ReplyEnded dataEnded = [this, &ended](const QByteArray &raw) {
            // m_data and m_state do not change while the raw read runs, so each look parses `raw`
            // from its beginning and gives a consistent view.
            const QByteArray data = m_data + Unread(raw);
            return ended(data.left(ReadSize));
        };
        Take(ended ? m_raw->ReadUntil(dataEnded) : m_raw->Read());
        SendPending();
    }
    // Kept in a member, so that ForgetRead can wipe the bytes handed out last.
    m_receiveText = m_data.left(ReadSize);
    m_data.remove(0, m_receiveText.size());
    return m_receiveText;
}

void TelnetLine::ForgetRead()
{
    Wipe(m_receiveText);
    m_receiveText.clear();
    if (m_raw)
        m_raw->ForgetRead();
}

QByteArray TelnetLine::LeftAtLoss() const
{
    return m_data + Unread(m_raw ? m_raw->LeftAtLoss() : QByteArray());
}

QByteArray TelnetLine::Unread(const QByteArray &raw) const
{
    // Data only, from where the parse stood; commands are skipped whole.
    QByteArray data;
    // A copy, so that looking does not move the real parser and Take can still process the same
    // bytes. If the last read ended after Iac Will, the first byte here is the option and is
    // skipped.
    ParseState state = m_state;
    for (const char c : raw) {
        const auto b = quint8(c);
        switch (state) {
        case ParseState::Data:
            if (b == Iac)
                state = ParseState::Iac;
            else
                data += c;
            break;
        case ParseState::Iac:
            if (b == Iac)
                data += c;
            state = b == Iac    ? ParseState::Data
                    : b >= Will ? ParseState::Verb
                    : b == Sb   ? ParseState::Sub
                                : ParseState::Data;
            break;
        case ParseState::Verb:
            state = ParseState::Data;
            break;
        case ParseState::Sub:
            if (b == Iac)
                state = ParseState::SubIac;
            break;
        case ParseState::SubIac:
            state = b == Se ? ParseState::Data : ParseState::Sub;
            break;
        }
    }
    return data;
}

bool TelnetLine::BinaryBothWays() const
{
    return m_us[Binary] == OptionState::Yes && m_him[Binary] == OptionState::Yes;
}
