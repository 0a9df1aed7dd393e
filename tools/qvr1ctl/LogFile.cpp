#include "LogFile.h"

Result LogFile::Open(const QString &path)
{
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        return Result::Failure(QStringLiteral("Cannot write the log %1: %2").arg(path, m_file.errorString()));
    }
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
    if (m_file.isOpen())
        m_file.write(out);
    if (m_echo) {
        std::fwrite(out.constData(), 1, size_t(out.size()), m_echo);
        std::fflush(m_echo);
    }
}
