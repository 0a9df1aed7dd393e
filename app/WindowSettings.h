#pragma once

#include <optional>

#include <QString>

#include "SettingValue.h"

// The window's values, as they stand in the store; a value not there is
// empty. Write() writes only the ones that are set.
struct WindowValues
{
    std::optional<QString> Port; // "COM1" ... "COM4"
    std::optional<int> Skin;     // 1 on, 0 off
    std::optional<int> Xpos;
    std::optional<int> Ypos;
    std::optional<QString> Path; // the Open dialog's file name

    static WindowValues Read();
    void Write() const;
};
