#include "MixerSimulator.h"

#include <algorithm>

#include "Choices.h"

// What the simulated mixer says. Every reply is framed "<" ... "/>", at most
// 64 characters, and begins with the query echoed in lower case; positions
// count from 1, "[x]" is a value. The program skips the lead-in by count and
// finds the marked fields by their first occurrence, so the characters and
// lengths below are exact.
//
//   query        reply                                              value starts
//   SY,VQ        <sy,vq=sw:[1.05]/>                                 version at 11-14
//   Z1,LQ        <z1,lq[label]/>                                    7 (tail)
//   Z1.MU,LQ     <z1.mu,lq[level]/>          level "0".."61", "mute" 10 (tail)
//   Z1.MU,SQ     <z1.mu,sq[source]/>         "1".."8"                10 (tail)
//   Z1.M1,Q      <z1.m1,q=[e|d], pri = [on|off]/>                   "q=" +2, ", pri" +8
//   Z1.L1,Q      <z1.l1,q=[e|d], pri = [on|off]/>                   as Z1.M1,Q
//   SY.Z1,Q      <sy.z1,q=[s|m]/>                                   10 (tail)
//   Z1.MU,EQ     <z1.mu,eq t = [+2], m = [0], b = [-14]/>           "t =" +4, ", m =" +6, ", b =" +6
//   Z1.MU,MQ     <z1.mu,mq x=[0..62], n=[0..61|mute]/>              "x=" +2, ", n=" +4
//   Z1.PM,TQ     <z1.pm,tq= [off|vox|access]/>                      12 (tail)
//   G1,Q         <g1,q=[135e|135d|e|empty]/>                        "q=" +2
//   L1,LQ        <l1,lq[label]/>                                    7 (tail)
//   L1,GQ        <l1,gq[+12..0..-12]/>                              7 (tail)
//   SY,IQ        <sy,iq=[f|d|p]/>                                   8 (one character)
//   RM,ZQ        <rm,zq hlx ofs = [0..120]/>  104 as "14" on request 18 (tail)
//   PM,ZQ        <pm,zq txva ofs=[0..15]/>                          17 (tail)
//   PM,IQ        <pm,iq acc = [in|out]/>                            14 (tail)
//   PM,Q, PM,AQ  <pm,q att = [3], hold = [3], rel = [1]/>           "att" +6, ", hold" +9, ", rel" +8
//   MI,Q         <mi,q attn = [30]dB, hold = [3]s, rel = [1]s/>     "attn" +7, "dB, hold" +11, "s, rel" +9
//   LI,Q         <li,q hold = [3]s, rel = [1]s/>                    "hold" +7, "s, rel" +9
//   SY.EM,Q      <sy.em,q=[no|nc], s=[off|l1..l8|m1..m4], l=[0..69]/> "q=" +2, ", s=" +4, ", l=" +4
//   SY.M1,NQ     <sy.m1,nq= [on|off]/>                              12 (tail)
//
// Levels and attenuations are reported as positive numbers of dB, hold and
// release times in seconds. A group with no members reads "empty" when it is
// disabled and "e" when enabled. A write command is acknowledged with its own
// body in lower case ("<z1.mu,l20/>"), the key change without the keys
// ("<sy,k/>"). Anything the mixer does not take, a key change with the wrong
// old key included, is answered with the body in lower case followed by "!"
// ("<z9.mu,l3!/>"). Software 1.04 and lower answers the label queries, the
// gate queries and "PM,Q" that way too, as an unknown command; "PM,AQ" it
// knows.

const QByteArray MixerSimulator::FactoryInstallerKey = QByteArrayLiteral("5768");
const QByteArray MixerSimulator::DefaultVersion = QByteArrayLiteral("1.05");

