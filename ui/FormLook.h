#pragma once

#include <QFont>
#include <QFontDatabase>
#include <QString>

class QWidget;

// The forms were drawn with Windows faces ("MS Sans Serif", "Courier New").
// Where the family is not installed the platform's face of the same kind
// stands in, at the size the form was drawn with, so the fixed layouts still
// hold their text.
QFont DialogFont(const QString &family, int pixelSize,
                 QFontDatabase::SystemFont fallback = QFontDatabase::GeneralFont);

// The face every control of the small forms uses unless it says otherwise.
QFont FormFont();

// A stand-in face may run wider than the drawn one: a button whose caption
// no longer fits grows evenly to both sides, keeping its centre.
void FitButtonCaptions(QWidget *form);
