/*
 * Shows a fixed help text in a window that is built once and then only hidden and shown. The
 * constructor joins the lines of HelpLines() into the text box, settles the size and places the
 * window.
 */
#include "THelpForm.h"

#include <QLayout>

#include "FormLook.h"
#include "ui_THelpForm.h"

const QStringList &THelpForm::HelpLines()
{
    // Leading and trailing blanks belong to the text.
    static const QStringList lines = {
        QStringLiteral("This utility is used to configure a Marlo Electronics QVR-1."),
        QString(),
        QStringLiteral("Connect the QVR-1 to the PC using a straight through 9 pin serial cable."),
        QStringLiteral("The QVR-1 should be set to 9600 baud with no flow control. This is the factory "),
        QStringLiteral("default."),
        QStringLiteral("To change the QVR-1's serial communications settings:-"),
        QStringLiteral("    Enter installer mode (install button, 5, 7, 6, 8)."),
        QStringLiteral("    Select the System button."),
        QStringLiteral("    Press Next function to get to the page \"RS232 Baud Rate\"."),
        QStringLiteral("    Use the rotary control to select \"9600\"."),
        QStringLiteral("    Press next function to get the page \"RS232 Flow\"."),
        QStringLiteral("    Use the rotary control to select \"No Flow\"."),
        QString(),
        QStringLiteral("The com port used by this program can be changed with the \"Port\" menu."),
        QStringLiteral("The default is Com1."),
        QString(),
        QStringLiteral("You can monitor the serial communications with the Log Window available from the "),
        QStringLiteral("\"View\" menu."),
    };
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    return lines;
}

THelpForm::THelpForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_ui(std::make_unique<Ui::THelpForm>())
{
    m_ui->setupUi(this);
    setFont(FormFont());
    // The text box gets a face of its own in place of the form's, before the layout is activated,
    // so that the fixed size takes it into account.
    m_ui->RichEdit1->setFont(DialogFont(QStringLiteral("MS Sans Serif"), 13));
    // Each entry becomes a paragraph, and an empty entry a blank line. Set as plain text, nothing
    // in it is read as markup.
    m_ui->RichEdit1->setPlainText(HelpLines().join(QLatin1Char('\n')));
    // The layout fixes the size; settle it now that the faces are set.
    layout()->activate();
    // Placed once here and not at each showing, so nothing in this class moves the window back
    // when it is opened again.
    move(64, 145);
    setModal(false);
    // An open help window must not count as the last one whose closing ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);

    connect(m_ui->CloseHelpButton, &QPushButton::clicked, this, &THelpForm::CloseHelpButtonClick);
}

THelpForm::~THelpForm() = default;

void THelpForm::CloseHelpButtonClick()
{
    // Hiding leaves the object and its text in place, ready for the next show().
    hide();
}
