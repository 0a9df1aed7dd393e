/*
 * Table-driven tests of the steps that turn a mixer's reply into values: cutting a field out of
 * the bytes, then reading it as a choice index, an integer, a version number or a group's members.
 * Qt Test runs each slot once per row of the function with the same name plus _data, so a new case
 * is normally just a new row. Rows are independent of each other, and most pin an edge: short or
 * empty replies, wrong case, stray blanks, numbers just outside a list. Failure shows as an empty
 * field, -1 or an empty optional, depending on the function under test.
 */
#include <QTest>

#include "Choices.h"
#include "ReplyGrammar.h"

using namespace ReplyGrammar;

namespace {

// Lets a row name its list by a short key, which also keeps the table readable. The key must be in
// the table: for an unknown one value() gives a null pointer, which is dereferenced here.
const QStringList &ListNamed(const QString &name)
{
    // Built on the first call and kept. It stores addresses, not copies, so the lists behind the
    // Choices references must live as long as the table.
    static const QHash<QString, const QStringList *> lists{
        {QStringLiteral("level"), &Choices::Level()},
        {QStringLiteral("max"), &Choices::MaxLevel()},
        {QStringLiteral("source"), &Choices::Source()},
        {QStringLiteral("eq"), &Choices::Eq()},
        {QStringLiteral("trigger"), &Choices::PageTrigger()},
        {QStringLiteral("gain"), &Choices::Gain()},
        {QStringLiteral("zoneoffset"), &Choices::ZoneOffset()},
        {QStringLiteral("pmoffset"), &Choices::PagingMicOffset()},
        {QStringLiteral("attenuation"), &Choices::Attenuation()},
        {QStringLiteral("time"), &Choices::Time()},
    };
    return *lists.value(name);
}

} // namespace

class TestReplyGrammar : public QObject
{
    Q_OBJECT

private slots:
    void take_data();
    void take();
    void fields_data();
    void fields();
    void choiceLookup_data();
    void choiceLookup();
    void toInteger_data();
    void toInteger();
    void versionNumber_data();
    void versionNumber();
    void groupMembers_data();
    void groupMembers();
};

void TestReplyGrammar::take_data()
{
    // Start counts from 1, not 0: in "abcdef", start 2 and length 3 give "bcd".
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("inside") << QByteArray("abcdef") << 2 << 3 << QByteArray("bcd");
    QTest::newRow("start 0 counts as 1") << QByteArray("abcdef") << 0 << 2 << QByteArray("ab");
    // Only the start is moved up to 1; the length is not shortened by the distance. From -5 with
    // length 3 the result is still "abc", not empty.
    QTest::newRow("negative start counts as 1") << QByteArray("abcdef") << -5 << 3 << QByteArray("abc");
    QTest::newRow("runs to the end only") << QByteArray("abcdef") << 5 << 10 << QByteArray("ef");
    QTest::newRow("last character") << QByteArray("abcdef") << 6 << 1 << QByteArray("f");
    QTest::newRow("beyond the end") << QByteArray("abcdef") << 7 << 1 << QByteArray();
    QTest::newRow("length 0") << QByteArray("abcdef") << 2 << 0 << QByteArray();
    QTest::newRow("negative length") << QByteArray("abcdef") << 2 << -1 << QByteArray();
    QTest::newRow("empty text") << QByteArray() << 1 << 4 << QByteArray();
}

void TestReplyGrammar::take()
{
    QFETCH(QByteArray, text);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QByteArray, expected);
    QCOMPARE(Take(text, start, length), expected);
}

