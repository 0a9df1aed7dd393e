/*
 * Words the question from the cost figures and asks it in a blocking message box, then turns the
 * button clicked into an Answer.
 */
#include "SendChangesQuestion.h"

#include <QMessageBox>
#include <QPushButton>

#include "TransferDialog.h"

QString SendChangesQuestion::Text(const Cost &cost)
{
    const QString parts =
        cost.WholeParts == 1 ? QStringLiteral("1 part") : QStringLiteral("%1 parts").arg(cost.WholeParts);
    // The pronoun follows the number of parts, not of commands: 1 part and 20 commands read "send
    // it whole, 20 commands".
    const QString them = cost.WholeParts == 1 ? QStringLiteral("it") : QStringLiteral("them");
    const QString commands =
        cost.Commands == 1 ? QStringLiteral("1 command") : QStringLiteral("%1 commands").arg(cost.Commands);
    return QStringLiteral("What the QVR-1 holds of %1 is not known: Send Changes would send %2 whole, %3 in about %4.")
        .arg(parts, them, commands, TransferDialog::DurationText(cost.Ms));
}

SendChangesQuestion::Answer SendChangesQuestion::Ask(QWidget *parent, const Cost &cost)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Send Changes"), Text(cost), QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("SendChangesQuestionBox"));
    box.setInformativeText(QStringLiteral("Read QVR1 First reads what the QVR-1 holds, leaving the pages as they are, "
                                          "and then sends only what differs."));
    // Both buttons have the accept role, so the role cannot tell them apart; their pointers are
    // kept to compare with clickedButton() once exec() returns.
    QPushButton *readFirst = box.addButton(QStringLiteral("Read QVR1 First"), QMessageBox::AcceptRole);
    QPushButton *send = box.addButton(QStringLiteral("Send"), QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(readFirst);
    box.exec();
    if (box.clickedButton() == readFirst)
        return Answer::ReadFirst;
    if (box.clickedButton() == send)
        return Answer::Send;
    // Anything but the two kept buttons ends here, so sending needs an explicit click.
    return Answer::Cancel;
}
