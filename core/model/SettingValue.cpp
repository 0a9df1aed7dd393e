#include "SettingValue.h"

#include <QSettings>
#include <QVariant>

// The per-user INI file holds every value as text, so a number is whatever
// converts as a whole.
template <>
std::optional<int> SettingValue<int>::Read(const QSettings &settings) const
{
    const QVariant value = settings.value(m_key);
    bool ok = false;
    int n = 0;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        n = value.toInt(&ok);
        break;
    case QMetaType::QString:
        n = value.toString().trimmed().toInt(&ok);
        break;
    default:
        break;
    }
    return ok ? std::optional<int>(n) : std::nullopt;
}

template <>
std::optional<QString> SettingValue<QString>::Read(const QSettings &settings) const
{
    const QVariant value = settings.value(m_key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

template <typename T>
void SettingValue<T>::Write(QSettings &settings, const T &value) const
{
    settings.setValue(m_key, value);
}

template class SettingValue<int>;
template class SettingValue<QString>;
