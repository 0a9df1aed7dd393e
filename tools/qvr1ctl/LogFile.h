#pragma once

#include <cstdio>

#include <QFile>
#include <QString>

#include "LogLineBreaker.h"
#include "LogSink.h"
#include "Result.h"

// The communication log as a plain text file: commands and replies in the
// order they passed on the line, with the log window's line break after
// every "/>", so the file reads like the window's "Copy All". Written as it
// grows, so an interrupted run leaves what happened so far. With no file
// opened it can still echo to a stream.
class LogFile final : public LogSink
{
public:
    LogFile() = default;

    Result Open(const QString &path);
    // Also writes the log to `stream` (not owned) as it grows: --verbose.
    void EchoTo(std::FILE *stream) { m_echo = stream; }
    void SetTextColor(LogColor color) override;
    void AppendText(const QByteArray &text) override;

private:
    QFile m_file;
    LogLineBreaker m_lineBreaker;
    std::FILE *m_echo = nullptr;
};
