#pragma once

class QLineEdit;
class QString;

// What the user may type into an edit: at most a number of characters, and
// only characters that Latin-1 can hold (what goes on the line and into the
// files is single-byte). A longer text that the program puts there, such as
// a name read from a file, is shown and kept in full; the user may shorten
// it, never lengthen it.
class TypedText
{
public:
    static void Limit(QLineEdit *edit, int maxTyped);
    // Shows `text` whole in an edit that Limit() governs.
    static void SetText(QLineEdit *edit, const QString &text);
};
