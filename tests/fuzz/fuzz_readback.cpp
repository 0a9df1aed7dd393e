// The whole read-back against a mixer whose replies are arbitrary bytes,
// in virtual time. Whatever comes back, the read-back ends with a complete
// configuration or with the one it started from, and never crashes.
//
// Input: one control byte, then the replies, one per command, separated by
// line feeds; commands beyond the last reply get none. A reply longer than
// 64 bytes spills into the next command's read, as a late one does.
// Control byte c: the version the configuration starts with is "", "1.05"
// or "1.04" for c % 3; (c / 3) % 8, when not 0, cancels the read-back after
// that many times 31 commands.

#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QByteArrayList>

#include "Clock.h"
#include "CommandChannel.h"
#include "DeviceConfig.h"
#include "FuzzCheck.h"
#include "ReadBack.h"
#include "ScriptedPort.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t control = data[0];
    const QByteArrayList replies =
        QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1)).split('\n');

    static const QByteArray versions[] = {"", "1.05", "1.04"};
    DeviceConfig before;
    before.System.DeviceVersion = versions[control % 3];
    before.Outputs[0].Name = "Before";
    before.System.MicGates = 5;
    const int cancelAfter = (control / 3) % 8 * 31;

    VirtualClock clock;
    ScriptedPort port(clock);
    CommandChannel channel(port, clock);
    int answered = 0;
    port.Responder = [&](const QByteArray &) {
        const int n = answered++;
        if (cancelAfter > 0 && n + 1 == cancelAfter)
            channel.RequestCancel();
        return n < replies.size() ? replies.at(n) : QByteArray();
    };

    DeviceConfig target = before;
    int announced = -1;
    const ReadBack::ReadAllResult result = ReadBack::ReadAll(channel, target, [&](int total) { announced = total; });

    const qsizetype sent = port.Commands.size();
    FUZZ_CHECK(sent >= 1 && sent <= ReadBack::CurrentDeviceCommands);
    FUZZ_CHECK(channel.ReceiveBuffer().size() == sent);
    if (result.Status.Ok) {
        FUZZ_CHECK(!result.Cancelled);
        FUZZ_CHECK(sent == ReadBack::ExpectedCommandCount(target.System.DeviceVersion));
        FUZZ_CHECK(announced == sent);
    } else {
        FUZZ_CHECK(!result.Status.Message.isEmpty());
        FUZZ_CHECK(!result.Cancelled || cancelAfter > 0);
        // Nothing but a version the mixer reported may have changed.
        DeviceConfig expected = before;
        expected.System.DeviceVersion = target.System.DeviceVersion;
        FUZZ_CHECK(target == expected);
        FUZZ_CHECK(sent <= qMax(announced, 1));
    }
    FUZZ_CHECK(result.VersionWarning.isEmpty() || target.System.DeviceVersion == before.System.DeviceVersion);
    return 0;
}
