#include "LogDialog.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QColor>
#include <QGuiApplication>
#include <QLayout>
#include <QTextCursor>

#include "FormLook.h"
#include "ui_LogDialog.h"

TLogDlog::TLogDlog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
    , m_ui(std::make_unique<Ui::TLogDlog>())
{
    m_ui->setupUi(this);
    setFont(FormFont());
    m_ui->Edit->setFont(DialogFont(QStringLiteral("Courier New"), 16, QFontDatabase::FixedFont));
    // The layout fixes the size. The View menu places the log by that size
    // before showing it, so settle it now that the faces are set.
    layout()->activate();
    move(881, 212);
    // The log must never keep the program alive once the main window is gone.
    setAttribute(Qt::WA_QuitOnClose, false);

    SetTextColor(LogColor::Black);

    connect(m_ui->ClearLogButton, &QPushButton::clicked, this, &TLogDlog::ClearLogButtonClick);
    connect(m_ui->CopyButton, &QPushButton::clicked, this, &TLogDlog::CopyButtonClick);
    connect(m_ui->CopyAllButton, &QPushButton::clicked, this, &TLogDlog::CopyAllButtonClick);
    connect(m_ui->Edit, &QTextEdit::selectionChanged, this, &TLogDlog::EditSelectionChange);
}

TLogDlog::~TLogDlog() = default;

QTextEdit *TLogDlog::Edit() const
{
    return m_ui->Edit;
}

void TLogDlog::SetTextColor(LogColor color)
{
    m_format.setForeground(QColor::fromRgb(LogColorRgb(color)));
}

void TLogDlog::AppendText(const QByteArray &text)
{
    // The mixer's replies are C strings on its side: nothing after a NUL.
    const qsizetype nul = text.indexOf('\0');
    const QByteArray chars = nul < 0 ? text : text.left(nul);

    const QByteArray output = m_lineBreaker.Break(chars);

    QTextCursor cursor(m_ui->Edit->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QString::fromLatin1(output), m_format);
    m_ui->Edit->setTextCursor(cursor);
    m_ui->Edit->ensureCursorVisible();
}

void TLogDlog::LogText(LogColor color, const QByteArray &text)
{
    SetTextColor(color);
    AppendText(text);
}

void TLogDlog::ClearLogButtonClick()
{
    m_lineBreaker.Reset();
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