// One row per way of cutting: "tail" (n), "char" (n) or "marked" (n = offset).
void TestReplyGrammar::fields_data()
{
    // A plain literal streamed into a row is stored by Qt Test as a QString, so this column has to
    // be QString, while the byte columns need an explicit QByteArray.
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("n");
    QTest::addColumn<QByteArray>("marker");
    QTest::addColumn<QByteArray>("endMarker");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray none;
    // The number is the 1-based position of the first character kept. "<z1,lq" takes six
    // characters, so the label begins at 7, and the closing "/>" is cut off the end.
    QTest::newRow("tail label") << "tail" << QByteArray("<z1,lqFoyer/>") << 7 << none << none << QByteArray("Foyer");
    QTest::newRow("tail keeps blanks") << "tail" << QByteArray("<z1,lq Bar  />") << 7 << none << none
                                       << QByteArray(" Bar  ");
    QTest::newRow("tail of lead-in only") << "tail" << QByteArray("<z1,lq/>") << 7 << none << none << QByteArray();
    QTest::newRow("tail of a short reply") << "tail" << QByteArray("<z1") << 7 << none << none << QByteArray();
    QTest::newRow("tail of empty reply") << "tail" << QByteArray() << 10 << none << none << QByteArray();
    // The last two characters go without a look at what they are. From position 10 this reply has
    // "205", and dropping two leaves "2", so a reply cut short yields a wrong value rather than
    // none.
    QTest::newRow("tail drops the last two")
        << "tail" << QByteArray("<z1.mu,l=205") << 10 << none << none << QByteArray("2");

    QTest::newRow("char 8") << "char" << QByteArray("<sy,iq=d/>") << 8 << none << none << QByteArray("d");
    QTest::newRow("char beyond") << "char" << QByteArray("<sy,iq") << 8 << none << none << QByteArray();

    // The offset counts from the first character of the marker, so it normally equals the length
    // of the text up to the value: 2 for "q=".
    QTest::newRow("marked enable") << "marked" << QByteArray("<z1.m1,q=e, pri = on/>") << 2 << QByteArray("q=")
                                   << QByteArray(", pri") << QByteArray("e");
    // The offset may reach past the marker itself: ", pri" has five characters, but the value
    // starts after the eight of ", pri = ".
    QTest::newRow("marked priority") << "marked" << QByteArray("<z1.m1,q=e, pri = on/>") << 8 << QByteArray(", pri")
                                     << QByteArray("/>") << QByteArray("on");
    QTest::newRow("first occurrence") << "marked" << QByteArray("<q=1, q=2/>") << 2 << QByteArray("q=")
                                      << QByteArray(", ") << QByteArray("1");
    // With "q=" not found the marker's position counts as 0, and offset 2 then means the second
    // character of the reply. The field becomes "Q=e", which is not empty, so a missing marker
    // cannot be told from the cut alone.
    QTest::newRow("case-sensitive marker") << "marked" << QByteArray("<Q=e, pri = on/>") << 2 << QByteArray("q=")
                                           << QByteArray(", pri") << QByteArray("Q=e");
    // Here "s/>" first occurs at position 2, ahead of the value's start, and the result is empty;
    // the search does not move on to a later end.
    QTest::newRow("end marker before marker")
        << "marked" << QByteArray("<s/> attn = 3/>") << 7 << QByteArray("attn") << QByteArray("s/>") << QByteArray();
    QTest::newRow("missing end marker") << "marked" << QByteArray("<pm,q, att = 3, hold = 3, rel = 1") << 8
                                        << QByteArray(", rel") << QByteArray("/>") << QByteArray();
    QTest::newRow("missing marker counts from 0")
        << "marked" << QByteArray("<ab, n=5/>") << 2 << QByteArray("x=") << QByteArray(", n=") << QByteArray("ab");
    QTest::newRow("marked in empty reply")
        << "marked" << QByteArray() << 4 << QByteArray(", l=") << QByteArray("/>") << QByteArray();
    // The marker starts with the "s" that ends the hold value, so the offset is 9 for "s, rel = ".
    // Taking "s/>" as the end marker keeps the trailing "s" out of the number.
    QTest::newRow("s/> closing") << "marked" << QByteArray("<li,q, hold = 3s, rel = 12s/>") << 9 << QByteArray("s, rel")
                                 << QByteArray("s/>") << QByteArray("12");
}

void TestReplyGrammar::fields()
{
    QFETCH(QString, rule);
    QFETCH(QByteArray, reply);
    QFETCH(int, n);
    QFETCH(QByteArray, marker);
    QFETCH(QByteArray, endMarker);
    QFETCH(QByteArray, expected);
    // The "tail" and "char" rows leave both markers empty because they are not passed on. Any
    // other rule text lands in MarkedField.
    if (rule == QLatin1String("tail"))
        QCOMPARE(TailField(reply, n), expected);
    else if (rule == QLatin1String("char"))
        QCOMPARE(CharAt(reply, n), expected);
    else
        QCOMPARE(MarkedField(reply, marker, n, endMarker), expected);
}

