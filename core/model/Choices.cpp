/*
 * Builds the lists of texts offered for the device's settings and looks entries up by index. Each
 * list function builds its list on the first call and returns a reference to that same list from
 * then on. The position of an entry is what InRange and Text work with, so inserting or reordering
 * entries changes what an index means.
 */
#include "Choices.h"

#include "DeviceConfig.h"

namespace {

// "0", "-1", ... "-last"
QStringList Attenuations(int last)
{
    QStringList list{QStringLiteral("0")};
    for (int i = 1; i <= last; ++i)
        list << QString::number(-i);
    return list;
}

QStringList Numbered(const QString &prefix, int first, int last)
{
    QStringList list;
    for (int i = first; i <= last; ++i)
        list << prefix + QString::number(i);
    return list;
}

// QString::number already writes the minus, and zero stays without a sign: 2 gives "+2", 0 gives
// "0".
QString Signed(int value)
{
    return value > 0 ? QLatin1Char('+') + QString::number(value) : QString::number(value);
}

} // namespace

namespace Choices {

// The index equals the attenuation: "0" to -(MutedLevel - 1) fill the places before MutedLevel,
// which puts "MUTE" exactly at index MutedLevel.
const QStringList &Level()
{
    static const QStringList list = Attenuations(MutedLevel - 1) << QStringLiteral("MUTE");
    return list;
}

const QStringList &MaxLevel()
{
    static const QStringList list = Attenuations(62);
    return list;
}

// Entries count from 1 but indexes from 0, so "1" is at index 0.
const QStringList &Source()
{
    static const QStringList list = Numbered({}, 1, InputCount);
    return list;
}

// Fifteen steps of 2 from "+14" down to "-14"; index 7 is "0", as 14 - 2 * 7 = 0.
const QStringList &Eq()
{
    static const QStringList list = [] {
        QStringList l;
        for (int i = 0; i <= 14; ++i)
            l << Signed(14 - 2 * i);
        return l;
    }();
    return list;
}

const QStringList &PageTrigger()
{
    static const QStringList list{QStringLiteral("Off"), QStringLiteral("Vox"), QStringLiteral("Access")};
    return list;
}

// Twenty-five steps of 1 from "+12" to "-12", with "0" at index 12.
const QStringList &Gain()
{
    static const QStringList list = [] {
        QStringList l;
        for (int i = 0; i <= 24; ++i)
            l << Signed(12 - i);
        return l;
    }();
    return list;
}

// Sixteen steps of 8, from "0" to "120"; index 3 is "24".
const QStringList &ZoneOffset()
{
    static const QStringList list = [] {
        QStringList l;
        for (int i = 0; i < 16; ++i)
            l << QString::number(8 * i);
        return l;
    }();
    return list;
}

// Starts at 0, so here the index and the number shown are the same.
const QStringList &PagingMicOffset()
{
    static const QStringList list = Numbered({}, 0, 15);
    return list;
}

const QStringList &Attenuation()
{
    static const QStringList list = Attenuations(46);
    return list;
}

const QStringList &Time()
{
    static const QStringList list = Numbered({}, 1, 12);
    return list;
}

const QStringList &EmLevel()
{
    static const QStringList list = Attenuations(69);
    return list;
}

// "OFF" takes index 0, so input n is at index n and microphone n at InputCount + n.
const QStringList &EmSource()
{
    static const QStringList list = QStringList{QStringLiteral("OFF")}
                                    + Numbered(QStringLiteral("Input "), 1, InputCount)
                                    + Numbered(QStringLiteral("Mic "), 1, MicCount);
    return list;
}

const QStringList &PowerUpMode()
{
    static const QStringList list{QStringLiteral("Factory"), QStringLiteral("Default"), QStringLiteral("Last")};
    return list;
}

const QStringList &PriorityInput()
{
    static const QStringList list = QStringList{QStringLiteral("None")} + Lines();
    return list;
}

const QStringList &OutputType()
{
    static const QStringList list{QStringLiteral("Mono"), QStringLiteral("Stereo")};
    return list;
}

const QStringList &AccessContacts()
{
    static const QStringList list{QStringLiteral("Input"), QStringLiteral("Output")};
    return list;
}

const QStringList &MuteContacts()
{
    static const QStringList list{QStringLiteral("NO"), QStringLiteral("NC")};
    return list;
}

// The zones come first, so group n is at index ZoneCount + n - 1.
const QStringList &Outputs()
{
    static const QStringList list = Zones() + Numbered(QStringLiteral("Group "), 1, GroupCount);
    return list;
}

const QStringList &Inputs()
{
    static const QStringList list = Numbered(QStringLiteral("Input "), 1, InputCount);
    return list;
}

const QStringList &Zones()
{
    static const QStringList list = Numbered(QStringLiteral("Zone "), 1, ZoneCount);
    return list;
}

const QStringList &Lines()
{
    static const QStringList list = Numbered(QStringLiteral("Line "), 1, InputCount);
    return list;
}

const QStringList &Mics()
{
    static const QStringList list = Numbered(QStringLiteral("Mic "), 1, MicCount);
    return list;
}

bool InRange(const QStringList &list, int index)
{
    return index >= 0 && index < list.size();
}

// An index outside the list, such as -1, gives an empty text instead of reaching QStringList::at,
// which requires a valid index.
QString Text(const QStringList &list, int index)
{
    return InRange(list, index) ? list.at(index) : QString();
}

} // namespace Choices
