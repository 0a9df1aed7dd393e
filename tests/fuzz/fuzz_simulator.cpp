// The simulator's command parser fed arbitrary input, both as single
// command bodies and as bytes arriving on the line at arbitrary moments.
//
// Input: one byte of options (silent, long replies, a reply delay, dropped
// replies), then chunks: a byte of milliseconds since the chunk before
// (times 2), a byte of length, then that many bytes. The whole input is
// also carried out as one command body.

#include <cstddef>
#include <cstdint>

#include <QByteArray>

#include "FuzzCheck.h"
#include "MixerSimulator.h"

namespace {

bool IsFramed(const QByteArray &reply)
{
    return reply.startsWith('<') && reply.endsWith("/>");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t flags = data[0];
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    MixerSimulator direct;
    for (const QByteArray &body : rest.split('\n')) {
        const QByteArray reply = direct.Execute(body);
        FUZZ_CHECK(IsFramed(reply));
        FUZZ_CHECK(reply.size() <= MixerSimulator::MaxReplyLength);
    }
    direct.PowerUp();

    SimulatorOptions options;
    options.Silent = flags & 1;
    options.LongReplies = flags & 2;
    options.ReportOffset14 = flags & 4;
    options.ReplyDelayMs = (flags & 8) ? 150 : 0;
    options.DropEvery = (flags >> 4) & 3;
    MixerSimulator line(options);
    if (flags & 0x40)
        line.SetVersion("1.04");

    qint64 now = 0;
    qsizetype i = 0;
    QByteArray out;
    while (i + 2 <= rest.size()) {
        now += 2 * static_cast<unsigned char>(rest.at(i));
        const qsizetype length = static_cast<unsigned char>(rest.at(i + 1));
        const QByteArray chunk = rest.mid(i + 2, length);
        i += 2 + length;
        out += line.Feed(chunk, now);
        const qint64 due = line.NextReplyDueMs();
        FUZZ_CHECK(due == -1 || due >= 0);
    }
    out += line.TakeReplies(now + 10000);
    FUZZ_CHECK(line.NextReplyDueMs() == -1);
    FUZZ_CHECK(!options.Silent || out.isEmpty());
    FUZZ_CHECK(line.Arrivals().size() <= MixerSimulator::ArrivalLogLimit);
    return 0;
}
