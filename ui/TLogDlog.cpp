#include "TLogDlog.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QColor>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPalette>
#include <QScrollBar>
#include <QSettings>
#include <QShortcut>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "FormLook.h"
#include "QvrVersion.h"
#include "SettingsStore.h"
#include "WindowTexts.h"
#include "ui_TLogDlog.h"

namespace {

// Black, green and red read on a light ground only: the log keeps one of
// its own whatever the desktop's colours are.
void KeepLightGround(QWidget &edit)
{
    QPalette light = edit.palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        light.setColor(group, QPalette::Base, Qt::white);
        light.setColor(group, QPalette::Text, Qt::black);
    }
    if (light != edit.palette())
        edit.setPalette(light);
}

const QString TimesKey = QStringLiteral("LogTimes");

// Lines go a thousand at a time: dropping the top line for every line that
// comes in would cost each of them a second change to the document.
constexpr int DropBatch = 1000;

QString DroppedNote()
{
    return QStringLiteral("Older lines were dropped: the log keeps no more than the last %1 lines.")
        .arg(TLogDlog::MaxLines);
}

} // namespace

TLogDlog::TLogDlog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
    , m_ui(std::make_unique<Ui::TLogDlog>())
{
    m_ui->setupUi(this);
    setFont(FormFont());
    m_ui->Edit->setFont(DialogFont(QStringLiteral("Courier New"), 16, QFontDatabase::FixedFont));
    // The log is not a document to undo in: a stack of every append would
    // grow all day.
    m_ui->Edit->document()->setUndoRedoEnabled(false);
    // The layout fixes the size. The View menu places the log by that size
    // before showing it, so settle it now that the faces are set.
    layout()->activate();
    move(881, 212);
    // The log must never keep the program alive once the main window is gone.
    setAttribute(Qt::WA_QuitOnClose, false);

    m_paint.setSingleShot(true);
    connect(&m_paint, &QTimer::timeout, this, &TLogDlog::PaintNow);

    KeepLightGround(*m_ui->Edit);
    // A style sheet put on or taken off gives the log the desktop's colours.
    m_ui->Edit->installEventFilter(this);
    for (QObject *part :
         {static_cast<QObject *>(m_ui->Edit->viewport()), static_cast<QObject *>(m_ui->Edit->verticalScrollBar()),
          static_cast<QObject *>(m_ui->Edit->horizontalScrollBar())})
        part->installEventFilter(this);
    SetTextColor(LogColor::Black);
    m_ui->TimesCheckBox->setChecked(SettingsStore().value(TimesKey, false).toBool());
    m_ui->SaveLogButton->setEnabled(false);

    m_find = new QLineEdit(this);
    m_find->setObjectName(QStringLiteral("FindEdit"));
    m_find->setPlaceholderText(QStringLiteral("Find"));
    m_find->setToolTip(QStringLiteral("Enter finds the next match; Escape closes"));
    m_find->setClearButtonEnabled(true);
    m_find->hide();
    m_find->installEventFilter(this);
    auto *findKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    connect(findKey, &QShortcut::activated, this, &TLogDlog::ShowFind);
    connect(m_find, &QLineEdit::returnPressed, this, &TLogDlog::FindNext);
    connect(m_find, &QLineEdit::textEdited, this, [this] { m_find->setStyleSheet(QString()); });

    m_console = new QLineEdit(this);
    m_console->setObjectName(QStringLiteral("ConsoleEdit"));
    // What is typed is judged by the sender; this only bounds a paste.
    m_console->setMaxLength(256);
    m_console->hide();
    m_console->installEventFilter(this);
    static_cast<QBoxLayout *>(layout())->insertWidget(1, m_console);
    SetConsoleAvailable(false, QStringLiteral("No port is open: pick one in the Port menu."));
    auto *consoleKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_K), this);
    connect(consoleKey, &QShortcut::activated, this, &TLogDlog::ShowConsole);
    connect(m_console, &QLineEdit::returnPressed, this, [this] { emit ConsoleCommandEntered(m_console->text()); });
    m_ui->Edit->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_ui->Edit, &QWidget::customContextMenuRequested, this, &TLogDlog::ShowContextMenu);

    connect(m_ui->ClearLogButton, &QPushButton::clicked, this, &TLogDlog::ClearLogButtonClick);
    connect(m_ui->CopyButton, &QPushButton::clicked, this, &TLogDlog::CopyButtonClick);
    connect(m_ui->CopyAllButton, &QPushButton::clicked, this, &TLogDlog::CopyAllButtonClick);
    connect(m_ui->SaveLogButton, &QPushButton::clicked, this, &TLogDlog::SaveLogButtonClick);
    connect(m_ui->TimesCheckBox, &QCheckBox::toggled, this, &TLogDlog::TimesCheckBoxClick);
    connect(m_ui->Edit, &QPlainTextEdit::selectionChanged, this, &TLogDlog::EditSelectionChange);
}

