#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QRandomGenerator>

#include "DeviceConfig.h"

// How the simulated mixer misbehaves on purpose, so the program can be tried
// against the faults a real line shows.
struct SimulatorOptions
{
    bool Silent = false;         // applies commands, never answers
    bool SilentWrites = false;   // answers queries; applies writes, never answers them
    int ReplyDelayMs = 0;        // each reply leaves this much later
    int DropEvery = 0;           // drops replies N, 2N, 3N ...; 0 drops none
    bool LongReplies = false;    // pads every reply to LongReplyLength bytes
    bool ReportOffset14 = false; // reports the HLX zone offset 104 as "14"
    // Sends only the first N bytes of every reply, so its "/>" never comes
    // (a reply of N bytes or fewer goes whole); 0 cuts nothing.
    int CutReplies = 0;
    // Sends random bytes instead of every reply: NoiseMinLength to
    // NoiseMaxLength of them, never "/>", about a third with a "!" in them.
    // The same seed gives the same noise.
    bool NoiseReplies = false;
    quint32 NoiseSeed = 1;
    // Floods the line with "A"s at the line's speed, asked or not; replies
    // still go out in between.
    bool Flood = false;
    // Pads every refusal with blanks before its "!" to LongRefusalLength
    // bytes, so the "!" lies beyond what one 64-byte read gets.
    bool LongRefusals = false;
    // Refuses, without carrying it out, every command whose body starts with
    // one of these ("Z3.MU,L" refuses zone 3's levels and their queries; an
    // empty prefix refuses everything), as a mixer refuses what it does not
    // take.
    QByteArrayList RefusePrefixes;
    // Answers every command whose body starts with one of these with the
    // reply to the command before it (a stale echo), without carrying it
    // out; an empty prefix does so for every command.
    QByteArrayList StalePrefixes;
    // Sends every reply a second time, this much later; 0 sends each once.
    int RepeatAfterMs = 0;
    // Replies carry other text of the same length where the echo of the
    // command stands; only the version reply keeps its "<sy,vq".
    bool NoEchoes = false;
    // Sends its replies at the line's own speed, 10 bits a character at
    // 9600 baud, one after another, instead of each whole the moment it is
    // due: a reply of 40 characters takes about 42 ms to arrive.
    bool LineSpeed = false;
};

// A QVR-1 mixer in software: the whole device state, the command parser and
// the reply writer. It is the program's witness, so it parses and answers
// with its own code and shares nothing with the program's command builders
// or read-back.
//
// Bytes go in with the time they arrived (Receive or Feed); replies come out
// when they are due (TakeReplies), so tests drive it in virtual time and the
// pseudo-terminal front end in real time.
class MixerSimulator
{
public:
    // The mixer reads the line through a buffer of this many characters and
    // needs a pause after each filled buffer before the next character.
    static constexpr int BufferLength = 16;
    // The program pauses 250 ms; anything from this gap on counts as a pause,
    // so a loaded test machine does not garble commands.
    static constexpr int PieceGapMs = 120;
    static constexpr int MaxReplyLength = 64;
    static constexpr int LongReplyLength = 80;
    static constexpr int LongRefusalLength = 90;
    static constexpr int NoiseMinLength = 10;
    static constexpr int NoiseMaxLength = 60;
    // The line's 9600 baud with 8 data bits, no parity and 1 stop bit.
    static constexpr int LineBytesPerSecond = 960;
    // A flood nobody takes overruns the receiving end's buffer: no take
    // returns more "A"s than this, the older ones are lost.
    static constexpr int FloodTakeLimit = 4096;
    // Characters of a zone, group or input label the mixer holds.
    static constexpr int LabelCapacity = 32;
    // A frame that grows beyond this without its "/>" is thrown away.
    static constexpr int MaxFrameLength = 128;
    // Chunks kept in the arrival log; older ones are forgotten.
    static constexpr int ArrivalLogLimit = 10000;

    static const QByteArray FactoryInstallerKey; // "5768", as the help text tells installers
    static const QByteArray DefaultVersion;      // "1.05"

    struct Arrival
    {
        qint64 AtMs;
        QByteArray Bytes;
    };

    MixerSimulator();
    explicit MixerSimulator(const SimulatorOptions &options);

