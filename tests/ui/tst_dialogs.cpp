/*
 * Drives the close, send, about and help windows as a user would and compares result codes, texts,
 * focus order and placement with fixed expectations. Modal dialogs go through Ask, which queues
 * the answer before it enters exec() and hands back the result code. The other helpers turn a
 * widget's text, buttons or tab order into string lists, so one comparison covers a whole row or
 * page. Tests build their own dialogs and share no state, but several reopen the same object to
 * see what a second opening shows.
 */
#include <algorithm>
#include <functional>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include "TAboutBox.h"
#include "TCloseDlg.h"
#include "THelpForm.h"
#include "TSendDlg.h"

namespace {

enum class Answer
{
    Enter,
    Escape,
    TitleBarClose,
    ClickNo,
    ClickCancel,
};

// Runs the dialog's modal loop and gives the answer once it is up, the keys
// going where the user's keys would: to the widget holding the focus.
int Ask(QDialog &dialog, Answer answer)
{
    // The zero timer must be set before exec(), which blocks; it fires once the modal loop runs.
    // With the dialog as context, the callback is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, &dialog, [&dialog, answer] {
        // With no focus widget the key goes to the dialog itself, where QDialog handles Enter and
        // Escape.
        QWidget *focus = dialog.focusWidget() ? dialog.focusWidget() : &dialog;
        switch (answer) {
        case Answer::Enter:
            QTest::keyClick(focus, Qt::Key_Return);
            break;
        case Answer::Escape:
            QTest::keyClick(focus, Qt::Key_Escape);
            break;
        case Answer::TitleBarClose:
            dialog.close();
            break;
        // Used with the close dialog alone: the send dialog has just OK and Cancel, so a lookup of
        // NOButton there would give null.
        case Answer::ClickNo:
            QTest::mouseClick(dialog.findChild<QPushButton *>("NOButton"), Qt::LeftButton);
            break;
        case Answer::ClickCancel:
            QTest::mouseClick(dialog.findChild<QPushButton *>("CancelBtn"), Qt::LeftButton);
            break;
        }
        // A dialog that ignored the answer must not hang the test.
        QTimer::singleShot(2000, &dialog, [&dialog] { dialog.done(-1); });
    });
    return dialog.exec();
}

// One string per paragraph: lines wrapped on screen are not split, and a blank paragraph gives an
// empty string.
QStringList Blocks(const QTextEdit *edit)
{
    QStringList lines;
    for (QTextBlock block = edit->document()->begin(); block.isValid(); block = block.next())
        lines << block.text();
    return lines;
}

// The captions of the dialog's buttons as they stand from left to right.
QStringList ButtonRow(QDialog &dialog)
{
    // Shown first so that the layout has placed the buttons before their positions are read.
    dialog.show();
    QList<QPushButton *> buttons = dialog.findChildren<QPushButton *>();
    // findChildren does not go by place on screen, hence the sort. Mapping to the dialog makes x
    // comparable even for buttons with different parents.
    std::sort(buttons.begin(), buttons.end(), [&dialog](const QPushButton *a, const QPushButton *b) {
        return a->mapTo(&dialog, QPoint()).x() < b->mapTo(&dialog, QPoint()).x();
    });
    QStringList captions;
    for (const QPushButton *button : buttons)
        captions << button->text();
    dialog.hide();
    return captions;
}

// Names the first `count` widgets that take focus, starting with `first` itself and skipping those
// with NoFocus, such as plain labels. The chain is a ring, so a count above the number of such
// widgets repeats names, and at least one must take focus for the loop to end.
QStringList FocusChain(QWidget *first, int count)
{
    QStringList chain;
    QWidget *widget = first;
    while (chain.size() < count) {
        if (widget->focusPolicy() != Qt::NoFocus)
            chain << widget->objectName();
        widget = widget->nextInFocusChain();
    }
    return chain;
}

} // namespace

// Lets an Answer travel in a QVariant as a column of the test table. The macro has to stand
// outside the anonymous namespace.
Q_DECLARE_METATYPE(Answer)