TLogDlog::~TLogDlog()
{
    // Closes the edit block of a held paint, so the document is left whole.
    m_paint.stop();
    if (m_heldEdits.has_value())
        m_heldEdits->endEditBlock();
}

QPlainTextEdit *TLogDlog::Edit() const
{
    return m_ui->Edit;
}

void TLogDlog::SetLogWriter(LogWriter writer)
{
    m_writer = std::move(writer);
    m_ui->SaveLogButton->setEnabled(bool(m_writer));
}

void TLogDlog::SetTextColor(LogColor color)
{
    m_format.setForeground(QColor::fromRgb(LogColorRgb(color)));
}

void TLogDlog::AppendText(const QByteArray &text)
{
    Insert(text, QTime::currentTime());
}

void TLogDlog::LogText(LogColor color, const QByteArray &text, const QTime &at)
{
    SetTextColor(color);
    Insert(text, at.isValid() ? at : QTime::currentTime());
}

bool TLogDlog::TimesShown() const
{
    return m_ui->TimesCheckBox->isChecked();
}

// Each line keeps, as its block's state, the time of day its first character
// came in (milliseconds since midnight; -1 for a line that has none yet, the
// note on dropped lines and what the user types). Times shows it as text at
// the start of the line, so copying, finding and saving see what the log
// shows, and the lines are never laid out again for it but when Times is
// switched.
void TLogDlog::Insert(const QByteArray &text, const QTime &at)
{
    // The mixer's replies are C strings on its side: nothing after a NUL.
    const qsizetype nul = text.indexOf('\0');
    const QByteArray chars = nul < 0 ? text : text.left(nul);
    const QString broken = QString::fromLatin1(m_lineBreaker.Break(chars));
    QTextDocument *document = m_ui->Edit->document();
    const QTextBlock last = document->lastBlock();
    const int firstBlock = last.blockNumber();
    const bool lineBegins = last.length() == 1 && last.userState() < 0;
    QString output;
    if (TimesShown()) {
        const QString stamp = TimeStamp(at.msecsSinceStartOfDay());
        output.reserve(broken.size() + stamp.size());
        const QStringList lines = broken.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (!lines.at(i).isEmpty() && (i > 0 || lineBegins))
                output += stamp;
            output += lines.at(i);
            if (i + 1 < lines.size())
                output += QLatin1Char('\n');
        }
    } else {
        output = broken;
    }
    QPlainTextEdit *edit = m_ui->Edit;
    QScrollBar *down = edit->verticalScrollBar();
    QScrollBar *across = edit->horizontalScrollBar();
    // At the end the log follows the traffic; whoever has scrolled back to
    // read keeps the place. Hidden, it goes on as it was.
    const bool shown = isVisible();
    if (shown)
        m_following = down->value() == down->maximum();
    const int downAt = down->value();
    const int acrossAt = across->value();

    PaintSoon();
    // Only at the end: the lines above are never laid out again.
    QTextCursor cursor(edit->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(output, m_format);
    StampLines(firstBlock, at.msecsSinceStartOfDay());
    const int dropped = DropOldest();
    // The insertion point goes to the end, nothing selected; one that was
    // at the end already has moved along with the text.
    const QTextCursor insertionPoint = edit->textCursor();
    if (insertionPoint.hasSelection() || insertionPoint.position() != cursor.position())
        edit->setTextCursor(cursor);
    if (!m_following) {
        down->setValue(downAt - dropped);
        across->setValue(acrossAt);
    } else if (shown) {
        // While painting waits (PaintSoon) the view does not scroll to the
        // cursor by itself: the bar is put at the end as well.
        down->setValue(down->maximum());
        // Bringing the cursor into view lays the view out again; while
        // painting waits, once when it paints is enough.
        if (m_paint.isActive())
            m_showCursorOnPaint = true;
        else
            edit->ensureCursorVisible();
    }
}

