#pragma once

#include <array>

#include <QByteArray>

// One complete configuration of a QVR-1 mixer. Every value picked from a list
// is the zero-based index of its entry in that list (see Choices.h), never dB,
// seconds or a channel number. Bit sets: bit n stands for channel n + 1.
// Names are single-byte (Latin-1) text, as on the line and in the files.

inline constexpr int OutputCount = 12; // positions 0-7 zones 1-8, 8-11 groups 1-4
inline constexpr int ZoneCount = 8;
inline constexpr int GroupCount = 4;
inline constexpr int InputCount = 8;
inline constexpr int MicCount = 4;

inline constexpr bool IsZone(int position)
{
    return position >= 0 && position < ZoneCount;
}
inline constexpr bool IsGroup(int position)
{
    return position >= ZoneCount && position < OutputCount;
}
// The Groups entry that a group position owns.
inline constexpr int GroupOf(int position)
{
    return position - ZoneCount;
}
// Only zones 1 and 2 can be stereo; every other output is mono.
inline constexpr bool IsStereoCapable(int position)
{
    return position == 0 || position == 1;
}

// The longest output or input name the editor lets be typed, and the width
// of a name field in the configuration file.
inline constexpr int NameLength = 16;
// The characters of the mixer's installer-mode key. The key is no part of
// the configuration; the editor limits its key edits to this, and
// InstallerKey checks and sends it.
inline constexpr int InstallerKeyLength = 4;
// The index of "MUTE" in the Level and MinLevel lists. MaxLevel has no
// "MUTE": its index 62 is -62 dB.
inline constexpr int MutedLevel = 62;

struct OutputSettings
{
    bool Stereo = false;
    QByteArray Name;
    qint32 MicEnables = 0;
    qint32 MicPriorities = 0;
    qint32 PriorityInput = 0; // 0 = None, 1-8 = Line 1-8
    qint32 LineEnables = 0xFF;
    qint32 PageTrigger = 0;       // Off, Vox, Access
    qint32 Source = 0;            // input index + 1 is the input number
    qint32 Level = 61;            // 0-61 = -i dB, MutedLevel = muted
    qint32 MaxLevel = 0;          // 0-62 = -i dB
    qint32 MinLevel = MutedLevel; // as Level

    bool operator==(const OutputSettings &) const = default;
};

struct EqSettings
{
    qint32 Treble = 7; // index i = (14 - 2i) dB
    qint32 Mid = 7;
    qint32 Bass = 7;

    bool operator==(const EqSettings &) const = default;
};

struct GroupSettings
{
    qint32 Members = 0; // bit n = zone n + 1
    bool Enabled = false;

    bool operator==(const GroupSettings &) const = default;
};

struct InputSettings
{
    QByteArray Name;
    qint32 Gain = 12; // index i = (12 - i) dB

    bool operator==(const InputSettings &) const = default;
};

struct SystemSettings
{
    qint32 MicGates = 0x0F;
    qint32 MicPriorityAttenuation = 30; // -i dB
    qint32 MicPriorityHold = 2;         // i + 1 s
    qint32 MicPriorityRelease = 0;
    qint32 PagingMicOffset = 0; // TXVA offset 0-15
    bool AccessContactsInput = true;
    qint32 PMPriorityAttenuation = 3;
    qint32 PMPriorityHold = 2;
    qint32 PMPriorityRelease = 0;
    qint32 LinePriorityHold = 2;
    qint32 LinePriorityRelease = 0;
    qint32 PowerUpMode = 0; // Factory, Default, Last
    qint32 ZoneOffset = 0;  // HLX offset 8 * i
    bool MuteContactsNO = true;
    qint32 EMLevel = 0;  // -i dB
    qint32 EMSource = 0; // OFF, Input 1-8, Mic 1-4
    // The mixer's software version as last reported; not a setting: never
    // sent and not stored in the configuration file.
    QByteArray DeviceVersion;

    bool operator==(const SystemSettings &) const = default;
};

struct DeviceConfig
{
    std::array<OutputSettings, OutputCount> Outputs;
    std::array<EqSettings, ZoneCount> Eq;
    std::array<GroupSettings, GroupCount> Groups;
    std::array<InputSettings, InputCount> Inputs;
    SystemSettings System;

    DeviceConfig();

    bool operator==(const DeviceConfig &) const = default;
};

// What the editor keeps beside the configuration; never sent or stored.
struct EditorState
{
    qint32 SelectedOutput = 0;
    qint32 SelectedInput = 0;
    bool Modified = false;
};

// Puts every field of the configuration back to its default (the data half;
// the main window refreshes its pages and clears the modified mark after it).
void ResetToDefaults(DeviceConfig &config);