namespace {

constexpr int EchoInRefusal = 40;

// Decimal digits as the program writes them: no sign, no leading zero.
bool ParseNumber(const QByteArray &text, int min, int max, int &value)
{
    if (text.isEmpty() || text.size() > 3)
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    if (text.size() > 1 && text.at(0) == '0')
        return false;
    value = text.toInt();
    return value >= min && value <= max;
}

int IndexOf(const QStringList &list, const QByteArray &text)
{
    return static_cast<int>(list.indexOf(QString::fromLatin1(text)));
}

QByteArray Framed(const QByteArray &inner)
{
    return '<' + inner + "/>";
}

bool StartsWithAny(const QByteArray &body, const QByteArrayList &prefixes)
{
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&body](const QByteArray &prefix) { return body.startsWith(prefix); });
}

// The reply with the characters that echo the command (after its "<")
// replaced, so the lead-in keeps its length but names no command. A
// query's closing "q" stays: the markers its values are found by ("q=")
// begin with it.
QByteArray WithoutEcho(QByteArray reply, const QByteArray &echo)
{
    const qsizetype replaced = echo.size() - (echo.endsWith('q') ? 1 : 0);
    for (qsizetype i = 0; i < replaced && i + 1 < reply.size() - 2 && reply.at(i + 1) == echo.at(i); ++i)
        reply[i + 1] = '#';
    return reply;
}

QByteArray Number(int value)
{
    return QByteArray::number(value);
}

// Levels whose list ends in "MUTE" report the muted index as "mute".
QByteArray LevelText(int index, bool canMute)
{
    return canMute && index == MutedLevel ? QByteArrayLiteral("mute") : Number(index);
}

QByteArray ChoiceText(const QStringList &list, int index)
{
    return Choices::Text(list, index).toLatin1();
}

QByteArray Word(bool on)
{
    return on ? QByteArrayLiteral("on") : QByteArrayLiteral("off");
}

QByteArray GroupValue(const GroupSettings &group)
{
    QByteArray digits;
    for (int zone = 1; zone <= ZoneCount; ++zone) {
        if (group.Members & (1 << (zone - 1)))
            digits += char('0' + zone);
    }
    if (digits.isEmpty() && !group.Enabled)
        return QByteArrayLiteral("empty");
    return digits + (group.Enabled ? 'e' : 'd');
}

QByteArray EmSourceText(int source)
{
    if (source == 0)
        return QByteArrayLiteral("off");
    if (source >= 1 && source <= InputCount)
        return 'l' + Number(source);
    if (source > InputCount && source <= InputCount + MicCount)
        return 'm' + Number(source - InputCount);
    return QByteArrayLiteral("x");
}

QByteArray PowerUpText(int mode)
{
    static const char codes[] = {'f', 'd', 'p'};
    return QByteArray(1, mode >= 0 && mode <= 2 ? codes[mode] : 'x');
}

// A one-digit channel number within 1..count at `at`, or 0.
int Channel(const QByteArray &text, int at, int count)
{
    if (at >= text.size())
        return 0;
    const int n = text.at(at) - '0';
    return n >= 1 && n <= count ? n : 0;
}

// Zone digits "1".."8" as a bit set; false when anything else stands there.
// A zone list names each zone once, in ascending order ("ZR12345678",
// "ZA138"), so it is never longer than the eight zones.
bool ZoneDigits(const QByteArray &text, qint32 &mask)
{
    if (text.isEmpty())
        return false;
    mask = 0;
    char last = '0';
    for (char c : text) {
        if (c <= last || c > '8')
            return false;
        mask |= 1 << (c - '1');
        last = c;
    }
    return true;
}

} // namespace

bool MixerSimulator::IsInstallerKey(const QByteArray &key)
{
    if (key.size() != InstallerKeyLength)
        return false;
    for (char c : key) {
        if (c < '1' || c > '8')
            return false;
    }
    return true;
}

MixerSimulator::MixerSimulator()
    : MixerSimulator(SimulatorOptions{})
{
}

MixerSimulator::MixerSimulator(const SimulatorOptions &options)
    : m_options(options)
{
    m_config.System.DeviceVersion = DefaultVersion;
    m_defaults = m_config;
    m_noise.seed(options.NoiseSeed);
    m_noiseSeed = options.NoiseSeed;
}

