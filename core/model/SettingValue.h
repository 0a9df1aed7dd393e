#pragma once

#include <optional>

#include <QString>

class QSettings;

// One value the program keeps between runs: its key and its type, named
// once. A value that exists with a type other than the one it is written
// with is read as missing, so one bad value costs that value alone.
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
    // Takes the value out of the store: read as missing from then on.
    void Remove(QSettings &settings) const;

private:
    QString m_key;
};