class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    void confirmations_data();
    void confirmations();
    void closeConfirmationLayout();
    void enterAnswersYesAgainAfterNo();
    void aboutBox();
    void helpWindow();
};

void TestDialogs::confirmations_data()
{
    // Each row must stream its values in this column order and with exactly these types, which is
    // why the QMessageBox enum values are cast to int.
    QTest::addColumn<bool>("sendDialog");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<int>("result");

    QTest::newRow("close: Enter is YES") << false << Answer::Enter << int(QMessageBox::Yes);
    QTest::newRow("close: Escape is Cancel") << false << Answer::Escape << int(QMessageBox::Cancel);
    QTest::newRow("close: title bar is Cancel") << false << Answer::TitleBarClose << int(QMessageBox::Cancel);
    QTest::newRow("close: No") << false << Answer::ClickNo << int(QMessageBox::No);
    QTest::newRow("close: Cancel") << false << Answer::ClickCancel << int(QMessageBox::Cancel);
    QTest::newRow("send: Enter is OK") << true << Answer::Enter << int(QMessageBox::Ok);
    QTest::newRow("send: Escape is Cancel") << true << Answer::Escape << int(QMessageBox::Cancel);
    QTest::newRow("send: title bar is Cancel") << true << Answer::TitleBarClose << int(QMessageBox::Cancel);
    QTest::newRow("send: Cancel") << true << Answer::ClickCancel << int(QMessageBox::Cancel);
}

void TestDialogs::confirmations()
{
    QFETCH(bool, sendDialog);
    QFETCH(Answer, answer);
    QFETCH(int, result);

    TCloseDlg closeDialog;
    TSendDlg sendDlg;
    // The two classes share no conversion to each other, so one side is cast to QDialog to give
    // the conditional a common type. Both dialogs are built for each row, but just the chosen one
    // is run.
    QDialog &dialog = sendDialog ? static_cast<QDialog &>(sendDlg) : closeDialog;
    QCOMPARE(Ask(dialog, answer), result);
    QVERIFY(!dialog.isVisible());
}

void TestDialogs::closeConfirmationLayout()
{
    TCloseDlg close;
    QCOMPARE(close.windowTitle(), QStringLiteral("Confirm"));
    QCOMPARE(close.findChild<QLabel *>("SaveLabel")->text(), QStringLiteral("Save Changes Before Closing?"));
    QVERIFY(close.findChild<QPushButton *>("YESBtn")->isDefault());
    // Tab order and screen order differ on purpose of the check: Tab goes YES, Cancel, No, while
    // the row reads YES, No, Cancel.
    QCOMPARE(FocusChain(close.findChild<QWidget *>("YESBtn"), 3), (QStringList{"YESBtn", "CancelBtn", "NOButton"}));
    QCOMPARE(ButtonRow(close), (QStringList{"YES", "No", "Cancel"}));

    TSendDlg send;
    QCOMPARE(send.windowTitle(), QStringLiteral("Confirm"));
    QCOMPARE(send.findChild<QLabel *>("Label1")->text(), QStringLiteral("Send All Parameters to the QVR-1?"));
    QVERIFY(send.findChild<QPushButton *>("OKBtn")->isDefault());
    QCOMPARE(ButtonRow(send), (QStringList{"OK", "Cancel"}));
}

// Between questions the box is only hidden: the focus must not stay on the
// button chosen last time, or Enter would answer "No" to the next question.
void TestDialogs::enterAnswersYesAgainAfterNo()
{
    TCloseDlg close;
    // Ask cannot be used here, because the focus must be moved to No before Return is sent.
    QTimer::singleShot(0, &close, [&close] {
        auto *no = close.findChild<QPushButton *>("NOButton");
        no->setFocus();
        QTest::keyClick(no, Qt::Key_Return);
    });
    QCOMPARE(close.exec(), int(QMessageBox::No));
    // Same object, second question: Ask sends Return to whatever holds the focus now, so Yes
    // proves that the focus left No.
    QCOMPARE(Ask(close, Answer::Enter), int(QMessageBox::Yes));
}