void MixerSimulator::SetConfig(const DeviceConfig &config)
{
    const QByteArray version = Version();
    m_config = config;
    m_config.System.DeviceVersion = version;
    for (OutputSettings &out : m_config.Outputs)
        out.Name.truncate(LabelCapacity);
    for (InputSettings &in : m_config.Inputs)
        in.Name.truncate(LabelCapacity);
}

void MixerSimulator::SetVersion(const QByteArray &version)
{
    m_config.System.DeviceVersion = version;
}

bool MixerSimulator::IsEarlyDevice() const
{
    bool ok = false;
    const double version = Version().toDouble(&ok);
    return ok && version <= 1.04;
}

void MixerSimulator::PowerUp()
{
    const qint32 mode = m_config.System.PowerUpMode;
    const QByteArray version = Version();
    if (mode == 0)
        m_config = DeviceConfig();
    else if (mode == 1)
        m_config = m_defaults;
    else
        return;
    m_config.System.PowerUpMode = mode;
    m_config.System.DeviceVersion = version;
}

QByteArray MixerSimulator::Feed(const QByteArray &bytes, qint64 nowMs)
{
    Receive(bytes, nowMs);
    return TakeReplies(nowMs);
}

void MixerSimulator::Receive(const QByteArray &bytes, qint64 nowMs)
{
    if (bytes.isEmpty())
        return;
    if (m_arrivals.size() >= ArrivalLogLimit)
        m_arrivals.remove(0, ArrivalLogLimit / 2);
    m_arrivals.append({nowMs, bytes});
    for (char c : bytes)
        TakeByte(c, nowMs);
}

void MixerSimulator::TakeByte(char c, qint64 nowMs)
{
    if (!m_inFrame) {
        // Between frames the mixer waits for "<"; line noise is lost.
        if (c == '<')
            StartFrame(nowMs);
        return;
    }
    if (m_pieceCount == BufferLength) {
        if (nowMs - m_pieceFullAtMs < PieceGapMs)
            m_garbled = true;
        m_pieceCount = 0;
    }
    if (c == '<') {
        // A frame cut short by the next one: refuse what came of it.
        Answer(Refused(m_frame.mid(1).toLower()), nowMs);
        ++m_framesReceived;
        StartFrame(nowMs);
        return;
    }
    m_frame += c;
    if (++m_pieceCount == BufferLength)
        m_pieceFullAtMs = nowMs;
    if (m_frame.endsWith("/>")) {
        FinishFrame(nowMs);
    } else if (m_frame.size() > MaxFrameLength) {
        Answer(Refused(m_frame.mid(1).toLower()), nowMs);
        ++m_framesReceived;
        m_inFrame = false;
    }
}

void MixerSimulator::StartFrame(qint64 nowMs)
{
    m_inFrame = true;
    m_garbled = false;
    m_frame = QByteArrayLiteral("<");
    m_pieceCount = 1;
    m_pieceFullAtMs = nowMs;
}

void MixerSimulator::FinishFrame(qint64 nowMs)
{
    m_inFrame = false;
    ++m_framesReceived;
    const QByteArray body = m_frame.mid(1, m_frame.size() - 3);
    // Characters that overran the buffer are lost inside the mixer, so what
    // it got is not the command that was sent.
    const bool stale = !m_garbled && StartsWithAny(body, m_options.StalePrefixes);
    QByteArray reply = stale                                 ? m_lastReply
                       : m_garbled || RefusedOnRequest(body) ? Refused(body.toLower())
                                                             : Execute(body);
    m_lastReply = reply;
    if (m_options.NoEchoes && body != "SY,VQ")
        reply = WithoutEcho(reply, body.toLower());
    // A query asks with a command ending in "Q" and carries no name.
    const QByteArray command = body.mid(body.lastIndexOf(',') + 1);
    const bool query = command.endsWith('Q') && !command.contains('=');
    if (m_options.SilentWrites && !query)
        return;
    Answer(reply, nowMs);
}