void TLogDlog::StampLines(int firstBlock, int msOfDay)
{
    QTextBlock block = m_ui->Edit->document()->findBlockByNumber(firstBlock);
    if (block.isValid() && block.userState() < 0 && block.length() > 1)
        block.setUserState(msOfDay);
    // A line split off inherits nothing: an empty last line waits for the
    // time of its first character.
    for (block = block.next(); block.isValid(); block = block.next())
        block.setUserState(block.length() > 1 ? msOfDay : -1);
}

QString TLogDlog::TimeStamp(int msOfDay)
{
    return QTime::fromMSecsSinceStartOfDay(msOfDay).toString(QStringLiteral("hh:mm:ss.zzz "));
}

// Puts the times before every line that has one, or takes them away. Each
// stamp takes the colour of its line.
void TLogDlog::ShowTimes(bool show)
{
    QPlainTextEdit *edit = m_ui->Edit;
    QScrollBar *down = edit->verticalScrollBar();
    const bool atEnd = down->value() == down->maximum();
    QTextCursor cursor(edit->document());
    cursor.beginEditBlock();
    for (QTextBlock block = edit->document()->begin(); block.isValid(); block = block.next()) {
        if (block.userState() < 0)
            continue;
        const QString stamp = TimeStamp(block.userState());
        cursor.setPosition(block.position());
        if (show) {
            cursor.insertText(stamp);
        } else if (block.text().startsWith(stamp)) {
            cursor.setPosition(block.position() + int(stamp.size()), QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        }
    }
    cursor.endEditBlock();
    if (atEnd)
        down->setValue(down->maximum());
}

void TLogDlog::hideEvent(QHideEvent *event)
{
    PaintNow();
    QDialog::hideEvent(event);
}

void TLogDlog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_following)
        m_ui->Edit->ensureCursorVisible();
}

// Every line that comes in would lay the box out again, move its scroll
// bars and repaint them and the text, which costs far more than taking the
// line in. While lines keep coming they are painted together, once a second;
// a line after a quiet spell shows at once. On a real display a paint of the
// box costs a few milliseconds, and during a Send All, twice a second was a
// third of what the whole window spent.
void TLogDlog::PaintSoon()
{
    if (!isVisible() || m_paint.isActive())
        return;
    if (!m_sincePaint.isValid() || m_sincePaint.elapsed() >= PaintIntervalMs) {
        m_sincePaint.start();
        return;
    }
    HoldPainting(true);
    m_paint.start(int(PaintIntervalMs - m_sincePaint.elapsed()));
}

void TLogDlog::PaintNow()
{
    if (!m_paint.isActive() && !m_heldEdits.has_value())
        return;
    m_paint.stop();
    m_sincePaint.start();
    HoldPainting(false);
    QScrollBar *down = m_ui->Edit->verticalScrollBar();
    if (m_following)
        down->setValue(down->maximum());
    if (m_showCursorOnPaint && m_following)
        m_ui->Edit->ensureCursorVisible();
    m_showCursorOnPaint = false;
}

