#include "DeviceConfig.h"

DeviceConfig::DeviceConfig()
{
    ResetToDefaults(*this);
}

void ResetToDefaults(DeviceConfig &config)
{
    for (int o = 0; o < OutputCount; ++o) {
        OutputSettings &out = config.Outputs[o];
        out = OutputSettings{};
        out.Name = IsZone(o) ? "Zone " + QByteArray::number(o + 1)
                             : "Group " + QByteArray::number(GroupOf(o) + 1);
        out.Stereo = o <= 1;
        out.MicEnables = o < MicCount ? 1 << o : 0;
    }
    config.Eq.fill(EqSettings{});
    config.Groups.fill(GroupSettings{});
    for (int i = 0; i < InputCount; ++i)
        config.Inputs[i] = InputSettings{"Input " + QByteArray::number(i + 1), 12};
    config.System = SystemSettings{};
}