bool MixerSimulator::RefusedOnRequest(const QByteArray &body) const
{
    return StartsWithAny(body, m_options.RefusePrefixes);
}

void MixerSimulator::Answer(const QByteArray &reply, qint64 nowMs)
{
    if (m_options.Silent)
        return;
    ++m_repliesMade;
    if (m_options.DropEvery > 0 && m_repliesMade % m_options.DropEvery == 0)
        return;
    QByteArray bytes = reply;
    if (m_options.NoiseReplies)
        bytes = Noise();
    else if (m_options.LongReplies && bytes.size() < LongReplyLength)
        bytes.insert(bytes.size() - 2, QByteArray(LongReplyLength - bytes.size(), ' '));
    if (m_options.CutReplies > 0)
        bytes.truncate(m_options.CutReplies);
    const qint64 due = nowMs + qMax(0, m_options.ReplyDelayMs);
    // A reply and its copy take their places among those queued by the
    // time they are due, so a copy still to come holds back no reply.
    const auto queue = [this](const PendingReply &going) {
        const auto at = std::upper_bound(m_pending.begin(), m_pending.end(), going.DueMs,
                                         [](qint64 dueMs, const PendingReply &queued) { return dueMs < queued.DueMs; });
        m_pending.insert(at, going);
    };
    queue({due, bytes});
    if (m_options.RepeatAfterMs > 0)
        queue({due + m_options.RepeatAfterMs, bytes});
}

qint64 MixerSimulator::StartUs(const PendingReply &reply) const
{
    // A reply waits for the line to finish the one before it.
    return reply.StartUs >= 0 ? reply.StartUs : qMax(reply.DueMs * 1000, m_lineBusyUntilUs);
}

qsizetype MixerSimulator::CharactersGone(const PendingReply &reply, qint64 nowMs) const
{
    const qint64 elapsedUs = nowMs * 1000 - StartUs(reply);
    if (elapsedUs <= 0)
        return 0;
    return qMin<qint64>(reply.Bytes.size(), elapsedUs * LineBytesPerSecond / 1000000);
}

qint64 MixerSimulator::CharacterGoneMs(const PendingReply &reply, qsizetype count) const
{
    // Rounded up: the character is whole only at the end of that
    // millisecond.
    const qint64 us = StartUs(reply) + (qint64(count) * 1000000 + LineBytesPerSecond - 1) / LineBytesPerSecond;
    return (us + 999) / 1000;
}

QByteArray MixerSimulator::Refused(const QByteArray &echo) const
{
    QByteArray inner = echo.left(EchoInRefusal);
    if (m_options.LongRefusals)
        inner = inner.leftJustified(LongRefusalLength - 4, ' '); // "<", "!", "/>"
    return Framed(inner + '!');
}

QByteArray MixerSimulator::Noise()
{
    if (m_noiseSeed != m_options.NoiseSeed) {
        m_noiseSeed = m_options.NoiseSeed;
        m_noise.seed(m_noiseSeed);
    }
    const int length = int(m_noise.bounded(NoiseMinLength, NoiseMaxLength + 1));
    QByteArray bytes;
    bytes.reserve(length);
    while (bytes.size() < length) {
        const char c = char(m_noise.bounded(256));
        if (c != '!' && !(c == '>' && bytes.endsWith('/')))
            bytes += c;
    }
    // A "!" takes the place of another byte, so it cannot make a "/>".
    if (m_noise.bounded(3) == 0)
        bytes[int(m_noise.bounded(length))] = '!';
    return bytes;
}

QByteArray MixerSimulator::FloodUntil(qint64 nowMs)
{
    if (nowMs <= m_floodUntilMs)
        return {};
    m_floodPart += (nowMs - m_floodUntilMs) * LineBytesPerSecond;
    m_floodUntilMs = nowMs;
    const qint64 count = m_floodPart / 1000;
    m_floodPart %= 1000;
    return QByteArray(count, 'A');
}

