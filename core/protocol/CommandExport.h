#pragma once

#include <QByteArrayList>
#include <QString>

#include "DeviceConfig.h"
#include "Result.h"

// The command text export: the framed commands of Send All, one per line,
// for installers who load a mixer from a script or keep a record of it.
namespace CommandExport {

// The framed commands Send All would put on the line, in its order. Fails,
// leaving `lines` empty, when a value has no text on the wire.
Result RecordSendAll(const DeviceConfig &config, QByteArrayList &lines);

// Writes RecordSendAll's lines to `path`, each ended by CR LF. Neither the
// line nor the log is touched. On any failure the file that was there stays
// as it was.
Result ExportCommands(const DeviceConfig &config, const QString &path);

} // namespace CommandExport
