/*
 * Words the choice between a full and a partial compare, asks it in a modal box and returns the
 * answer; nothing is compared here.
 */
#include "CompareQuestion.h"

#include <QMessageBox>
#include <QPushButton>

#include "TransferDialog.h"

QString CompareQuestion::Text(const Choice &choice)
{
    // One arg call fills all three places in a single pass, so a "%1" inside the part's name stays
    // as it is.
    return QStringLiteral("Compare the pages with the whole QVR-1 (about %1), or with %2 alone (about %3)?")
        .arg(TransferDialog::DurationText(choice.WholeMs), choice.Part, TransferDialog::DurationText(choice.PartMs));
}

CompareQuestion::Answer CompareQuestion::Ask(QWidget *parent, const Choice &choice)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Compare with Mixer"), Text(choice), QMessageBox::NoButton,
                    parent);
    box.setObjectName(QStringLiteral("CompareQuestionBox"));
    QPushButton *whole = box.addButton(QStringLiteral("Whole Mixer"), QMessageBox::AcceptRole);
    // "the system settings" reads as a button in capitals.
    QString label = choice.Part;
    // An empty name has no first character to change.
    if (!label.isEmpty())
        label[0] = label.at(0).toUpper();
    QPushButton *part = box.addButton(label, QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(part);
    box.exec();
    // Both buttons share AcceptRole, so the pointer tells them apart; Cancel and Escape match
    // neither.
    if (box.clickedButton() == whole)
        return Answer::WholeMixer;
    if (box.clickedButton() == part)
        return Answer::Part;
    return Answer::Cancel;
}