QByteArray MixerSimulator::TakeReplies(qint64 nowMs)
{
    QByteArray out;
    if (!m_options.Flood) {
        // Switched on later, the flood starts from the take before.
        m_floodUntilMs = qMax(m_floodUntilMs, nowMs);
        m_floodPart = 0;
    } else if ((nowMs - m_floodUntilMs) * LineBytesPerSecond + m_floodPart > qint64(FloodTakeLimit) * 1000) {
        m_floodUntilMs = nowMs - (qint64(FloodTakeLimit) * 1000 + LineBytesPerSecond - 1) / LineBytesPerSecond;
        m_floodPart = 0;
    }
    while (!m_pending.isEmpty() && m_pending.first().DueMs <= nowMs) {
        if (m_options.LineSpeed) {
            PendingReply &reply = m_pending.first();
            reply.StartUs = StartUs(reply);
            const qsizetype gone = CharactersGone(reply, nowMs);
            out += reply.Bytes.mid(reply.Sent, gone - reply.Sent);
            reply.Sent = qMax(reply.Sent, gone);
            if (reply.Sent < reply.Bytes.size())
                break;
            m_lineBusyUntilUs = reply.StartUs + reply.Bytes.size() * 1000000 / LineBytesPerSecond;
            m_pending.removeFirst();
            continue;
        }
        const PendingReply reply = m_pending.takeFirst();
        if (m_options.Flood)
            out += FloodUntil(reply.DueMs);
        out += reply.Bytes;
    }
    if (m_options.Flood)
        out += FloodUntil(nowMs);
    return out;
}

qint64 MixerSimulator::NextReplyDueMs() const
{
    qint64 due = m_pending.isEmpty() ? -1 : m_pending.first().DueMs;
    if (m_options.LineSpeed && !m_pending.isEmpty())
        due = CharacterGoneMs(m_pending.first(), m_pending.first().Sent + 1);
    if (m_options.Flood) {
        const qint64 nextA = m_floodUntilMs + (1000 - m_floodPart + LineBytesPerSecond - 1) / LineBytesPerSecond;
        due = due < 0 ? nextA : qMin(due, nextA);
    }
    return due;
}

QByteArray MixerSimulator::Execute(const QByteArray &body)
{
    const QByteArray echo = body.toLower();
    if (body.size() >= 2) {
        const char kind = body.at(0);
        if (kind == 'Z' || kind == 'G') {
            const int n = Channel(body, 1, kind == 'Z' ? ZoneCount : GroupCount);
            if (n > 0)
                return ExecuteOutput((kind == 'Z' ? 0 : ZoneCount) + n - 1, body.mid(2), echo);
        } else if (kind == 'L') {
            const int n = Channel(body, 1, InputCount);
            if (n > 0)
                return ExecuteInput(n - 1, body.mid(2), echo);
        }
    }
    return ExecuteSystem(body, echo);
}

