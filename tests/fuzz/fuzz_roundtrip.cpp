// Two round trips through the simulated mixer in virtual time:
// 1. Send All of an arbitrary configuration A, then the whole read-back:
//    what comes back is what was sent.
// 2. From what was read, Send Changes to an arbitrary configuration B: the
//    mixer then holds B, and what it is known to hold leaves nothing more
//    to send.
// The builders, the simulator, the read-back and the change sets are
// written apart, so a fault in any of them shows as a difference here.
//
// Input: A, then B, as ArbitraryConfig makes them from the bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <QByteArray>

#include "ArbitraryConfig.h"
#include "Clock.h"
#include "CommandChannel.h"
#include "DeviceConfig.h"
#include "FuzzCheck.h"
#include "MixerSimulator.h"
#include "MixerState.h"
#include "ReadBack.h"
#include "SimulatorLine.h"
#include "TransferReport.h"
#include "Transfers.h"

namespace {

void Report(const char *what, int index, qint64 expected, qint64 found)
{
    std::fprintf(stderr, "%s[%d]: expected %lld, found %lld\n", what, index, static_cast<long long>(expected),
                 static_cast<long long>(found));
}

// Says where two configurations part, before the check that stops the run.
void ReportDifferences(const DeviceConfig &expected, const DeviceConfig &found)
{
    for (int p = 0; p < OutputCount; ++p) {
        const OutputSettings &a = expected.Outputs[p];
        const OutputSettings &b = found.Outputs[p];
        if (a.Name != b.Name)
            std::fprintf(stderr, "Outputs[%d].Name: expected [%s], found [%s]\n", p, a.Name.constData(),
                         b.Name.constData());
        const qint32 OutputSettings::*fields[] = {
            &OutputSettings::MicEnables,  &OutputSettings::MicPriorities, &OutputSettings::PriorityInput,
            &OutputSettings::LineEnables, &OutputSettings::PageTrigger,   &OutputSettings::Source,
            &OutputSettings::Level,       &OutputSettings::MaxLevel,      &OutputSettings::MinLevel};
        for (auto field : fields) {
            if (a.*field != b.*field)
                Report("Outputs field", p, a.*field, b.*field);
        }
        if (a.Stereo != b.Stereo)
            Report("Outputs Stereo", p, a.Stereo, b.Stereo);
    }
    for (int z = 0; z < ZoneCount; ++z) {
        if (!(expected.Eq[z] == found.Eq[z]))
            Report("Eq", z, expected.Eq[z].Treble * 10000 + expected.Eq[z].Mid * 100 + expected.Eq[z].Bass,
                   found.Eq[z].Treble * 10000 + found.Eq[z].Mid * 100 + found.Eq[z].Bass);
    }
    for (int g = 0; g < GroupCount; ++g) {
        if (!(expected.Groups[g] == found.Groups[g]))
            Report("Groups", g, expected.Groups[g].Members * 2 + expected.Groups[g].Enabled,
                   found.Groups[g].Members * 2 + found.Groups[g].Enabled);
    }
    for (int i = 0; i < InputCount; ++i) {
        if (!(expected.Inputs[i] == found.Inputs[i]))
            std::fprintf(stderr, "Inputs[%d]: expected [%s] %d, found [%s] %d\n", i,
                         expected.Inputs[i].Name.constData(), expected.Inputs[i].Gain, found.Inputs[i].Name.constData(),
                         found.Inputs[i].Gain);
    }
    if (!(expected.System == found.System))
        std::fprintf(stderr, "System settings differ\n");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    ConfigBytes in(data, size);
    const DeviceConfig sent = ArbitraryConfig(in);

    VirtualClock clock;
    MixerSimulator mixer;
    SimulatorLine port(mixer, clock);
    CommandChannel channel(port, clock);
    const Result sentResult = Transfers::SendAll(channel, sent);
    if (!sentResult)
        std::fprintf(stderr, "Send All: %s\n", qPrintable(sentResult.Message));
    FUZZ_CHECK(sentResult.Ok);

    DeviceConfig read;
    const ReadBack::ReadAllResult readResult = ReadBack::ReadAll(channel, read);
    if (!readResult.Status)
        std::fprintf(stderr, "read-back: %s\n", qPrintable(readResult.Status.Message));
    FUZZ_CHECK(readResult.Status.Ok);

    // What a read-back never asks keeps the value of the configuration read into.
    DeviceConfig expected = AfterSend(read, sent);
    NormaliseNames(expected);
    DeviceConfig normalRead = read;
    NormaliseNames(normalRead);
    if (!(normalRead == expected))
        ReportDifferences(expected, normalRead);
    FUZZ_CHECK(normalRead == expected);

    // From what was read to B, with only the changes.
    MixerState known;
    known.ReadComplete(read);
    const DeviceConfig wanted = ArbitraryConfig(in);
    const DeviceConfig before = mixer.Config();
    TransferReport report;
    const Result changed = Transfers::SendChanges(channel, wanted, known, &report);
    if (!changed)
        std::fprintf(stderr, "Send Changes: %s\n", qPrintable(changed.Message));
    FUZZ_CHECK(changed.Ok);
    FUZZ_CHECK(report.Unanswered() == 0);
    // The mixer echoes a name, and an echo with "!" in it reads as a
    // refusal: such a part is taken, but not known to be.
    for (const QByteArray &refused : report.RefusedCommands())
        FUZZ_CHECK(refused.indexOf('!') > refused.indexOf(",L="));
    DeviceConfig holding = mixer.Config();
    NormaliseNames(holding);
    DeviceConfig expectedAfter = AfterSend(before, wanted);
    NormaliseNames(expectedAfter);
    if (!(holding == expectedAfter))
        ReportDifferences(expectedAfter, holding);
    FUZZ_CHECK(holding == expectedAfter);

    known.SendEnded(report, wanted);
    for (const UnitReport &unit : report.Units)
        FUZZ_CHECK(known.Differs(wanted, *unit.Part) == (unit.Refused > 0));
    for (const ConfigPart &part : MixerState::Parts()) {
        const bool touched = std::any_of(report.Units.begin(), report.Units.end(),
                                         [&part](const UnitReport &unit) { return unit.Part == part; });
        FUZZ_CHECK(touched || !known.Differs(wanted, part));
    }
    return 0;
}
