#include "WindowSettings.h"

#include <QSettings>

#include "SettingsStore.h"

namespace {

const SettingValue<QString> PortKey(QStringLiteral("Port"));
const SettingValue<int> SkinKey(QStringLiteral("Skin"));
const SettingValue<int> XposKey(QStringLiteral("Xpos"));
const SettingValue<int> YposKey(QStringLiteral("Ypos"));
const SettingValue<QString> PathKey(QStringLiteral("Path"));

template <typename T>
void WriteIfSet(QSettings &settings, const SettingValue<T> &key, const std::optional<T> &value)
{
    if (value)
        key.Write(settings, *value);
}

} // namespace

WindowValues WindowValues::Read()
{
    const QSettings settings = SettingsStore();
    return {PortKey.Read(settings), SkinKey.Read(settings), XposKey.Read(settings), YposKey.Read(settings),
            PathKey.Read(settings)};
}

void WindowValues::Write() const
{
    QSettings settings = SettingsStore();
    WriteIfSet(settings, PortKey, Port);
    WriteIfSet(settings, SkinKey, Skin);
    WriteIfSet(settings, XposKey, Xpos);
    WriteIfSet(settings, YposKey, Ypos);
    WriteIfSet(settings, PathKey, Path);
    settings.sync();
}
