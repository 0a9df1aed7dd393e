#pragma once

// Answers the modal windows that a main window test opens, one after the
// other, the way a user would, and keeps what each of them said.

#include <functional>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QStringList>
#include <QTimer>

class ModalScript : public QObject
{
public:
    ModalScript()
    {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, &ModalScript::Poll);
        m_timer.start();
    }

    // A message box: its text is kept, then `answer` is pressed.
    ModalScript &Answer(QMessageBox::StandardButton answer)
    {
        m_steps << [answer, this](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (!box)
                return false;
            Texts << box->text();
            box->button(answer)->click();
            return true;
        };
        return *this;
    }
    // A file dialog of that object name: `path` is picked, or, when empty,
    // the dialog is cancelled.
    ModalScript &PickFile(const QString &dialogName, const QString &path)
    {
        m_steps << [dialogName, path, this](QWidget *w) {
            auto *dialog = qobject_cast<QFileDialog *>(w);
            if (!dialog || dialog->objectName() != dialogName)
                return false;
            Texts << dialogName;
            if (path.isEmpty()) {
                dialog->reject();
            } else {
                // Typed into the name box, as a user does: selectFile()
                // leaves the box alone once it has the focus.
                dialog->selectFile(path);
                if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                    name->setText(path);
                static_cast<QDialog *>(dialog)->accept();
            }
            return true;
        };
        return *this;
    }
    // One of the program's own dialogs: the first button whose caption is
    // `caption` is pressed.
    ModalScript &Press(const QString &dialogName, const QString &caption)
    {
        m_steps << [dialogName, caption, this](QWidget *w) {
            if (w->objectName() != dialogName)
                return false;
            for (QAbstractButton *b : w->findChildren<QAbstractButton *>()) {
                if (b->text() == caption) {
                    Texts << dialogName;
                    b->click();
                    return true;
                }
            }
            return false;
        };
        return *this;
    }

    // A window of that object name: `look` gets it, reads what it shows and
    // answers it.
    ModalScript &Inspect(const QString &dialogName, std::function<void(QWidget *)> look)
    {
        m_steps << [dialogName, look = std::move(look), this](QWidget *w) {
            if (w->objectName() != dialogName)
                return false;
            Texts << dialogName;
            look(w);
            return true;
        };
        return *this;
    }

    bool Done() const { return m_steps.isEmpty() && Unexpected.isEmpty(); }

    // What every window answered said: a box's text, a dialog's name.
    QStringList Texts;
    // Modal windows that came when no step, or another one, was due.
    QStringList Unexpected;

private:
    // The window that waits for an answer: the active modal one, or else a
    // message box that does not block the window (one that reports what
    // went wrong while a transfer carries on).
    static QWidget *Waiting()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && !qobject_cast<QProgressDialog *>(modal))
            return modal;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (box && box->isVisible() && box->windowModality() == Qt::NonModal)
                return box;
        }
        return modal;
    }

    void Poll()
    {
        QWidget *modal = Waiting();
        // A dialog that is shown again, like the close confirmation, is new.
        if (m_last && (!m_last->isVisible() || m_last != modal))
            m_last = nullptr;
        if (!modal || !modal->isVisible() || modal == m_last)
            return;
        // A transfer's progress asks nothing; Cancel on it is a test's own step.
        if (qobject_cast<QProgressDialog *>(modal))
            return;
        m_last = modal;
        if (!m_steps.isEmpty() && m_steps.first()(modal)) {
            m_steps.removeFirst();
            return;
        }
        auto *box = qobject_cast<QMessageBox *>(modal);
        Unexpected << (box ? box->text() : modal->objectName());
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
    }

    QTimer m_timer;
    QList<std::function<bool(QWidget *)>> m_steps;
    QPointer<QWidget> m_last;
};
