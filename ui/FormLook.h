#pragma once

#include <QFont>
#include <QFontDatabase>
#include <QString>

// The forms were drawn with Windows faces ("MS Sans Serif", "Courier New").
// Where the family is not installed the platform's face of the same kind
// stands in, at the size the form was drawn with; the forms' layouts grow
// to whatever room that face needs.
QFont DialogFont(const QString &family, int pixelSize, QFontDatabase::SystemFont fallback = QFontDatabase::GeneralFont);

// The face every control of the small forms uses unless it says otherwise.
QFont FormFont();
