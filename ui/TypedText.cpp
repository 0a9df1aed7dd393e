#include "TypedText.h"

#include <algorithm>

#include <QLineEdit>
#include <QValidator>

namespace {

const char MaxTypedProperty[] = "qvrMaxTyped";

class Latin1Validator final : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString &input, int &) const override
    {
        const bool latin1 = std::all_of(input.cbegin(), input.cend(), [](QChar c) { return c.unicode() <= 0xFF; });
        return latin1 ? Acceptable : Invalid;
    }
};

int MaxTyped(const QLineEdit *edit)
{
    return edit->property(MaxTypedProperty).toInt();
}

// The edit's length limit: at least what may be typed, and never less than
// the text it holds.
int LengthAllowed(const QLineEdit *edit, const QString &text)
{
    return static_cast<int>(std::max<qsizetype>(MaxTyped(edit), text.size()));
}

} // namespace

void TypedText::Limit(QLineEdit *edit, int maxTyped)
{
    edit->setProperty(MaxTypedProperty, maxTyped);
    edit->setValidator(new Latin1Validator(edit));
    edit->setMaxLength(LengthAllowed(edit, edit->text()));
    // The length allowed follows the text down as the user shortens an
    // over-long one, so it can never grow again past the limit.
    // Only when it moves: a new limit sets the text again, which empties
    // the edit's own undo history, and Ctrl+Z there must undo the typing.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
        const int allowed = LengthAllowed(edit, text);
        if (edit->maxLength() != allowed)
            edit->setMaxLength(allowed);
    });
}

void TypedText::SetText(QLineEdit *edit, const QString &text)
{
    edit->setMaxLength(LengthAllowed(edit, text));
    edit->setText(text);
}
