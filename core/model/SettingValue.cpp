#include "SettingValue.h"

#include <QSettings>
#include <QStringList>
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

// A list of one is kept in the INI file as plain text, and comes back as
// text; whatever else the store holds there reads as no list.
template <>
std::optional<QStringList> SettingValue<QStringList>::Read(const QSettings &settings) const
{
    const QVariant value = settings.value(m_key);
    if (!value.isValid())
        return std::nullopt;
    return value.toStringList();
}

template <typename T>
void SettingValue<T>::Write(QSettings &settings, const T &value) const
{
    settings.setValue(m_key, value);
}

template <typename T>
void SettingValue<T>::Remove(QSettings &settings) const
{
    settings.remove(m_key);
}

template class SettingValue<int>;
template class SettingValue<QString>;
template class SettingValue<QStringList>;
