/*
 * Asks for confirmation and keeps a checkbox in step with the stored settings. The box's toggled
 * signal is the one path that saves and announces a change, whether from a click or SetVerify.
 */
#include "TSendDlg.h"

#include <QLayout>
#include <QScreen>

#include "FormLook.h"
#include "SettingsStore.h"
#include "ui_TSendDlg.h"

namespace {

const QString VerifyKey = QStringLiteral("Verify");

} // namespace

TSendDlg::TSendDlg(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_ui(std::make_unique<Ui::TSendDlg>())
{
    m_ui->setupUi(this);
    setFont(FormFont());
    m_ui->Label1->setFont(DialogFont(QStringLiteral("MS Sans Serif"), 16));
    // The layout fixes the size; settle it now that the faces are set.
    layout()->activate();
    setAttribute(Qt::WA_QuitOnClose, false);

    // Set before toggled is connected, so loading the stored choice neither writes it back nor
    // emits VerifyChanged.
    m_ui->VerifyCheckBox->setChecked(SettingsStore().value(VerifyKey, false).toBool());
    connect(m_ui->VerifyCheckBox, &QCheckBox::toggled, this, [this](bool checked) {
        QSettings settings = SettingsStore();
        settings.setValue(VerifyKey, checked);
        emit VerifyChanged(checked);
    });
    connect(m_ui->OKBtn, &QPushButton::clicked, this, &TSendDlg::OKBtnClick);
    connect(m_ui->CancelBtn, &QPushButton::clicked, this, &TSendDlg::reject);
}

TSendDlg::~TSendDlg() = default;

bool TSendDlg::Verify() const
{
    return m_ui->VerifyCheckBox->isChecked();
}

void TSendDlg::SetVerify(bool verify)
{
    // Setting the state it already has toggles nothing, so nothing is saved or emitted.
    m_ui->VerifyCheckBox->setChecked(verify);
}

void TSendDlg::OKBtnClick()
{
    // accept() would end exec() with 1, which is not QMessageBox::Ok.
    done(QMessageBox::Ok);
}

void TSendDlg::reject()
{
    done(QMessageBox::Cancel);
}

void TSendDlg::showEvent(QShowEvent *event)
{
    // Shifts pos() by the distance between centres: screen at x 960, frame at 400, moves it 560
    // right.
    if (QScreen *monitor = screen())
        move(monitor->geometry().center() - frameGeometry().center() + pos());
    // Only hidden between questions: Enter must answer OK every time.
    m_ui->OKBtn->setFocus();
    QDialog::showEvent(event);
}
