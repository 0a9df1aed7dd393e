#pragma once

#include "DeviceConfig.h"

// What a choice in one of an output's three level lists does to the other
// two: the level stays between the maximum and the minimum, and the maximum
// stays louder than the minimum. Indices: a smaller index is louder (see
// Choices::Level and Choices::MaxLevel).
namespace LevelRules {

enum class LevelList
{
    Level,
    MaxLevel,
    MinLevel,
};

// The user chose entry `chosen` of `list` for `output`. Stores what the rule
// makes of it, and moves the level when a new limit leaves it outside; the
// other fields are left alone. A stored index outside its list takes part as
// -1, as the page shows such a value with no entry chosen.
void Choose(OutputSettings &output, LevelList list, qint32 chosen);

} // namespace LevelRules
