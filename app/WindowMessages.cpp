#include "WindowMessages.h"

#include <utility>

#include <QMessageBox>
#include <QWidget>

WindowMessages::WindowMessages(QWidget *window)
    : QObject(window)
    , m_window(window)
{
}

void WindowMessages::ShowError(const QString &message)
{
    QMessageBox::critical(m_window, QStringLiteral("Error"), WithLineWords(message));
}

void WindowMessages::ShowErrorLater(const QString &message)
{
    auto *box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Error"), WithLineWords(message), QMessageBox::Ok,
                                m_window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    // The main window is disabled while the transfer runs; its message
    // must still take its OK.
    box->setEnabled(true);
    box->show();
    m_errorLater = box;
}

void WindowMessages::AfterErrorLater(std::function<void()> next)
{
    if (!m_errorLater || !m_errorLater->isVisible()) {
        next();
        return;
    }
    // Queued: the next message must not open from inside the closing one;
    // it still ends with the words of the line it was about.
    connect(
        m_errorLater, &QDialog::finished, this,
        [this, words = m_lineWords, next = std::move(next)] {
            const QString before = std::exchange(m_lineWords, words);
            next();
            m_lineWords = before;
        },
        static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
}

QString WindowMessages::WithLineWords(const QString &message) const
{
    if (m_lineWords.isEmpty() || message.contains(m_lineWords))
        return message;
    return message + QLatin1Char('\n') + m_lineWords;
}

bool WindowMessages::Ask(const QString &question, bool withCancel)
{
    const QMessageBox::StandardButtons buttons =
        withCancel ? QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel : QMessageBox::Yes | QMessageBox::No;
    return QMessageBox::question(m_window, QStringLiteral("Confirm"), question, buttons, QMessageBox::Yes)
           == QMessageBox::Yes;
}
