#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

// Answers every message box that comes up with its default button and keeps
// the texts, in the order they came.
class MessageBoxCatcher : public QObject
{
public:
    MessageBoxCatcher()
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(w);
                if (box && box->isVisible() && !(LeaveQuestions && box->icon() == QMessageBox::Question)) {
                    Texts << box->text();
                    Icons << box->icon();
                    box->accept();
                }
            }
        });
        m_timer.start();
    }
    QStringList Texts;
    QList<QMessageBox::Icon> Icons;
    // Questions are left to the test to answer.
    bool LeaveQuestions = false;

private:
    QTimer m_timer;
};
