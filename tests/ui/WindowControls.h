#pragma once

// The window's controls as the tests of the main window reach them: by
// object name, stopping the test at once when a control is not there, and a
// list choice made the way the user makes it (the list reports it).

#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <QtGlobal>

template <typename T>
T *Find(QWidget &w, const char *name)
{
    T *found = w.findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

inline void Choose(QWidget &w, const char *combo, int index)
{
    QComboBox *c = Find<QComboBox>(w, combo);
    c->setCurrentIndex(index);
    emit c->activated(index);
}

// What the question before Reset QVR1 or Set Defaults showed.
struct QuestionSeen
{
    QString Title;
    QString Text;
    QMessageBox::StandardButton Default = QMessageBox::NoButton;
};

// Presses `answer` in the next question box once it shows (the click that
// opens it waits in the box's own loop), and keeps what it showed.
inline void AnswerNextQuestion(QMessageBox::StandardButton answer, QuestionSeen *seen = nullptr)
{
    auto *poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer, seen] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box->icon() != QMessageBox::Question)
            return;
        if (seen)
            *seen = {box->windowTitle(), box->text(), box->standardButton(box->defaultButton())};
        box->button(answer)->click();
        poll->deleteLater();
    });
    poll->start(10);
}
