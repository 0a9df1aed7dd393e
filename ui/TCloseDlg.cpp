#include "TCloseDlg.h"

#include <QLayout>
#include <QScreen>

#include "FormLook.h"
#include "ui_TCloseDlg.h"

TCloseDlg::TCloseDlg(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_ui(std::make_unique<Ui::TCloseDlg>())
{
    m_ui->setupUi(this);
    setFont(FormFont());
    m_ui->SaveLabel->setFont(DialogFont(QStringLiteral("MS Sans Serif"), 16));
    // The layout fixes the size; settle it now that the faces are set.
    layout()->activate();
    setAttribute(Qt::WA_QuitOnClose, false);

    connect(m_ui->YESBtn, &QPushButton::clicked, this, [this] { done(QMessageBox::Yes); });
    connect(m_ui->NOButton, &QPushButton::clicked, this, [this] { done(QMessageBox::No); });
    connect(m_ui->CancelBtn, &QPushButton::clicked, this, &TCloseDlg::reject);
}

TCloseDlg::~TCloseDlg() = default;

void TCloseDlg::reject()
{
    done(QMessageBox::Cancel);
}

void TCloseDlg::showEvent(QShowEvent *event)
{
    if (QScreen *monitor = screen())
        move(monitor->geometry().center() - frameGeometry().center() + pos());
    // The box is only hidden between questions; Enter must mean "YES" again,
    // not whatever button the focus was left on last time.
    m_ui->YESBtn->setFocus();
    QDialog::showEvent(event);
}
