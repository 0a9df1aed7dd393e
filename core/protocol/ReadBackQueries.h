#pragma once

#include <optional>

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QStringList>

#include "ConfigPart.h"
#include "DeviceConfig.h"
#include "SettingTable.h"

// The mixer's query vocabulary: every query a read-back asks of a zone or
// group, an input and the system settings, in the order it asks them; for
// each, where its values stand in the reply, how each converts and which
// setting of the setting table it reports. The read-back walks this table.
namespace ReadBackQueries {

// Which parts and mixers a query is asked of.
enum class When
{
    Always,
    CurrentDevice, // not of an early mixer (1.04 and below)
    EarlyDevice,
    StereoCapable, // zones 1 and 2
    Zone,
    Group,
};

// Where a value stands in its reply (positions from 1, see ReplyGrammar).
struct Cut
{
    enum class Kind
    {
        Tail,   // from At up to the closing "/>"
        Char,   // the one character at At
        Marked, // from At characters after Marker up to End
    };
    Kind Kind = Kind::Tail;
    int At = 0;
    QByteArray Marker = {};
    QByteArray End = {};
};

enum class Convert
{
    Text,         // a name, as it came
    List,         // the entry of List, in any letter case
    NegativeList, // a level or attenuation, reported without its "-"
    ZoneOffset,   // the entry of List, with "14" standing for 104
    Words,        // one of Words exactly: its position is the value
    Members,      // a group's members: "empty", or zone digits and "e" or "d"
    EmSource,     // "off", "l" and a line, "m" and a microphone
    Number,       // a decimal the read-back cannot go on without
};

// Where a value of Words goes.
enum class Target
{
    Setting, // the setting takes the word's position; another word leaves it
    Bit,     // the second word sets bit n - 1 of the bit set
    Repeat,  // the second word makes the setting n
};

struct Value
{
    SettingField Field = SettingField::Name;
    Cut Where = {};
    Convert Conversion = Convert::Text;
    const QStringList &(*List)() = nullptr;
    QByteArrayList Words = {};
    Target Into = Target::Setting;
    // Another word than Words stores the first one's position (mono).
    bool OtherIsFirst = false;
};

struct Query
{
    // "{p}" stands for the part's prefix ("Z3", "G1", "L5"), "{n}" for the
    // number of the microphone or line a repeated query asks about.
    QByteArray Body = {};
    When Asked = When::Always;
    // Asked once for each microphone (4) or line (8), with n from 1. The bit
    // sets and numbers its values go to are cleared before the first, so
    // they hold exactly what this read hears.
    int Repeat = 1;
    QList<Value> Values = {};
    // The queries after it wait until its values are in: one that does not
    // convert ends the read-back.
    bool SettleAfter = false;
    // An early mixer cannot report its paging mic attenuation: the
    // read-back may send the configuration's own after this query.
    bool EarlyAttenuationWrite = false;
};

// The queries of the part's kind, in the order they are asked.
const QList<Query> &Of(const ConfigPart &part);

bool Applies(const Query &query, const ConfigPart &part, bool currentDevice);
QByteArray Body(const Query &query, const ConfigPart &part, int n);

// How a value of a reply went into the configuration.
struct Parsed
{
    bool Converts = false;
    // The text that does not read as the number the read-back needs.
    std::optional<QByteArray> NotANumber = {};
};

// Cuts `value` out of the query's own frame (empty when it got none) and
// stores it in the setting it reports; `answered` is false when the frame,
// if any, is a refusal, whose numbers do not count.
Parsed Parse(const Value &value, const QByteArray &frame, bool answered, DeviceConfig &config, const ConfigPart &part,
             int n);
// Before the first of a repeated query: its bit sets and numbers to 0.
void Clear(const Query &query, DeviceConfig &config, const ConfigPart &part);

} // namespace ReadBackQueries
