#pragma once

#include <QByteArrayList>
#include <QString>

#include "Result.h"

class QIODevice;

// Single-byte text files of lines, as the configuration file, the command
// export and the log are written.
namespace TextFile {

// The longest line a read takes, without its line end. No file of ours
// comes near it; a longer one is not a text of lines.
inline constexpr int MaxLineLength = 4096;

// Writes every line followed by CR LF. A regular file (or a new one) is
// written through QSaveFile: on any failure the file that was there stays
// whole and the result carries the system's error. A FIFO or a character
// device is written to as it is, never replaced; a folder or anything else
// is refused. A symbolic link is followed to what it points to.
Result WriteLines(const QString &path, const QByteArrayList &lines);

// Reads the first `maxLines` lines of a regular file whose lines end in
// CR LF, LF or CR alone; the rest of the file is never read. A FIFO, a
// device or a folder is refused at once, without being waited on, with a
// message that names the file and says what it is. A line longer than
// MaxLineLength is refused with its number.
Result ReadLines(const QString &path, QByteArrayList &lines, int maxLines);

// The same from a device already open for reading (the standard input):
// reads no further than the end of line `maxLines`, so a stream that goes
// on is not waited on past it. `name` names the device in the messages.
// A pipe or a terminal is to be opened QIODevice::Unbuffered: a buffered
// QFile waits until it has filled its buffer or the writer has gone.
Result ReadLines(QIODevice &device, const QString &name, QByteArrayList &lines, int maxLines);

// How many lines a regular file has, counted as ReadLines splits them, of
// any length, the whole file through without keeping it.
Result CountLines(const QString &path, qint64 &count);

// The lines of `bytes`, split at CR LF, LF or CR alone; a last line without an
// ending counts as well.
QByteArrayList SplitLines(const QByteArray &bytes);

} // namespace TextFile