// The lines go into the document as they come, so whatever reads the log
// (Save Log, Copy All, Find, Lines) has every one of them at once; what is
// held is the rest. An edit block open on the document keeps the box from
// laying out the new lines, and so its scroll bars from moving, its frame
// and the dialog behind it from being filled again, until the block closes;
// the text area alone is kept from painting, since it scrolls at every
// paint. A bar whose range and place did not change, such as the one across
// mostly, is then not painted at all.
void TLogDlog::HoldPainting(bool hold)
{
    QPlainTextEdit *edit = m_ui->Edit;
    if (hold && !m_heldEdits.has_value()) {
        m_heldEdits.emplace(edit->document());
        m_heldEdits->beginEditBlock();
        edit->viewport()->setUpdatesEnabled(false);
    } else if (!hold && m_heldEdits.has_value()) {
        m_heldEdits->endEditBlock();
        m_heldEdits.reset();
        edit->viewport()->setUpdatesEnabled(true);
    }
}

int TLogDlog::DropOldest()
{
    QTextDocument *document = m_ui->Edit->document();
    const int over = document->blockCount() - (m_dropped ? 1 : 0) - MaxLines;
    if (over <= 0)
        return 0;
    // The lines above the view go while the box has the whole document laid
    // out, so that a view scrolled back keeps its place.
    PaintNow();
    const int excess = over + DropBatch - 1;
    QTextCursor cursor(document);
    if (m_dropped) {
        cursor.movePosition(QTextCursor::NextBlock);
    } else {
        QTextCharFormat note;
        note.setForeground(QColor::fromRgb(0x808080));
        cursor.insertText(DroppedNote() + QLatin1Char('\n'), note);
        document->firstBlock().setUserState(-1);
        m_dropped = true;
    }
    cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, excess);
    cursor.removeSelectedText();
    return excess;
}

void TLogDlog::ClearLogButtonClick()
{
    PaintNow();
    m_lineBreaker.Reset();
    m_dropped = false;
    m_following = true;
    m_ui->Edit->clear();
}

void TLogDlog::CopyButtonClick()
{
    m_ui->Edit->copy();
}

void TLogDlog::CopyAllButtonClick()
{
    QGuiApplication::clipboard()->setText(m_ui->Edit->toPlainText());
}

void TLogDlog::EditSelectionChange()
{
    m_ui->CopyButton->setEnabled(m_ui->Edit->textCursor().hasSelection());
}

void TLogDlog::TimesCheckBoxClick(bool checked)
{
    PaintNow();
    ShowTimes(checked);
    QSettings settings = SettingsStore();
    settings.setValue(TimesKey, checked);
    settings.sync();
}

QByteArrayList TLogDlog::Lines() const
{
    QByteArrayList lines;
    const QTextDocument *document = m_ui->Edit->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        lines << block.text().toLatin1();
    // The empty line after the last line break is no line of the log.
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

void TLogDlog::SetHeaderSource(std::function<LogHeader()> source)
{
    m_header = std::move(source);
}

QByteArrayList TLogDlog::HeaderLines(const QDateTime &when) const
{
    const LogHeader header = m_header ? m_header() : LogHeader();
    QString port = header.Port.isEmpty() ? QStringLiteral("none") : header.Port;
    if (!header.Device.isEmpty() && header.Device != header.Port)
        port += QStringLiteral(" (%1)").arg(header.Device);
    const QString version = header.MixerVersion.isEmpty() ? QStringLiteral("not known") : header.MixerVersion;
    QByteArrayList lines;
    for (const QString &line :
         {QStringLiteral("QVR-1 communication log"),
          QStringLiteral("Saved: %1").arg(when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))),
          QStringLiteral("Program: qvr1config %1").arg(QStringLiteral(QVR1_VERSION)),
          QStringLiteral("Port: %1").arg(port), QStringLiteral("QVR-1 version: %1").arg(version), QString()})
        lines << line.toLatin1();
    return lines;
}

