#pragma once

#include <memory>

#include <QByteArray>
#include <QDialog>
#include <QTextCharFormat>

#include "LogLineBreaker.h"
#include "LogSink.h"

namespace Ui {
class TLogDlog;
}

class QTextEdit;

// The communication log: every command that goes on the line in black, every
// reply in green (red when it holds "!"), each framed command on a line of
// its own. It has no close button; the main window's View menu shows and
// hides it (LogWindowMenu). It receives text whether it is shown or not.
//
// Create it without a parent: a child window would be disabled with the main
// window during a transfer and could not stay behind it in normal style.
class TLogDlog : public QDialog, public LogSink
{
    Q_OBJECT

public:
    explicit TLogDlog(QWidget *parent = nullptr);
    ~TLogDlog() override;

    void SetTextColor(LogColor color) override;
    void AppendText(const QByteArray &text) override;

    QTextEdit *Edit() const;

public slots:
    // One piece of traffic as the line worker reports it.
    void LogText(LogColor color, const QByteArray &text);

    void ClearLogButtonClick();
    void CopyButtonClick();
    void CopyAllButtonClick();
    void EditSelectionChange();

    // Escape and the window manager's close must not hide the log behind the
    // View menu's back: its check marks would lie.
    void reject() override;

protected:
    // Only the user's own close is refused: the close the application sends
    // to every window when it quits goes through, or the program could never
    // end while the log shows.
    void closeEvent(QCloseEvent *event) override;

private:
    std::unique_ptr<Ui::TLogDlog> m_ui;
    QTextCharFormat m_format;
    LogLineBreaker m_lineBreaker;
};
