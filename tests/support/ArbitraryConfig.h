#pragma once

// Configurations made from a stream of bytes, for the round-trip fuzz target
// and for the tests that try many pairs of configurations: every value taken
// modulo the size of its list (zeros once the bytes run out), a name a
// length byte (0-16) and that many characters that can be typed on the pages.

#include <cstddef>
#include <cstdint>

#include <QByteArray>

#include "Choices.h"
#include "DeviceConfig.h"

class ConfigBytes
{
public:
    ConfigBytes(const std::uint8_t *data, std::size_t size)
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

// Every field in its list, as the pages can set it.
inline DeviceConfig ArbitraryConfig(ConfigBytes &in)
{
    DeviceConfig c;
    for (int p = 0; p < OutputCount; ++p) {
        OutputSettings &out = c.Outputs[p];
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
            c.Eq[p] = EqSettings{in.In(Choices::Eq()), in.In(Choices::Eq()), in.In(Choices::Eq())};
        } else {
            c.Groups[GroupOf(p)] = GroupSettings{in.Next(256), in.Flag()};
        }
    }
    for (InputSettings &input : c.Inputs)
        input = InputSettings{in.Name(), in.In(Choices::Gain())};
    SystemSettings &s = c.System;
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
    return c;
}

// A name as the mixer holds and reports it: no "<" or ">", and blanks at
// its end do not count.
inline QByteArray MixerLabel(QByteArray name)
{
    name.replace('<', QByteArray()).replace('>', QByteArray());
    while (name.endsWith(' '))
        name.chop(1);
    return name;
}

inline void NormaliseNames(DeviceConfig &config)
{
    for (OutputSettings &out : config.Outputs)
        out.Name = MixerLabel(out.Name);
    for (InputSettings &in : config.Inputs)
        in.Name = MixerLabel(in.Name);
}

// What a mixer holding `before` holds once it has taken `sent`: the sent
// values, but for what no command carries (the stereo switch of zones 3-8,
// a group's zone-only fields, the version), which keeps the old value.
inline DeviceConfig AfterSend(const DeviceConfig &before, const DeviceConfig &sent)
{
    DeviceConfig expected = sent;
    expected.System.DeviceVersion = before.System.DeviceVersion;
    for (int p = 2; p < OutputCount; ++p)
        expected.Outputs[p].Stereo = before.Outputs[p].Stereo;
    for (int p = ZoneCount; p < OutputCount; ++p) {
        expected.Outputs[p].PageTrigger = before.Outputs[p].PageTrigger;
        expected.Outputs[p].MaxLevel = before.Outputs[p].MaxLevel;
        expected.Outputs[p].MinLevel = before.Outputs[p].MinLevel;
    }
    return expected;
}
