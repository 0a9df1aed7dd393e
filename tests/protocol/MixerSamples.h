#pragma once

#include "DeviceConfig.h"

// Configurations for the tests that send to or read from the simulated
// mixer, in virtual time and over the line alike.

// Differs from the defaults in every field the read-back asks for; the
// fields it never asks (stereo of zones 3-8, the limits and trigger of the
// groups) keep their defaults, so a read into a default configuration can be
// compared whole.
inline DeviceConfig ReadBackSample()
{
    DeviceConfig c;
    for (int o = 0; o < OutputCount; ++o) {
        OutputSettings &out = c.Outputs[o];
        out.Name = "Area " + QByteArray::number(o + 1);
        out.MicEnables = (0b1010 >> (o % 2)) & 0xF;
        out.MicPriorities = o % 3 == 0 ? 0b0001 : 0b0110;
        out.PriorityInput = (o + 3) % 9;
        out.LineEnables = 0xFF >> (o % 5);
        out.Source = (o + 5) % 8;
        out.Level = o == 4 ? 62 : 3 * o;
        if (IsZone(o)) {
            out.PageTrigger = (o + 1) % 3;
            out.MaxLevel = o == 2 ? 62 : o;
            out.MinLevel = o == 3 ? 62 : 40 + o;
            c.Eq[o] = {o, 14 - o, (o * 5) % 15};
        }
    }
    c.Outputs[0].Stereo = false;
    c.Outputs[2].Name = "";
    c.Outputs[5].Name = "Sixteen chars 16";
    c.Groups[0] = {0b10010011, true};
    c.Groups[1] = {0, true};
    c.Groups[2] = {0xFF, false};
    for (int i = 0; i < InputCount; ++i) {
        c.Inputs[i].Name = "Feed " + QByteArray::number(i + 1);
        c.Inputs[i].Gain = 24 - 3 * i;
    }
    SystemSettings &s = c.System;
    s.MicGates = 0b1101;
    s.MicPriorityAttenuation = 46;
    s.MicPriorityHold = 11;
    s.MicPriorityRelease = 6;
    s.PagingMicOffset = 9;
    s.AccessContactsInput = false;
    s.PMPriorityAttenuation = 17;
    s.PMPriorityHold = 0;
    s.PMPriorityRelease = 10;
    s.LinePriorityHold = 7;
    s.LinePriorityRelease = 3;
    s.PowerUpMode = 1;
    s.ZoneOffset = 13;
    s.MuteContactsNO = false;
    s.EMLevel = 69;
    s.EMSource = 12;
    return c;
}

// Away from the defaults in every field Send All carries, and with the
// kinds of body that are easy to get wrong on the line: names of 16 and of
// 10 characters (pieces of 16 and a last piece of one), a Latin-1 letter,
// an empty name, None as priority input, groups with and without members.
// Fields Send All never carries (stereo of zones 3-8, the zone-only fields
// of groups) keep their defaults, as the mixer keeps its own.
inline DeviceConfig InstalledSample()
{
    DeviceConfig c;
    for (int o = 0; o < OutputCount; ++o) {
        OutputSettings &out = c.Outputs[o];
        out.MicEnables = (o * 5 + 3) & 0xF;
        out.MicPriorities = out.MicEnables & (o % 2 ? 0x9 : 0x6);
        out.PriorityInput = (o * 2) % 9;
        out.LineEnables = 0xFF ^ (1 << (o % 8));
        out.Source = 7 - o % 8;
        out.Level = o == 6 ? 62 : 10 + 2 * o;
        if (IsZone(o)) {
            out.MaxLevel = o;
            out.MinLevel = o == 1 ? 62 : 50 + o;
            out.PageTrigger = o % 3;
            c.Eq[o] = {14 - o, o * 2, (o + 4) % 15};
        }
    }
    c.Outputs[0].Name = "Caf\xe9 Terrace";
    c.Outputs[0].Stereo = false;
    c.Outputs[3].Name = "Function Room 12";
    c.Outputs[4].Name = "";
    c.Outputs[8].Name = "Ground Fl";
    c.Outputs[8].Name += 'r';
    c.Groups[0] = {0x0F, true};
    c.Groups[1] = {0, true};
    c.Groups[3] = {0xA4, false};
    for (int i = 0; i < InputCount; ++i) {
        c.Inputs[i].Name = "Source " + QByteArray::number(i + 1);
        c.Inputs[i].Gain = (i * 7) % 25;
    }
    c.Inputs[2].Name = "Background Music";
    SystemSettings &s = c.System;
    s.MicGates = 0x9;
    s.MicPriorityAttenuation = 12;
    s.MicPriorityHold = 4;
    s.MicPriorityRelease = 9;
    s.PagingMicOffset = 11;
    s.AccessContactsInput = false;
    s.PMPriorityAttenuation = 40;
    s.PMPriorityHold = 11;
    s.PMPriorityRelease = 2;
    s.LinePriorityHold = 0;
    s.LinePriorityRelease = 5;
    s.PowerUpMode = 2;
    s.ZoneOffset = 7;
    s.MuteContactsNO = false;
    s.EMLevel = 33;
    s.EMSource = 6;
    return c;
}
