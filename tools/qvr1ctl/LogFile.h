#pragma once

#include <cstdio>
#include <functional>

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

    // Opened without waiting: a FIFO that no program reads fails at once.
    Result Open(const QString &path);
    // Also writes the log to `stream` (not owned) as it grows: --verbose.
    void EchoTo(std::FILE *stream) { m_echo = stream; }
    void SetTextColor(LogColor color) override;
    void AppendText(const QByteArray &text) override;

    // Called once, with the message, when a write into the file fails;
    // nothing more is written into it after that.
    void OnFailure(std::function<void(const QString &)> failed) { m_failed = std::move(failed); }
    // The message of a write that failed; empty while every one went in.
    QString Failure() const { return m_failure; }

private:
    QString m_path;
    QFile m_file;
    qint64 m_written = 0;
    QString m_failure;
    std::function<void(const QString &)> m_failed;
    LogLineBreaker m_lineBreaker;
    std::FILE *m_echo = nullptr;
};
