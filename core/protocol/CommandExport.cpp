#include "CommandExport.h"

#include "Clock.h"
#include "CommandChannel.h"
#include "SilentPort.h"
#include "TextFile.h"
#include "Transfers.h"

namespace CommandExport {

Result RecordSendAll(const DeviceConfig &config, QByteArrayList &lines)
{
    lines.clear();
    // A channel of its own: recording never touches its port, and the
    // program's log and receive buffer stay out of it.
    VirtualClock clock;
    SilentPort port(clock);
    CommandChannel channel(port, clock);
    if (Result recorded = Transfers::SendAll(channel, config, ModeRecord); !recorded)
        return recorded;
    lines = channel.RecordedCommands();
    return Result::Success();
}

Result ExportCommands(const DeviceConfig &config, const QString &path)
{
    QByteArrayList lines;
    if (Result recorded = RecordSendAll(config, lines); !recorded)
        return recorded;
    return TextFile::WriteLines(path, lines);
}

} // namespace CommandExport