QByteArray MixerSimulator::ExecuteOutput(int position, const QByteArray &rest, const QByteArray &echo)
{
    OutputSettings &out = m_config.Outputs[position];
    const bool zone = IsZone(position);
    const QByteArray ack = Framed(echo);
    const QByteArray refused = Refused(echo);
    int value = 0;

    if (rest.startsWith(",L=")) {
        const QByteArray label = rest.mid(3);
        if (label.size() > LabelCapacity)
            return refused;
        out.Name = label;
        return ack;
    }
    if (rest == ",LQ")
        return IsEarlyDevice() ? refused : Framed(echo + out.Name);

    if (!zone) {
        GroupSettings &group = m_config.Groups[GroupOf(position)];
        qint32 mask = 0;
        if (rest == ",Q")
            return Framed(echo + '=' + GroupValue(group));
        if (rest.startsWith(",ZR") && ZoneDigits(rest.mid(3), mask)) {
            group.Members &= ~mask;
            return ack;
        }
        if (rest.startsWith(",ZA") && ZoneDigits(rest.mid(3), mask)) {
            group.Members |= mask;
            return ack;
        }
        if (rest == ",E" || rest == ",D") {
            group.Enabled = rest == ",E";
            return ack;
        }
    }

    if (rest.startsWith(".MU,")) {
        const QByteArray sub = rest.mid(4);
        if (sub == "LQ")
            return Framed(echo + LevelText(out.Level, true));
        if (sub == "SQ")
            return Framed(echo + Number(out.Source + 1));
        if (sub.startsWith('S') && ParseNumber(sub.mid(1), 1, 8, value)) {
            out.Source = value - 1;
            return ack;
        }
        if (sub.startsWith('L') && ParseNumber(sub.mid(1), 0, MutedLevel, value)) {
            out.Level = value;
            return ack;
        }
        if (!zone)
            return refused;
        EqSettings &eq = m_config.Eq[position];
        if (sub == "EQ") {
            return Framed(echo + " t = " + ChoiceText(Choices::Eq(), eq.Treble) + ", m = "
                          + ChoiceText(Choices::Eq(), eq.Mid) + ", b = " + ChoiceText(Choices::Eq(), eq.Bass));
        }
        if (sub == "MQ")
            return Framed(echo + " x=" + LevelText(out.MaxLevel, false) + ", n=" + LevelText(out.MinLevel, true));
        if (sub.startsWith("MX") && ParseNumber(sub.mid(2), 0, MutedLevel, value)) {
            out.MaxLevel = value;
            return ack;
        }
        if (sub.startsWith("MN") && ParseNumber(sub.mid(2), 0, MutedLevel, value)) {
            out.MinLevel = value;
            return ack;
        }
        const int eqIndex = IndexOf(Choices::Eq(), sub.mid(1));
        if (eqIndex < 0 || sub.isEmpty())
            return refused;
        switch (sub.at(0)) {
        case 'T':
            eq.Treble = eqIndex;
            return ack;
        case 'M':
            eq.Mid = eqIndex;
            return ack;
        case 'B':
            eq.Bass = eqIndex;
            return ack;
        default:
            return refused;
        }
    }

    // ".M1," .. ".M4," and ".L1," .. ".L8,": enable, priority, query.
    if (rest.size() >= 4 && rest.at(0) == '.' && (rest.at(1) == 'M' || rest.at(1) == 'L') && rest.at(3) == ',') {
        const bool mic = rest.at(1) == 'M';
        const int n = Channel(rest, 2, mic ? MicCount : InputCount);
        if (n == 0)
            return refused;
        const qint32 bit = 1 << (n - 1);
        qint32 &enables = mic ? out.MicEnables : out.LineEnables;
        const QByteArray op = rest.mid(4);
        if (op == "E") {
            enables |= bit;
        } else if (op == "D") {
            enables &= ~bit;
        } else if (op == "TV") {
            if (mic)
                out.MicPriorities |= bit;
            else
                out.PriorityInput = n;
        } else if (op == "TO") {
            if (mic)
                out.MicPriorities &= ~bit;
            else if (out.PriorityInput == n)
                out.PriorityInput = 0;
        } else if (op == "Q") {
            const bool priority = mic ? (out.MicPriorities & bit) != 0 : out.PriorityInput == n;
            return Framed(echo + '=' + ((enables & bit) ? 'e' : 'd') + ", pri = " + Word(priority));
        } else {
            return refused;
        }
        return ack;
    }

    if (zone && rest.startsWith(".PM,T")) {
        const QByteArray code = rest.mid(5);
        if (code == "Q")
            return Framed(echo + "= " + ChoiceText(Choices::PageTrigger(), out.PageTrigger).toLower());
        static const QByteArray codes = QByteArrayLiteral("OVA");
        const int trigger = code.size() == 1 ? static_cast<int>(codes.indexOf(code.at(0))) : -1;
        if (trigger < 0)
            return refused;
        out.PageTrigger = trigger;
        return ack;
    }
    return refused;
}