void TestReplyGrammar::choiceLookup_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<bool>("negative");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("expected");

    QTest::newRow("level 0") << "level" << true << QByteArray("0") << 0;
    QTest::newRow("level 20") << "level" << true << QByteArray("20") << 20;
    QTest::newRow("level 61") << "level" << true << QByteArray("61") << 61;
    // The word takes the index after the last number, 61. The number 62 is therefore no entry of
    // this list, though it is one of the "max" list, which in turn has no "mute".
    QTest::newRow("level mute") << "level" << true << QByteArray("mute") << 62;
    // Case counts for this word, unlike in the trigger rows below, where "vOx" and "OFF" are
    // found.
    QTest::newRow("level MUTE not exempt") << "level" << true << QByteArray("MUTE") << -1;
    QTest::newRow("level 62") << "level" << true << QByteArray("62") << -1;
    QTest::newRow("level empty") << "level" << true << QByteArray() << -1;
    QTest::newRow("max 62") << "max" << true << QByteArray("62") << 62;
    QTest::newRow("max mute") << "max" << true << QByteArray("mute") << -1;
    QTest::newRow("max 0") << "max" << true << QByteArray("0") << 0;
    QTest::newRow("attenuation 0") << "attenuation" << true << QByteArray("0") << 0;
    QTest::newRow("attenuation 3") << "attenuation" << true << QByteArray("3") << 3;
    QTest::newRow("attenuation 30") << "attenuation" << true << QByteArray("30") << 30;
    QTest::newRow("attenuation mute") << "attenuation" << true << QByteArray("mute") << -1;
    QTest::newRow("source 3") << "source" << false << QByteArray("3") << 2;
    QTest::newRow("source 9") << "source" << false << QByteArray("9") << -1;
    // The entries run downwards in steps of 2 with their sign: +2 is 6, 0 is 7, -14 is 14. The
    // plus sign is part of the entry, so a bare "2" is not found.
    QTest::newRow("treble +2") << "eq" << false << QByteArray("+2") << 6;
    QTest::newRow("treble 0") << "eq" << false << QByteArray("0") << 7;
    QTest::newRow("treble -14") << "eq" << false << QByteArray("-14") << 14;
    QTest::newRow("treble 2 unsigned") << "eq" << false << QByteArray("2") << -1;
    QTest::newRow("trigger vOx") << "trigger" << false << QByteArray("vOx") << 1;
    QTest::newRow("trigger OFF") << "trigger" << false << QByteArray("OFF") << 0;
    QTest::newRow("trigger blank before") << "trigger" << false << QByteArray(" Off") << -1;
    QTest::newRow("trigger blank after") << "trigger" << false << QByteArray("Access ") << -1;
    QTest::newRow("gain -12") << "gain" << false << QByteArray("-12") << 24;
    QTest::newRow("gain +12") << "gain" << false << QByteArray("+12") << 0;
    QTest::newRow("pm offset 15") << "pmoffset" << false << QByteArray("15") << 15;
    // ZoneOffsetValue brings "14" and "104" to the same entry, 13. The row with "12" shows that
    // this is no general rule for shortened numbers: it does not become 112.
    QTest::newRow("zone offset 14 is 104") << "zoneoffset" << false << ZoneOffsetValue("14") << 13;
    QTest::newRow("zone offset 104") << "zoneoffset" << false << ZoneOffsetValue("104") << 13;
    QTest::newRow("zone offset 112") << "zoneoffset" << false << ZoneOffsetValue("112") << 14;
    QTest::newRow("zone offset 12") << "zoneoffset" << false << ZoneOffsetValue("12") << -1;
    // This list starts at 1, so the index is one less than the value, and both 0 and 13 fall
    // outside it.
    QTest::newRow("hold 3") << "time" << false << QByteArray("3") << 2;
    QTest::newRow("release 1") << "time" << false << QByteArray("1") << 0;
    QTest::newRow("time 0") << "time" << false << QByteArray("0") << -1;
    QTest::newRow("time 13") << "time" << false << QByteArray("13") << -1;
}

void TestReplyGrammar::choiceLookup()
{
    QFETCH(QString, list);
    QFETCH(bool, negative);
    QFETCH(QByteArray, value);
    QFETCH(int, expected);
    const QStringList &entries = ListNamed(list);
    // The flag picks the function under test, not the sign of the value: the "level", "max" and
    // "attenuation" rows carry unsigned numbers and set it.
    QCOMPARE(negative ? NegativeChoiceIndex(entries, value) : ChoiceIndex(entries, value), expected);
}

