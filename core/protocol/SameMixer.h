#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "ConfigPart.h"
#include "ReadBack.h"
#include "Result.h"
#include "TransferReport.h"

class CommandChannel;
class MixerState;

// Whether the mixer on the line is still the one whose settings are known.
// A mixer swapped on the cable for another of the same version answers every
// command as the first did, so what the program remembers of it is trusted
// only while nothing can have come between: once the line has been quiet
// for longer than QuietMs, the window asks the mixer's version and a few of
// its names before it trusts what it knows, and compares the answers with
// what is known. The questions are read-back queries, asked and cut up as
// every read asks and cuts them.
namespace SameMixer {

inline constexpr qint64 QuietMs = 15000;

// The names to ask before `parts` go out: those of `parts` whose name is
// known; when that is none (nothing differs, or only what is not known),
// every zone, group and input name that is known. None of an early mixer,
// which cannot report its names: the version alone tells it apart then.
ReadBack::ReadScope Questions(const MixerState &known, const QList<ConfigPart> &parts);
// The commands those questions send, the version query included.
int QuestionCount(const MixerState &known, const ReadBack::ReadScope &questions);

// How the mixer answered them.
enum class Verdict
{
    Same,         // its version and every name asked are the known ones
    NoVersion,    // the version query got no answer that reads as a version
    OtherVersion, // it answered another version
    OtherName,    // a name it answered is not the known one
    NotAnswered,  // a name query got no answer of its own, a refusal, or one not a name
    Unsettled,    // an exchange could not be read (Unsettled() below)
    Stopped,      // cancelled, or the line was lost: nothing is told
};

struct Answer
{
    Verdict Told = Verdict::Stopped;
    // The version it answered; the setting whose name differs or was not
    // read ("Zone 3 Name") and the name it answered.
    QByteArray Version;
    QString Setting;
    QByteArray Name;
    QByteArray KnownName;
    // Why the read stopped, for Stopped.
    Result Status;
    bool Cancelled = false;
    TransferReport Report;
};

// Asks the questions (the version first) and compares the answers with what
// `known` holds. Writes nothing to the mixer.
Answer Ask(CommandChannel &channel, const MixerState &known, const ReadBack::ReadScope &questions);

// Whether an exchange of `line` leaves the mixer on it not known to be the
// same: an answer that could not be read, or a line on which nothing that
// went out was answered.
bool Unsettled(const TransferReport &line);

} // namespace SameMixer
