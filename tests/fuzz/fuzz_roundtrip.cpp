// Send All of an arbitrary configuration to the simulator, then the whole
// read-back from it, in virtual time: what comes back is what was sent.
// The builders, the simulator and the read-back are written apart, so a
// fault in any of them shows as a difference here.
//
// Input: the configuration, one byte per value taken modulo the size of its
// list (zeros once the input runs out); a name is a length byte (0-16) and
// that many characters that can be typed on the pages.

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <QByteArray>

#include "Choices.h"
#include "Clock.h"
#include "CommandChannel.h"
#include "DeviceConfig.h"
#include "FuzzCheck.h"
#include "MixerSimulator.h"
#include "ReadBack.h"
#include "SimulatorLine.h"
#include "Transfers.h"

namespace {

class Bytes
{
public:
    Bytes(const std::uint8_t *data, std::size_t size)
        : m_data(data)
        , m_size(size)
    {
    }
    int Next(int count) { return m_at < m_size ? m_data[m_at++] % count : 0; }
    bool Flag() { return Next(2) == 1; }
    int In(const QStringList &list) { return Next(int(list.size())); }
    // Printable ASCII and Latin-1 letters, as the name edits let through.
    QByteArray Name()
    {
        QByteArray name;
        for (int n = Next(17); n > 0; --n) {
            const int c = Next(95 + 96);
            name += char(c < 95 ? 0x20 + c : 0xA0 + (c - 95));
        }
        return name;
    }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

// The mixer keeps no "<" or ">" in a label, and blanks at its end do not
// count.
QByteArray Label(QByteArray name)
{
    name.replace('<', QByteArray()).replace('>', QByteArray());
    while (name.endsWith(' '))
        name.chop(1);
    return name;
}

void NormaliseNames(DeviceConfig &config)
{
    for (OutputSettings &out : config.Outputs)
        out.Name = Label(out.Name);
    for (InputSettings &in : config.Inputs)
        in.Name = Label(in.Name);
}

void Report(const char *what, int index, qint64 sent, qint64 read)
{
    std::fprintf(stderr, "%s[%d]: sent %lld, read %lld\n", what, index, static_cast<long long>(sent),
                 static_cast<long long>(read));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Bytes in(data, size);
    DeviceConfig sent;
    for (int p = 0; p < OutputCount; ++p) {
        OutputSettings &out = sent.Outputs[p];
        out.Stereo = p < 2 && in.Flag();
        out.Name = in.Name();
        out.MicEnables = in.Next(16);
        out.MicPriorities = in.Next(16);
        out.PriorityInput = in.In(Choices::PriorityInput());
        out.LineEnables = in.Next(256);
        out.Source = in.In(Choices::Source());
        out.Level = in.In(Choices::Level());
        if (IsZone(p)) {
            out.PageTrigger = in.In(Choices::PageTrigger());
            out.MaxLevel = in.In(Choices::MaxLevel());
            out.MinLevel = in.In(Choices::Level());
            sent.Eq[p] = EqSettings{in.In(Choices::Eq()), in.In(Choices::Eq()), in.In(Choices::Eq())};
        } else {
            sent.Groups[GroupOf(p)] = GroupSettings{in.Next(256), in.Flag()};
        }
    }
    for (InputSettings &input : sent.Inputs)
        input = InputSettings{in.Name(), in.In(Choices::Gain())};
    SystemSettings &s = sent.System;
    s.MicGates = in.Next(16);
    s.MicPriorityAttenuation = in.In(Choices::Attenuation());
    s.MicPriorityHold = in.In(Choices::Time());
    s.MicPriorityRelease = in.In(Choices::Time());
    s.PagingMicOffset = in.In(Choices::PagingMicOffset());
    s.AccessContactsInput = in.Flag();
    s.PMPriorityAttenuation = in.In(Choices::Attenuation());
    s.PMPriorityHold = in.In(Choices::Time());
    s.PMPriorityRelease = in.In(Choices::Time());
    s.LinePriorityHold = in.In(Choices::Time());
    s.LinePriorityRelease = in.In(Choices::Time());
    s.PowerUpMode = in.In(Choices::PowerUpMode());
    s.ZoneOffset = in.In(Choices::ZoneOffset());
    s.MuteContactsNO = in.Flag();
    s.EMLevel = in.In(Choices::EmLevel());
    s.EMSource = in.In(Choices::EmSource());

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
    DeviceConfig expected = sent;
    expected.System.DeviceVersion = read.System.DeviceVersion;
    for (int p = 2; p < OutputCount; ++p)
        expected.Outputs[p].Stereo = read.Outputs[p].Stereo;
    for (int p = ZoneCount; p < OutputCount; ++p) {
        expected.Outputs[p].PageTrigger = read.Outputs[p].PageTrigger;
        expected.Outputs[p].MaxLevel = read.Outputs[p].MaxLevel;
        expected.Outputs[p].MinLevel = read.Outputs[p].MinLevel;
    }
    NormaliseNames(expected);
    NormaliseNames(read);
    if (!(read == expected)) {
        for (int p = 0; p < OutputCount; ++p) {
            const OutputSettings &a = expected.Outputs[p];
            const OutputSettings &b = read.Outputs[p];
            if (a.Name != b.Name)
                std::fprintf(stderr, "Outputs[%d].Name: sent [%s], read [%s]\n", p, a.Name.constData(), b.Name.constData());
            const qint32 OutputSettings::*fields[] = {&OutputSettings::MicEnables, &OutputSettings::MicPriorities,
                                                      &OutputSettings::PriorityInput, &OutputSettings::LineEnables,
                                                      &OutputSettings::PageTrigger, &OutputSettings::Source,
                                                      &OutputSettings::Level, &OutputSettings::MaxLevel,
                                                      &OutputSettings::MinLevel};
            for (auto field : fields) {
                if (a.*field != b.*field)
                    Report("Outputs field", p, a.*field, b.*field);
            }
            if (a.Stereo != b.Stereo)
                Report("Outputs Stereo", p, a.Stereo, b.Stereo);
        }
        for (int z = 0; z < ZoneCount; ++z) {
            if (!(expected.Eq[z] == read.Eq[z]))
                Report("Eq", z, expected.Eq[z].Treble * 10000 + expected.Eq[z].Mid * 100 + expected.Eq[z].Bass,
                       read.Eq[z].Treble * 10000 + read.Eq[z].Mid * 100 + read.Eq[z].Bass);
        }
        for (int g = 0; g < GroupCount; ++g) {
            if (!(expected.Groups[g] == read.Groups[g]))
                Report("Groups", g, expected.Groups[g].Members * 2 + expected.Groups[g].Enabled,
                       read.Groups[g].Members * 2 + read.Groups[g].Enabled);
        }
        for (int i = 0; i < InputCount; ++i) {
            if (!(expected.Inputs[i] == read.Inputs[i]))
                std::fprintf(stderr, "Inputs[%d]: sent [%s] %d, read [%s] %d\n", i, expected.Inputs[i].Name.constData(),
                             expected.Inputs[i].Gain, read.Inputs[i].Name.constData(), read.Inputs[i].Gain);
        }
        if (!(expected.System == read.System))
            std::fprintf(stderr, "System settings differ\n");
    }
    FUZZ_CHECK(read == expected);
    return 0;
}
