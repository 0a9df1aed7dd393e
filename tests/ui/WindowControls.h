#pragma once

// The window's controls as the tests of the main window reach them: by
// object name, stopping the test at once when a control is not there, and a
// list choice made the way the user makes it (the list reports it).

#include <QComboBox>
#include <QWidget>
#include <QtGlobal>

template <typename T> T *Find(QWidget &w, const char *name)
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
