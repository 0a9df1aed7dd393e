#pragma once

#include <QByteArray>
#include <QString>

class QFile;

// What a path names on disk, for the text files. Only a regular file is read,
// and only a regular file is replaced by a save: a FIFO or a character device
// (a terminal, a pipe a script reads from) is written to as it is, since
// renaming a new file over it would destroy it.
namespace FileNode {

enum class Kind
{
    NotFound, // nothing there, or the path cannot be looked at
    Regular,
    Directory,
    Fifo,
    CharacterDevice,
    BlockDevice,
    Socket,
    Other,
};

// What `path` is, a symbolic link followed to what it points to.
Kind KindOf(const QString &path);

// "a FIFO", "a character device", "a folder", ... for the messages.
QString Words(Kind kind);

// Opens `path` for reading when it is a regular file. It is looked at before
// it is opened, and opened without waiting, so that neither a FIFO without a
// writer nor a device (nor one swapped in between) can hold the caller.
// `kind` receives what the path is; on failure `error` says why when the
// path could not be looked at or opened (kind NotFound or Regular).
bool OpenForReading(const QString &path, QFile &file, Kind &kind, QString &error);

// Writes `bytes` into an existing FIFO or character device as it is: no
// truncation, no replacement, and no wait for a program to read a FIFO
// (without one it fails at once). A reader that goes away half-way fails
// the write instead of ending the program. False with the reason in `error`.
bool WriteInPlace(const QString &path, const QByteArray &bytes, QString &error);

// Opens `path` for a text that is written as it grows (a log): a regular
// file is made or emptied; a FIFO or a character device is opened as it is,
// without waiting for a program to read a FIFO (without one it fails at
// once); anything else is refused. False with the reason in `error`.
bool OpenToAppend(const QString &path, QFile &file, QString &error);

// Writes all of `bytes` into `file` as OpenToAppend opened it. False with
// the system's reason (a full disk, a file grown past its limit); a reader
// of a FIFO that goes away fails the write instead of ending the program.
// `written`, when given, receives how many of the bytes went in.
bool Append(QFile &file, const QByteArray &bytes, QString &error, qsizetype *written = nullptr);

} // namespace FileNode
