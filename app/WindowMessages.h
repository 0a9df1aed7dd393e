#pragma once

#include <functional>

#include <QObject>
#include <QPointer>
#include <QString>

class QMessageBox;
class QWidget;

// The window's own boxes: errors, the ones that do not wait for their
// answer while a transfer carries on, and yes/no questions.
class WindowMessages final : public QObject
{
    Q_OBJECT

public:
    explicit WindowMessages(QWidget *window);

    void ShowError(const QString &message);
    // An error box that does not wait for its answer, for what goes wrong
    // while a transfer carries on.
    void ShowErrorLater(const QString &message);
    // Runs `next` once the box of ShowErrorLater is answered (at once when
    // none shows), so that messages come in the order things happened.
    void AfterErrorLater(std::function<void()> next);
    bool Ask(const QString &question, bool withCancel = false);
    // Words from the line that every error shown from now on ends with, on
    // a line of their own (a device server's reason for closing it), until
    // they are set empty again.
    void SetLineWords(const QString &words) { m_lineWords = words; }

private:
    QString WithLineWords(const QString &message) const;

    QWidget *m_window;
    QPointer<QMessageBox> m_errorLater;
    QString m_lineWords;
};
