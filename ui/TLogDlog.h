#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QByteArrayList>
#include <QDialog>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QString>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTime>
#include <QTimer>

#include "LogLineBreaker.h"
#include "LogSink.h"
#include "Result.h"

namespace Ui {
class TLogDlog;
}

class QLineEdit;

// What a saved log says above the traffic: the line it was taken on, as the
// main window knows it.
struct LogHeader
{
    QString Port;         // "COM1"; empty with no port chosen
    QString Device;       // what the port stands for; may be empty
    QString MixerVersion; // as the mixer on that port reported it; empty when not known
};

// The communication log: every command that goes on the line in black, every
// reply in green (red when it holds "!"), each framed command on a line of
// its own. It has no close button; the main window's View menu shows and
// hides it (LogWindowMenu). It receives text whether it is shown or not.
//
// Beside Clear and the two copies: "Times" puts the time each line came in
// before it (ticked or not, for the whole log), Save Log... writes the text to a file, and Ctrl+F opens a
// find field. The log stays cheap over a long day: text goes in at the end
// only, and past MaxLines the oldest lines go, a thousand at a time, which
// its top line then says.
//
// Create it without a parent: a child window would be disabled with the main
// window during a transfer and could not stay behind it in normal style.
class TLogDlog : public QDialog, public LogSink
{
    Q_OBJECT

public:
    static constexpr int MaxLines = 100000;
    // While traffic pours in, the shown log is painted at most this often;
    // a lone line shows at once.
    static constexpr int PaintIntervalMs = 1000;
    // How Save Log writes its lines (the program's atomic text file save).
    using LogWriter = std::function<Result(const QString &path, const QByteArrayList &lines)>;

    explicit TLogDlog(QWidget *parent = nullptr);
    ~TLogDlog() override;

    void SetTextColor(LogColor color) override;
    void AppendText(const QByteArray &text) override;

    QPlainTextEdit *Edit() const;
    QLineEdit *FindEdit() const { return m_find; }
    // The console line under the log (Ctrl+K, or the log's context menu):
    // Enter hands what was typed to ConsoleCommandEntered.
    QLineEdit *ConsoleEdit() const { return m_console; }
    // The console takes input only while a command can go; otherwise it
    // says why in its empty field and its tooltip.
    void SetConsoleAvailable(bool available, const QString &why = QString());
    // What the console's sender made of the line: refused with a message,
    // or gone, which empties the line for the next command.
    void ShowConsoleError(const QString &message);
    void ClearConsole();
    // Save Log... stays disabled until it has a way to write.
    void SetLogWriter(LogWriter writer);
    // The text of the log, line by line, as Save Log writes it after the
    // header.
    QByteArrayList Lines() const;
    // Where Save Log learns the port and the mixer for its header.
    void SetHeaderSource(std::function<LogHeader()> source);
    // Where Save Log starts: the folder of the open file; the dialog's own
    // choice while it gives none.
    void SetFolderSource(std::function<QString()> source) { m_folder = std::move(source); }
    // The lines Save Log writes first, for a save at `when`: the date and
    // time, the program and its version, the port and the mixer's version,
    // then an empty line.
    QByteArrayList HeaderLines(const QDateTime &when) const;

public slots:
    // One piece of traffic as the line worker reports it; `at` is the time a
    // command went out or a reply came in (now, when not valid). Each line
    // keeps the time its first character came in, shown before it while
    // "Times" is checked.
    void LogText(LogColor color, const QByteArray &text, const QTime &at = QTime());

    void ClearLogButtonClick();
    void CopyButtonClick();
    void CopyAllButtonClick();
    void EditSelectionChange();
    void SaveLogButtonClick();
    void TimesCheckBoxClick(bool checked);
    // Ctrl+F: the find field, over the top of the log.
    void ShowFind();
    // Ctrl+K: the console line, below the log; Escape there hides it.
    void ShowConsole();
    // Enter in the find field: selects the next match after the insertion
    // point, going round to the top after the last. False when there is none.
    bool FindNext();

    // Escape and the window manager's close must not hide the log behind the
    // View menu's back: its check marks would lie.
    void reject() override;

signals:
    // Enter in the console line, with what it holds.
    void ConsoleCommandEntered(const QString &typed);

protected:
    // Only the user's own close is refused: the close the application sends
    // to every window when it quits goes through, or the program could never
    // end while the log shows.
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool TimesShown() const;
    void Insert(const QByteArray &text, const QTime &at);
    // Gives the lines from `firstBlock` on that have no time yet `msOfDay`.
    void StampLines(int firstBlock, int msOfDay);
    void ShowTimes(bool show);
    static QString TimeStamp(int msOfDay);
    void PaintSoon();
    void PaintNow();
    void HoldPainting(bool hold);
    // Past MaxLines the oldest lines go; the number of lines gone.
    int DropOldest();
    bool AskOverwrite(const QString &path);
    void ShowError(const QString &message);
    void ShowContextMenu(const QPoint &at);

    std::unique_ptr<Ui::TLogDlog> m_ui;
    QTextCharFormat m_format;
    LogLineBreaker m_lineBreaker;
    QLineEdit *m_find = nullptr;
    QLineEdit *m_console = nullptr;
    LogWriter m_writer;
    std::function<LogHeader()> m_header;
    std::function<QString()> m_folder;
    // The top line says that older lines were dropped.
    bool m_dropped = false;
    // The view stays at the end as lines come in.
    bool m_following = true;
    // The cursor is brought into view when the held paint is made.
    bool m_showCursorOnPaint = false;
    QElapsedTimer m_sincePaint;
    QTimer m_paint;
    // While a paint is held: the cursor whose edit block keeps the new lines
    // from being laid out (HoldPainting).
    std::optional<QTextCursor> m_heldEdits;
};