void TestReplyGrammar::toInteger_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("expected");

    QTest::newRow("20") << QByteArray("20") << true << 20;
    QTest::newRow("75") << QByteArray("75") << true << 75;
    QTest::newRow("signed") << QByteArray("-3") << true << -3;
    QTest::newRow("empty") << QByteArray() << false << 0;
    QTest::newRow("sign alone") << QByteArray("-") << false << 0;
    QTest::newRow("letters") << QByteArray("2x") << false << 0;
    QTest::newRow("blank") << QByteArray(" 2") << false << 0;
    QTest::newRow("fraction") << QByteArray("2.5") << false << 0;
    // This is 2 to the power of 32, which would wrap to 0 if merely cut to 32 bits; it has to be
    // refused instead.
    QTest::newRow("beyond 32 bits") << QByteArray("4294967296") << false << 0;
}

void TestReplyGrammar::toInteger()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, ok);
    QFETCH(int, expected);
    const std::optional<qint32> number = ToInteger(value);
    // A failed QCOMPARE returns from the slot, so the dereference below is reached only when a
    // value is present. In rows with ok false the expected number is just a filler.
    QCOMPARE(number.has_value(), ok);
    if (ok)
        QCOMPARE(*number, expected);
}

void TestReplyGrammar::versionNumber_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("expected");

    QTest::newRow("1.05") << QByteArray("1.05") << true << 1.05;
    QTest::newRow("1.04") << QByteArray("1.04") << true << 1.04;
    QTest::newRow("2") << QByteArray("2") << true << 2.0;
    QTest::newRow("comma is no separator") << QByteArray("1,05") << false << 0.0;
    QTest::newRow("empty") << QByteArray() << false << 0.0;
    QTest::newRow("letters") << QByteArray("V1.0") << false << 0.0;
    // Qt's own number parsing accepts this word as a double, so it needs a row of its own.
    QTest::newRow("nan") << QByteArray("nan") << false << 0.0;
}

void TestReplyGrammar::versionNumber()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, ok);
    QFETCH(double, expected);
    // A decimal comma in the user's locale must not change the reading.
    const QLocale saved;
    // In German the comma is the decimal mark and the dot groups digits, so both "1.05" and "1,05"
    // would be read differently if the default locale were used.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const std::optional<double> number = ToVersionNumber(text);
    // Restored before the first comparison, because a failing QCOMPARE leaves the slot at once and
    // later rows would then run with the German default.
    QLocale::setDefault(saved);
    QCOMPARE(number.has_value(), ok);
    if (ok)
        QCOMPARE(*number, expected);
}

void TestReplyGrammar::groupMembers_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("members");
    QTest::addColumn<bool>("enabled");

    // Digit n sets bit n - 1: 1, 3 and 5 give bits 0, 2 and 4. The closing "e" enables the group.
    QTest::newRow("135e") << QByteArray("135e") << 0b10101 << true;
    QTest::newRow("e") << QByteArray("e") << 0 << true;
    // The last character is read only as the enable flag. The 2 is thus dropped, leaving zone 1
    // alone, and as it is not "e" the group is off.
    QTest::newRow("12: last never a member") << QByteArray("12") << 0b1 << false;
    QTest::newRow("9e") << QByteArray("9e") << 0 << true;
    QTest::newRow("0e") << QByteArray("0e") << 0 << true;
    // The word begins with "e" but ends in "y", so it does not enable, and its letters add no
    // members.
    QTest::newRow("empty word") << QByteArray("empty") << 0 << false;
    QTest::newRow("no value") << QByteArray() << 0 << false;
    // Only a small "e" enables, yet the 8 before it still counts and sets bit 7.
    QTest::newRow("capital E") << QByteArray("8E") << 0x80 << false;
    QTest::newRow("all zones") << QByteArray("12345678e") << 0xFF << true;
}

void TestReplyGrammar::groupMembers()
{
    QFETCH(QByteArray, value);
    QFETCH(int, members);
    QFETCH(bool, enabled);
    const GroupMembership group = ParseGroupMembers(value);
    QCOMPARE(group.Members, members);
    QCOMPARE(group.Enabled, enabled);
}

QVR_TEST_GUILESS_MAIN(TestReplyGrammar)
#include "tst_replygrammar.moc"