    // Takes bytes that arrived at `nowMs` (times must not go backwards).
    void Receive(const QByteArray &bytes, qint64 nowMs);
    // The replies due by `nowMs`, in order, removed from the queue. With
    // Flood, between and after them the "A"s that the line carried since the
    // last take (times must not go backwards).
    QByteArray TakeReplies(qint64 nowMs);
    // When the next queued reply (or with Flood the next "A") is due, or -1
    // when nothing is coming.
    qint64 NextReplyDueMs() const;
    // Receive, then TakeReplies at the same moment.
    QByteArray Feed(const QByteArray &bytes, qint64 nowMs);

    // Carries out one command body (no framing, no timing, and of the
    // options only those that change what the reply says: ReportOffset14,
    // LongRefusals) and returns the framed reply the mixer gives to it.
    QByteArray Execute(const QByteArray &body);

    // Replays what the mixer does when switched on or reset: PowerUpMode
    // picks the factory settings, the stored defaults or the settings in
    // force. The mode itself, the key and the version survive it.
    void PowerUp();

    const DeviceConfig &Config() const { return m_config; }
    // Takes over every setting; the reported version stays the simulator's.
    void SetConfig(const DeviceConfig &config);
    const DeviceConfig &StoredDefaults() const { return m_defaults; }

    QByteArray Version() const { return m_config.System.DeviceVersion; }
    void SetVersion(const QByteArray &version);
    // Software 1.04 and lower knows neither labels nor gate queries nor "PM,Q".
    bool IsEarlyDevice() const;

    // Four characters "1" to "8", as the mixer takes a new key.
    static bool IsInstallerKey(const QByteArray &key);
    QByteArray InstallerKey() const { return m_key; }
    void SetInstallerKey(const QByteArray &key) { m_key = key; }

    SimulatorOptions &Options() { return m_options; }
    const SimulatorOptions &Options() const { return m_options; }

    const QList<Arrival> &Arrivals() const { return m_arrivals; }
    void ClearArrivals() { m_arrivals.clear(); }
    // Complete frames taken from the line, garbled ones included.
    int FramesReceived() const { return m_framesReceived; }

private:
    struct PendingReply
    {
        qint64 DueMs;
        QByteArray Bytes;
        // At the line's speed: when its first character began to go, in
        // microseconds (-1 until it is the next to go), and how many of its
        // characters have gone.
        qint64 StartUs = -1;
        qsizetype Sent = 0;
    };
    // At the line's speed: when `reply` begins to go, the characters of it
    // whose last bit has gone by `nowMs`, and when `count` of them will
    // have gone.
    qint64 StartUs(const PendingReply &reply) const;
    qsizetype CharactersGone(const PendingReply &reply, qint64 nowMs) const;
    qint64 CharacterGoneMs(const PendingReply &reply, qsizetype count) const;

    void TakeByte(char c, qint64 nowMs);
    void StartFrame(qint64 nowMs);
    void FinishFrame(qint64 nowMs);
    void Answer(const QByteArray &reply, qint64 nowMs);
    bool RefusedOnRequest(const QByteArray &body) const;
    QByteArray Refused(const QByteArray &echo) const;
    QByteArray Noise();
    // The flood's "A"s from the last one sent up to `nowMs`.
    QByteArray FloodUntil(qint64 nowMs);

    QByteArray ExecuteOutput(int position, const QByteArray &rest, const QByteArray &echo);
    QByteArray ExecuteInput(int position, const QByteArray &rest, const QByteArray &echo);
    QByteArray ExecuteSystem(const QByteArray &body, const QByteArray &echo);

    DeviceConfig m_config;
    DeviceConfig m_defaults;
    QByteArray m_key = FactoryInstallerKey;
    SimulatorOptions m_options;

    bool m_inFrame = false;
    bool m_garbled = false;
    QByteArray m_frame;
    int m_pieceCount = 0;
    qint64 m_pieceFullAtMs = 0;

    int m_repliesMade = 0;
    QByteArray m_lastReply; // the reply to the command before, as made
    int m_framesReceived = 0;
    QList<PendingReply> m_pending;
    QList<Arrival> m_arrivals;

    QRandomGenerator m_noise;
    quint32 m_noiseSeed = 0;
    // The flood has been sent up to this moment, and a part of one more
    // byte, in 1000ths.
    qint64 m_floodUntilMs = 0;
    qint64 m_floodPart = 0;
    // At the line's speed, the line carries the queued replies until then.
    qint64 m_lineBusyUntilUs = 0;
};
