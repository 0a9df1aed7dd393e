#pragma once

#include <QByteArray>

#include "CommandChannel.h"
#include "DeviceConfig.h"
#include "Result.h"

// The mixer's write vocabulary: every setting of an output, an input or the
// system turned into the command bodies that set it, in the order the mixer
// expects them. Each builder checks its record first and hands nothing to
// the channel when a value lies outside its list; the mode goes through to
// SendCommand unchanged, so the same bodies are sent and exported.
namespace Commands {

// The label as it goes into an ",L=" body: "<" and ">" are left out so that no
// label can end the command early or open another, and a text of exactly
// nine characters gets one trailing blank, as the mixer expects it.
QByteArray NameText(const QByteArray &name);

// The paging microphone attenuation as the system settings send it; the
// read-back of an early mixer sends it on its own as well, after
// CheckPMAttenuation() passed.
QByteArray PMAttenuationBody(const SystemSettings &system);
Result CheckPMAttenuation(const SystemSettings &system);

// Whether every value of the record that goes on the wire is an entry of
// its list (see Choices.h); the failure names the output, input or setting
// and the value. Switches and bit sets need no check: every value of theirs
// has a body.
Result CheckOutput(const DeviceConfig &config, int position);
Result CheckInput(const DeviceConfig &config, int position);
Result CheckSystem(const DeviceConfig &config);

// Zone or group at output position 0-11: 22 to 28 bodies.
Result SendOutputCommands(CommandChannel &channel, const DeviceConfig &config, int position, SendMode mode);
// Line input at position 0-7: two bodies.
Result SendInputCommands(CommandChannel &channel, const DeviceConfig &config, int position, SendMode mode);
// The device-wide settings: nineteen bodies.
Result SendSystemCommands(CommandChannel &channel, const DeviceConfig &config, SendMode mode);

} // namespace Commands
