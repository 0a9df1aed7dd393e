/*
 * Appends each piece of the log, once its lines are broken, to a file and to an optional echo
 * stream. Open() starts the count and the line breaker afresh. The first append that fails closes
 * the file, while the echo goes on.
 */
#include "LogFile.h"

#include "FileNode.h"

Result LogFile::Open(const QString &path)
{
    m_path = path;
    QString error;
    if (!FileNode::OpenToAppend(path, m_file, error))
        return Result::Failure(QStringLiteral("Cannot write the log %1: %2").arg(path, error));
    m_written = 0;
    m_failure.clear();
    m_lineBreaker.Reset();
    return Result::Success();
}

void LogFile::SetTextColor(LogColor)
{
    // Plain text has no colour; a reply holding "!" still shows its "!".
}

void LogFile::AppendText(const QByteArray &text)
{
    const QByteArray out = m_lineBreaker.Break(text);
    if (m_file.isOpen() && m_failure.isEmpty()) {
        QString error;
        qsizetype written = 0;
        const bool appended = FileNode::Append(m_file, out, error, &written);
        // Added before the result is checked, so the message below also counts what a failed
        // append still wrote.
        m_written += written;
        if (!appended) {
            m_failure = QStringLiteral("Cannot write the log %1 after its first %2 bytes: %3")
                            .arg(m_path)
                            .arg(m_written)
                            .arg(error);
            m_file.close();
            if (m_failed)
                m_failed(m_failure);
        }
    }
    if (m_echo) {
        std::fwrite(out.constData(), 1, size_t(out.size()), m_echo);
        std::fflush(m_echo);
    }
}
