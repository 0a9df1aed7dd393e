#pragma once

#include <optional>

#include <QByteArray>
#include <QStringList>

// How the values are cut out of the mixer's replies and turned into model
// indexes. Positions count from 1, as the mixer's reply layouts are written.
// Replies are framed like commands ("<" ... "/>"); apart from the version
// reply nothing looks at their beginning, which is skipped by count.
namespace ReplyGrammar {

// The one rule for taking characters: empty when `start` lies beyond the end
// or `length` is 0 or negative; a start of 0 or below counts as 1; never runs
// past the end of the text.
QByteArray Take(const QByteArray &text, qsizetype start, qsizetype length);

// From position `n` up to and including the third-last character: the reply
// without its lead-in of n - 1 characters and without its closing "/>".
QByteArray TailField(const QByteArray &reply, int n);

// Position of the first occurrence of `marker` (case-sensitive), 0 when the
// reply does not hold it.
qsizetype MarkerPosition(const QByteArray &reply, const QByteArray &marker);

// The value that starts `offset` characters after the position of `marker`
// and ends just before the position of `endMarker`. Both positions are found
// in the whole reply, independently of each other.
QByteArray MarkedField(const QByteArray &reply, const QByteArray &marker, int offset, const QByteArray &endMarker);

// The one character at `position`, or an empty text.
QByteArray CharAt(const QByteArray &reply, qsizetype position);

// Index of the first entry of `list` equal to the whole value in any letter
// case; -1 when none is.
int ChoiceIndex(const QStringList &list, const QByteArray &value);

// The mixer reports levels and attenuations as positive numbers: the value
// is looked up with a "-" in front, except "0" and, in a list that ends with
// "MUTE", "mute" (both exactly so).
int NegativeChoiceIndex(const QStringList &list, const QByteArray &value);

// The mixer's words ("e", "on", "s", "no", ...) count only as written.
inline bool IsWord(const QByteArray &value, const char *word)
{
    return value == word;
}

// A decimal integer: an optional sign and at least one digit, nothing else,
// within 32 bits.
std::optional<qint32> ToInteger(const QByteArray &value);

// A version text as a decimal number with "." as the separator, whatever the
// locale; nothing when it does not read as one.
std::optional<double> ToVersionNumber(const QByteArray &text);

// A name may hold a "!", which elsewhere marks a refusal: the reply to a
// name query whose value stands from position `n` is a name when its
// lead-in holds no "!", the value does not begin with one (a refusal puts
// it right after the echo: "<z3,lq!/>"), and the value is a name the
// setting can hold ("<z3,lqHi!/>" is the name "Hi!"). Also on a mixer
// whose lead-ins echo nothing.
bool IsNameReply(const QByteArray &reply, int n);

struct GroupMembership
{
    qint32 Members = 0;
    bool Enabled = false;
};

// A group's members value: "empty" is a disabled group without members; else
// a closing "e" enables it and every digit 1-8 before the last character
// adds that zone.
GroupMembership ParseGroupMembers(const QByteArray &value);

// The mixer reports the HLX offset 104 as "14"; gives the text to look up.
QByteArray ZoneOffsetValue(const QByteArray &value);

} // namespace ReplyGrammar
