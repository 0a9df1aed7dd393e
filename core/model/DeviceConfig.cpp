/*
 * Fills a configuration with its defaults, both for a new one and for a reset, adding to the
 * defaults in the structs what depends on the position, such as names and stereo.
 */
#include "DeviceConfig.h"

namespace {

// "Zone 1", "Input 8" and the like.
QByteArray Numbered(const char *prefix, int number)
{
    QByteArray name(prefix);
    name += QByteArray::number(number);
    return name;
}

} // namespace

DeviceConfig::DeviceConfig()
{
    ResetToDefaults(*this);
}

void ResetToDefaults(DeviceConfig &config)
{
    for (int o = 0; o < OutputCount; ++o) {
        OutputSettings &out = config.Outputs[o];
        out = OutputSettings{};
        out.Name = IsZone(o) ? Numbered("Zone ", o + 1) : Numbered("Group ", GroupOf(o) + 1);
        out.Stereo = IsStereoCapable(o);
        // The first four zones each get the microphone of their own number: zone 3 has 1 << 2 = 4.
        out.MicEnables = o < MicCount ? 1 << o : 0;
    }
    config.Eq.fill(EqSettings{});
    config.Groups.fill(GroupSettings{});
    for (int i = 0; i < InputCount; ++i)
        config.Inputs[i] = InputSettings{Numbered("Input ", i + 1), 12};
    config.System = SystemSettings{};
}
