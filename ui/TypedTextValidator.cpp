#include "TypedTextValidator.h"

#include <algorithm>

#include <QLineEdit>

TypedTextValidator::TypedTextValidator(int maxTyped, bool latin1Only, QLineEdit *edit)
    : QValidator(edit)
    , m_maxTyped(maxTyped)
    , m_latin1Only(latin1Only)
    , m_last(edit->text())
{
    // The edit calls validate() with the text as it would become; the text
    // before the change is what it last reported.
    connect(edit, &QLineEdit::textChanged, this, [this](const QString &text) { m_last = text; });
}

QValidator::State TypedTextValidator::validate(QString &input, int &) const
{
    if (m_latin1Only && std::any_of(input.cbegin(), input.cend(), [](QChar c) { return c.unicode() > 0xFF; }))
        return Invalid;
    if (input.size() <= m_maxTyped)
        return Acceptable;
    return input.size() < m_last.size() ? Intermediate : Invalid;
}