void TLogDlog::SaveLogButtonClick()
{
    if (!m_writer)
        return;
    // The program's own dialog, as for its other files; it blocks only the
    // log, so a transfer under way can still be cancelled.
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("SaveLogDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("Text File (*.txt)"));
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    if (const QString folder = m_folder ? m_folder() : QString(); !folder.isEmpty())
        dialog.setDirectory(folder);
    dialog.selectFile(
        QStringLiteral("qvr1-log-%1.txt").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmm"))));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    if (QFileInfo::exists(path) && !AskOverwrite(path))
        return;
    // The installer key reaches the log already masked.
    if (const Result saved = m_writer(path, HeaderLines(QDateTime::currentDateTime()) + Lines()); !saved.Ok)
        ShowError(saved.Message);
}

bool TLogDlog::AskOverwrite(const QString &path)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), WindowTexts::OverwriteQuestion(path),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    box.setDefaultButton(QMessageBox::Yes);
    box.setWindowModality(Qt::WindowModal);
    return box.exec() == QMessageBox::Yes;
}

void TLogDlog::ShowError(const QString &message)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), message, QMessageBox::Ok, this);
    box.setWindowModality(Qt::WindowModal);
    box.exec();
}

void TLogDlog::ShowFind()
{
    const QRect edit = m_ui->Edit->geometry();
    const int scrollBar = m_ui->Edit->verticalScrollBar()->sizeHint().width();
    const int width = qMin(m_find->sizeHint().width() * 3 / 2, edit.width() / 2);
    m_find->setGeometry(edit.right() - scrollBar - width - 4, edit.top() + 4, width, m_find->sizeHint().height());
    m_find->show();
    m_find->raise();
    m_find->setFocus(Qt::ShortcutFocusReason);
    m_find->selectAll();
}

bool TLogDlog::FindNext()
{
    const QString wanted = m_find->text();
    if (wanted.isEmpty())
        return false;
    // The match is brought into view, which needs the lines laid out.
    PaintNow();
    QPlainTextEdit *edit = m_ui->Edit;
    bool found = edit->find(wanted);
    if (!found) {
        const QTextCursor kept = edit->textCursor();
        edit->setTextCursor(QTextCursor(edit->document()));
        found = edit->find(wanted);
        if (!found)
            edit->setTextCursor(kept);
    }
    m_find->setStyleSheet(found ? QString() : QStringLiteral("QLineEdit { color: red; }"));
    return found;
}

void TLogDlog::ShowContextMenu(const QPoint &at)
{
    std::unique_ptr<QMenu> menu(m_ui->Edit->createStandardContextMenu());
    menu->addSeparator();
    QAction *console = menu->addAction(QStringLiteral("Send a Command..."), this, &TLogDlog::ShowConsole);
    console->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    menu->exec(m_ui->Edit->viewport()->mapToGlobal(at));
}

void TLogDlog::ShowConsole()
{
    m_console->show();
    m_console->setFocus(Qt::ShortcutFocusReason);
    m_console->selectAll();
}

void TLogDlog::SetConsoleAvailable(bool available, const QString &why)
{
    m_console->setEnabled(available);
    const QString hint = available ? QStringLiteral("A command body such as SY,VQ; Enter sends it") : why;
    m_console->setPlaceholderText(hint);
    m_console->setToolTip(hint);
}

void TLogDlog::ShowConsoleError(const QString &message)
{
    ShowError(message);
}

void TLogDlog::ClearConsole()
{
    m_console->clear();
}

bool TLogDlog::eventFilter(QObject *watched, QEvent *event)
{
    // The box catches up with the traffic the moment the user reaches for it.
    if (m_heldEdits.has_value() && watched != m_find && watched != m_console) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::FocusIn:
        case QEvent::Resize:
            PaintNow();
            break;
        default:
            break;
        }
    }
    if (watched == m_ui->Edit && event->type() == QEvent::StyleChange)
        KeepLightGround(*m_ui->Edit);
    if (watched == m_console && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        m_console->hide();
        m_ui->Edit->setFocus();
        return true;
    }
    if (watched == m_find && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        m_find->hide();
        m_ui->Edit->setFocus();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TLogDlog::reject()
{
}

void TLogDlog::closeEvent(QCloseEvent *event)
{
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    hide();
    event->accept();
}
