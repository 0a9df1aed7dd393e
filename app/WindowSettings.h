#pragma once

#include <optional>

#include <QString>

class QSettings;

// One value the program keeps between runs: its key and its type, named once.
// A value that exists with a type other than the one it is written with is
// read as missing.
template <typename T>
class SettingValue
{
public:
    explicit SettingValue(QString key)
        : m_key(std::move(key))
    {
    }

    std::optional<T> Read(const QSettings &settings) const;
    void Write(QSettings &settings, const T &value) const;

private:
    QString m_key;
};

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
