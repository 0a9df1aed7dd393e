/*
 * Shows a summary and a list of differences, and ends with a Choice as the dialog's result.
 * SetComparison fills the widgets and decides which buttons show; the accessors read the texts
 * back from those widgets, so no second copy is kept.
 */
#include "TCompareDlg.h"

#include <QListWidget>
#include <QPushButton>

#include "FormLook.h"
#include "ui_TCompareDlg.h"

TCompareDlg::TCompareDlg(QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::TCompareDlg>())
{
    m_ui->setupUi(this);
    setFont(FormFont());
    setAttribute(Qt::WA_QuitOnClose, false);
    connect(m_ui->TakeMixerValuesButton, &QPushButton::clicked, this, [this] { done(TakeMixerValues); });
    connect(m_ui->SendPageValuesButton, &QPushButton::clicked, this, [this] { done(SendPageValues); });
    connect(m_ui->CloseButton, &QPushButton::clicked, this, &TCompareDlg::reject);
}

TCompareDlg::~TCompareDlg() = default;

void TCompareDlg::SetComparison(const QString &summary, const QStringList &differences)
{
    m_ui->SummaryLabel->setText(summary);
    m_ui->DifferencesList->clear();
    m_ui->DifferencesList->addItems(differences);
    const bool differ = !differences.isEmpty();
    m_ui->DifferencesList->setVisible(differ);
    m_ui->TakeMixerValuesButton->setVisible(differ && m_mixerWays);
    m_ui->SendPageValuesButton->setVisible(differ && m_mixerWays);
    // Fits the box to what is now visible, since the list and two buttons may just have appeared
    // or gone.
    adjustSize();
}

void TCompareDlg::SetMixerWays(bool offered)
{
    // Only stored here: the buttons change at the next SetComparison, so call this first.
    m_mixerWays = offered;
}

QString TCompareDlg::Summary() const
{
    return m_ui->SummaryLabel->text();
}

QStringList TCompareDlg::Differences() const
{
    QStringList lines;
    for (int n = 0; n < m_ui->DifferencesList->count(); ++n)
        lines << m_ui->DifferencesList->item(n)->text();
    return lines;
}

void TCompareDlg::reject()
{
    // Close is 0, the same value as QDialog::Rejected; TakeMixerValues equals QDialog::Accepted,
    // so compare results with Choice.
    done(Close);
}
