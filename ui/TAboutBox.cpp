/*
 * Builds a fixed-size box once and refreshes what may vary each time it is shown: the version, the
 * icon, the position and the focus.
 */
#include "TAboutBox.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QStringList>
#include <QStyle>

#include "FormLook.h"
#include "ui_TAboutBox.h"

namespace {

// One paragraph each; the blanks at the ends belong to the text.
const QStringList CommentLines = {
    QStringLiteral("This software works best with QVR-1 software "),   QStringLiteral("V1.05 and above."),
    QStringLiteral("If your QVR-1 has a lower version you should "),   QStringLiteral("upgrade it. "),
    QStringLiteral("Before upgrading use this tool to back up the "),  QStringLiteral("existing settings on the QVR-1"),
    QStringLiteral("This tool cannot read labels from a QVR-1 with "), QStringLiteral("software V1.04 or lower."),
};

} // namespace

TAboutBox::TAboutBox(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_ui(std::make_unique<Ui::TAboutBox>())
{
    m_ui->setupUi(this);
    // Set before the layout is activated, because the size the layout settles on depends on the
    // font.
    setFont(FormFont());
    // The layout fixes the size; settle it now that the faces are set.
    layout()->activate();
    // Without this, closing the box while no other window is visible could end the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    m_ui->CommentRichEdit->setPlainText(CommentLines.join(QLatin1Char('\n')));

    connect(m_ui->OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

TAboutBox::~TAboutBox() = default;

void TAboutBox::showEvent(QShowEvent *event)
{
    m_ui->VersionValueLabel->setText(QString::fromLatin1(ProgramVersion));

    // The program's icon may be set after this box was made.
    const QIcon icon = QApplication::windowIcon().isNull() ? style()->standardIcon(QStyle::SP_ComputerIcon)
                                                           : QApplication::windowIcon();
    // At most 48 by 48: a label of 64 by 64 gets a 48 pixel icon, one of 32 by 32 a 32 pixel icon.
    m_ui->ProgramIcon->setPixmap(icon.pixmap(m_ui->ProgramIcon->size().boundedTo(QSize(48, 48))));

    // Moves by the distance between the two centres. With the screen's at (960, 540), the frame's
    // at (300, 200) and pos() at (200, 100), the box goes to (860, 440).
    if (QScreen *monitor = screen())
        move(monitor->geometry().center() - frameGeometry().center() + pos());
    m_ui->OKButton->setFocus();
    QDialog::showEvent(event);
}
