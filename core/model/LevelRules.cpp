/*
 * Applies one choice to an output's level and limits, using indices where a larger number is
 * quieter.
 */
#include "LevelRules.h"

#include "Choices.h"

namespace LevelRules {

namespace {

// The index the page's list shows for a stored value.
qint32 Shown(const QStringList &list, qint32 stored)
{
    return Choices::InRange(list, stored) ? stored : -1;
}

} // namespace

void Choose(OutputSettings &output, LevelList list, qint32 chosen)
{
    const qint32 level = Shown(Choices::Level(), output.Level);
    const qint32 max = Shown(Choices::MaxLevel(), output.MaxLevel);
    const qint32 min = Shown(Choices::Level(), output.MinLevel);

    switch (list) {
    case LevelList::Level: {
        qint32 clamped = chosen;
        // With a maximum of 10 and a minimum of 40, a choice of 5 is stored as 10.
        if (clamped < max)
            clamped = max;
        if (clamped > min)
            clamped = min;
        output.Level = clamped;
        return;
    }
    case LevelList::MaxLevel: {
        qint32 newMax = chosen;
        // A minimum of 20 turns a choice of 30 into 19, and a level of 10 then moves to 19. At
        // minimum 0 both limits are 0, as -1 is no entry.
        if (newMax >= min)
            newMax = min == 0 ? 0 : min - 1;
        output.MaxLevel = newMax;
        if (level < newMax)
            output.Level = newMax;
        return;
    }
    case LevelList::MinLevel: {
        // A maximum of 20 turns a choice of 15 into 21.
        qint32 newMin = chosen;
        // Against a maximum of -61 dB or quieter only muted is quieter still.
        if (newMin <= max)
            newMin = max >= MutedLevel - 1 ? MutedLevel : max + 1;
        output.MinLevel = newMin;
        if (level > newMin)
            output.Level = newMin;
        return;
    }
    }
}

} // namespace LevelRules