void TestDialogs::aboutBox()
{
    TAboutBox about;
    auto *version = about.findChild<QLabel *>("VersionValueLabel");
    QCOMPARE(about.windowTitle(), QStringLiteral("About"));
    QCOMPARE(about.findChild<QLabel *>("ProductNameValue")->text(), QStringLiteral("QVR-1  Utility Tool"));

    // A dummy text goes in first, so the match below shows that opening the box rewrote the label.
    version->setText("V x.xx");
    QCOMPARE(Ask(about, Answer::Enter), int(QDialog::Accepted));
    QCOMPARE(version->text(), QStringLiteral("V1.01"));
    // Whatever the label held, every opening shows the program's version.
    version->setText("V x.xx");
    about.show();
    QCOMPARE(version->text(), QStringLiteral("V1.01"));
    QCOMPARE(about.focusWidget(), about.findChild<QWidget *>("OKButton"));
    // Centred on its grown size, not on the size it was drawn with.
    const QPoint offCentre = about.frameGeometry().center() - about.screen()->geometry().center();
    // One pixel of slack, as centres are whole pixels and odd and even sizes round differently: an
    // offset of 1,0 passes, 1,1 does not.
    QVERIFY2(offCentre.manhattanLength() <= 1,
             qPrintable(QStringLiteral("%1,%2").arg(offCentre.x()).arg(offCentre.y())));
    about.hide();

    auto *comments = about.findChild<QTextEdit *>("CommentRichEdit");
    QVERIFY(comments->isReadOnly());
    // Spaces at the ends of the lines are part of the expected text.
    QCOMPARE(Blocks(comments),
             (QStringList{"This software works best with QVR-1 software ", "V1.05 and above.",
                          "If your QVR-1 has a lower version you should ", "upgrade it. ",
                          "Before upgrading use this tool to back up the ", "existing settings on the QVR-1",
                          "This tool cannot read labels from a QVR-1 with ", "software V1.04 or lower."}));
}

void TestDialogs::helpWindow()
{
    THelpForm help;
    QCOMPARE(help.windowTitle(), QStringLiteral("Help"));
    auto *text = help.findChild<QTextEdit *>("RichEdit1");
    QVERIFY(text->isReadOnly());

    const QStringList expected = {
        "This utility is used to configure a Marlo Electronics QVR-1.",
        "",
        "Connect the QVR-1 to the PC using a straight through 9 pin serial cable.",
        "The QVR-1 should be set to 9600 baud with no flow control. This is the factory ",
        "default.",
        "To change the QVR-1's serial communications settings:-",
        "    Enter installer mode (install button, 5, 7, 6, 8).",
        "    Select the System button.",
        "    Press Next function to get to the page \"RS232 Baud Rate\".",
        "    Use the rotary control to select \"9600\".",
        "    Press next function to get the page \"RS232 Flow\".",
        "    Use the rotary control to select \"No Flow\".",
        "",
        "The com port used by this program can be changed with the \"Port\" menu.",
        "The default is Com1.",
        "",
        "You can monitor the serial communications with the Log Window available from the ",
        "\"View\" menu.",
    };

    help.show();
    QVERIFY(!help.isModal());
    // pos() includes the window frame, so this is the frame's corner and not that of the contents.
    QCOMPARE(help.pos(), QPoint(64, 145));
    QCOMPARE(Blocks(text), expected);

    QTest::mouseClick(help.findChild<QPushButton *>("CloseHelpButton"), Qt::LeftButton);
    QVERIFY(!help.isVisible());
    help.show();
    QVERIFY(help.isVisible());
    // The same list again: a second show must neither append the text once more nor lose it.
    QCOMPARE(Blocks(text), expected);

    // The title bar's close only hides it too: the window lives on.
    QPointer<THelpForm> alive(&help);
    // close() returns true when the window accepted the close event.
    QVERIFY(help.close());
    QVERIFY(alive && !help.isVisible());
    help.show();
    QCOMPARE(Blocks(text), expected);
}

QVR_TEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
