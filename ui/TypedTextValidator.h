#pragma once

#include <QString>
#include <QValidator>

class QLineEdit;

// Limits what the user can type into an edit: at most `maxTyped` characters,
// and, when asked, only characters that Latin-1 can hold (what goes on the
// line and into the files is single-byte). A longer text that the program
// puts there, such as a name read from a file, is shown and kept in full; the
// user may shorten it, never lengthen it.
class TypedTextValidator final : public QValidator
{
    Q_OBJECT

public:
    TypedTextValidator(int maxTyped, bool latin1Only, QLineEdit *edit);

    State validate(QString &input, int &pos) const override;

private:
    int m_maxTyped;
    bool m_latin1Only;
    QString m_last;
};
