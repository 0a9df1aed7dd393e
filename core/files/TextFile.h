#pragma once

#include <QByteArrayList>
#include <QString>

#include "Result.h"

// Single-byte text files of lines, as the configuration file, the command
// export and the log are written.
namespace TextFile {

// Writes every line followed by CR LF. A regular file (or a new one) is
// written through QSaveFile: on any failure the file that was there stays
// whole and the result carries the system's error. A FIFO or a character
// device is written to as it is, never replaced; a folder or anything else
// is refused. A symbolic link is followed to what it points to.
Result WriteLines(const QString &path, const QByteArrayList &lines);

// Reads the lines of a file whose lines end in CR LF, LF or CR alone.
Result ReadLines(const QString &path, QByteArrayList &lines);

// The lines of `bytes`, split at CR LF, LF or CR alone; a last line without an
// ending counts as well.
QByteArrayList SplitLines(const QByteArray &bytes);

} // namespace TextFile
