// The reply grammar fed arbitrary replies and arbitrary positions.
//
// Input: one byte that picks the positions and the choice list, then the
// reply. Markers are cut from the reply itself (its first bytes), so the
// fuzzer can make them occur or not.

#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QStringList>

#include "Choices.h"
#include "FuzzCheck.h"
#include "ReplyGrammar.h"

using namespace ReplyGrammar;

namespace {

const QList<const QStringList *> &Lists()
{
    static const QList<const QStringList *> lists{
        &Choices::Level(),       &Choices::MaxLevel(), &Choices::Source(),     &Choices::Eq(),
        &Choices::PageTrigger(), &Choices::Gain(),     &Choices::ZoneOffset(), &Choices::PagingMicOffset(),
        &Choices::Attenuation(), &Choices::Time(),     &Choices::EmLevel(),    &Choices::EmSource()};
    return lists;
}

// A signed position from a byte, reaching a little past both ends.
qsizetype Position(std::uint8_t byte, qsizetype size)
{
    return qsizetype(byte % (size + 8)) - 4;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 3)
        return 0;
    const std::uint8_t pick = data[0];
    const std::uint8_t startByte = data[1];
    const QByteArray reply(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));

    const qsizetype start = Position(startByte, reply.size());
    const qsizetype length = Position(pick, reply.size());
    const QByteArray part = Take(reply, start, length);
    FUZZ_CHECK(part.size() <= qMax<qsizetype>(length, 0));
    FUZZ_CHECK(part.isEmpty() || reply.mid(qMax<qsizetype>(start, 1) - 1, part.size()) == part);

    // Every query skips a lead-in of at least one character.
    const QByteArray tail = TailField(reply, int(start));
    if (start >= 1)
        FUZZ_CHECK(tail.size() <= qMax<qsizetype>(reply.size() - start - 1, 0));

    const QByteArray marker = reply.left(1 + pick % 4);
    const QByteArray endMarker = reply.mid(pick % 7, 1 + startByte % 3);
    const QByteArray field = MarkedField(reply, marker, int(startByte % 12), endMarker);
    FUZZ_CHECK(field.isEmpty() || reply.contains(field));
    FUZZ_CHECK(CharAt(reply, start).size() <= 1);
    const qsizetype at = MarkerPosition(reply, marker);
    FUZZ_CHECK(at >= 0 && at <= reply.size());

    const QStringList &list = *Lists().at(pick % Lists().size());
    for (const QByteArray &value : {reply, tail, field}) {
        const int index = ChoiceIndex(list, value);
        FUZZ_CHECK(index >= -1 && index < list.size());
        if (index >= 0)
            FUZZ_CHECK(list.at(index).compare(QString::fromLatin1(value), Qt::CaseInsensitive) == 0);
        const int negative = NegativeChoiceIndex(list, value);
        FUZZ_CHECK(negative >= -1 && negative < list.size());

        if (const std::optional<qint32> number = ToInteger(value)) {
            // Whatever reads as a number reads back from its own digits.
            FUZZ_CHECK(ToInteger(QByteArray::number(*number)) == number);
        }
        (void)ToVersionNumber(value);
        const GroupMembership group = ParseGroupMembers(value);
        FUZZ_CHECK(group.Members >= 0 && group.Members <= 0xFF);
        FUZZ_CHECK(!(value == "empty" && (group.Enabled || group.Members)));
        (void)ZoneOffsetValue(value);
    }
    return 0;
}