QByteArray MixerSimulator::ExecuteInput(int position, const QByteArray &rest, const QByteArray &echo)
{
    InputSettings &in = m_config.Inputs[position];
    const QByteArray refused = Refused(echo);
    if (rest.startsWith(",L=")) {
        const QByteArray label = rest.mid(3);
        if (label.size() > LabelCapacity)
            return refused;
        in.Name = label;
        return Framed(echo);
    }
    if (rest == ",LQ")
        return IsEarlyDevice() ? refused : Framed(echo + in.Name);
    if (rest == ",GQ")
        return Framed(echo + ChoiceText(Choices::Gain(), in.Gain));
    if (rest.startsWith(",G")) {
        const int gain = IndexOf(Choices::Gain(), rest.mid(2));
        if (gain < 0)
            return refused;
        in.Gain = gain;
        return Framed(echo);
    }
    return refused;
}

QByteArray MixerSimulator::ExecuteSystem(const QByteArray &body, const QByteArray &echo)
{
    SystemSettings &sys = m_config.System;
    const QByteArray ack = Framed(echo);
    const QByteArray refused = Refused(echo);
    int value = 0;

    if (body == "SY,VQ")
        return Framed(echo + "=sw:" + Version());
    if (body == "SY,IQ")
        return Framed(echo + '=' + PowerUpText(sys.PowerUpMode));
    if (body == "SY,IF" || body == "SY,ID" || body == "SY,IP") {
        sys.PowerUpMode = static_cast<qint32>(QByteArrayLiteral("FDP").indexOf(body.at(4)));
        return ack;
    }
    if (body == "SY,SD") {
        m_defaults = m_config;
        return ack;
    }
    if (body == "SY,R") {
        PowerUp();
        return ack;
    }
    if (body.startsWith("SY,K")) {
        // The reply never repeats the keys: the program's log shows it.
        const QByteArray keys = body.mid(4);
        const QByteArray reply = QByteArrayLiteral("sy,k");
        const QByteArray oldKey = keys.left(InstallerKeyLength);
        const QByteArray newKey = keys.mid(InstallerKeyLength);
        if (oldKey != m_key || !IsInstallerKey(newKey))
            return Refused(reply);
        m_key = newKey;
        return Framed(reply);
    }

    // "SY.Z1," and "SY.Z2,": stereo or mono, for the zones that can be stereo.
    if (body.startsWith("SY.Z") && body.size() >= 6 && body.at(5) == ',') {
        const int zone = Channel(body, 4, ZoneCount);
        const QByteArray op = body.mid(6);
        if (zone == 0 || !IsStereoCapable(zone - 1))
            return refused;
        OutputSettings &out = m_config.Outputs[zone - 1];
        if (op == "Q")
            return Framed(echo + '=' + (out.Stereo ? 's' : 'm'));
        if (op != "S" && op != "M")
            return refused;
        out.Stereo = op == "S";
        return ack;
    }

    // "SY.M1," .. "SY.M4,": microphone gates.
    if (body.startsWith("SY.M") && body.size() >= 6 && body.at(5) == ',') {
        const int mic = Channel(body, 4, MicCount);
        const QByteArray op = body.mid(6);
        if (mic == 0)
            return refused;
        const qint32 bit = 1 << (mic - 1);
        if (op == "NQ")
            return IsEarlyDevice() ? refused : Framed(echo + "= " + Word(sys.MicGates & bit));
        if (op == "NE")
            sys.MicGates |= bit;
        else if (op == "ND")
            sys.MicGates &= ~bit;
        else
            return refused;
        return ack;
    }

    if (body.startsWith("SY.EM,")) {
        const QByteArray op = body.mid(6);
        if (op == "Q") {
            return Framed(echo + '=' + (sys.MuteContactsNO ? "no" : "nc") + ", s=" + EmSourceText(sys.EMSource)
                          + ", l=" + Number(sys.EMLevel));
        }
        if (op == "NO" || op == "NC") {
            sys.MuteContactsNO = op == "NO";
            return ack;
        }
        if (op == "SO") {
            sys.EMSource = 0;
            return ack;
        }
        if (op.startsWith("SL") && ParseNumber(op.mid(2), 1, InputCount, value)) {
            sys.EMSource = value;
            return ack;
        }
        if (op.startsWith("SM") && ParseNumber(op.mid(2), 1, MicCount, value)) {
            sys.EMSource = InputCount + value;
            return ack;
        }
        if (op.startsWith('L') && ParseNumber(op.mid(1), 0, 69, value)) {
            sys.EMLevel = value;
            return ack;
        }
        return refused;
    }

    if (body == "RM,ZQ") {
        const bool as14 = m_options.ReportOffset14 && sys.ZoneOffset == 13;
        return Framed(echo + " hlx ofs = " + (as14 ? QByteArrayLiteral("14") : Number(8 * sys.ZoneOffset)));
    }
    if (body.startsWith("RM,Z") && ParseNumber(body.mid(4), 0, 120, value) && value % 8 == 0) {
        sys.ZoneOffset = value / 8;
        return ack;
    }

    if (body.startsWith("PM,")) {
        const QByteArray op = body.mid(3);
        if (op == "ZQ")
            return Framed(echo + " txva ofs=" + Number(sys.PagingMicOffset));
        if (op == "IQ")
            return Framed(echo + " acc = " + (sys.AccessContactsInput ? "in" : "out"));
        if ((op == "Q" && !IsEarlyDevice()) || op == "AQ") {
            return Framed(echo + " att = " + Number(sys.PMPriorityAttenuation) + ", hold = "
                          + Number(sys.PMPriorityHold + 1) + ", rel = " + Number(sys.PMPriorityRelease + 1));
        }
        if (op == "I" || op == "O") {
            sys.AccessContactsInput = op == "I";
            return ack;
        }
        if (op.startsWith('Z') && ParseNumber(op.mid(1), 0, 15, value)) {
            sys.PagingMicOffset = value;
            return ack;
        }
        if (op.startsWith('A') && ParseNumber(op.mid(1), 0, 46, value)) {
            sys.PMPriorityAttenuation = value;
            return ack;
        }
        if (op.startsWith('H') && ParseNumber(op.mid(1), 1, 12, value)) {
            sys.PMPriorityHold = value - 1;
            return ack;
        }
        if (op.startsWith('R') && ParseNumber(op.mid(1), 1, 12, value)) {
            sys.PMPriorityRelease = value - 1;
            return ack;
        }
        return refused;
    }

    if (body.startsWith("MI,")) {
        const QByteArray op = body.mid(3);
        if (op == "Q") {
            return Framed(echo + " attn = " + Number(sys.MicPriorityAttenuation) + "dB, hold = "
                          + Number(sys.MicPriorityHold + 1) + "s, rel = " + Number(sys.MicPriorityRelease + 1) + 's');
        }
        if (op.startsWith('A') && ParseNumber(op.mid(1), 0, 46, value)) {
            sys.MicPriorityAttenuation = value;
            return ack;
        }
        if (op.startsWith('H') && ParseNumber(op.mid(1), 1, 12, value)) {
            sys.MicPriorityHold = value - 1;
            return ack;
        }
        if (op.startsWith('R') && ParseNumber(op.mid(1), 1, 12, value)) {
            sys.MicPriorityRelease = value - 1;
            return ack;
        }
        return refused;
    }

    if (body.startsWith("LI,")) {
        const QByteArray op = body.mid(3);
        if (op == "Q") {
            return Framed(echo + " hold = " + Number(sys.LinePriorityHold + 1)
                          + "s, rel = " + Number(sys.LinePriorityRelease + 1) + 's');
        }
        if (op.startsWith('H') && ParseNumber(op.mid(1), 1, 12, value)) {
            sys.LinePriorityHold = value - 1;
            return ack;
        }
        if (op.startsWith('R') && ParseNumber(op.mid(1), 1, 12, value)) {
            sys.LinePriorityRelease = value - 1;
            return ack;
        }
        return refused;
    }
    return refused;
}
