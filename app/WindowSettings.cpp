/*
 * Carries the port, the skin, the window's place and the Open dialog's file name from one run to
 * the next. Load reads the stored values in one go and applies those present; Save collects the
 * current ones and writes them. An empty optional stands for a value not stored, and writing skips
 * it.
 */
#include "WindowSettings.h"

#include <QAction>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QSettings>

#include "ConfigPages.h"
#include "FileController.h"
#include "PortController.h"
#include "PortNames.h"
#include "SettingsStore.h"
#include "WindowGeometry.h"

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
    // Filled by position, in the order the members are declared: swapping Xpos and Ypos would
    // still compile.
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

WindowSettings::WindowSettings(const Window &window, QObject *parent)
    : QObject(parent)
    , m_window(window)
{
}

void WindowSettings::Load()
{
    const WindowValues stored = WindowValues::Read();
    // Only the exact names count; "com2" is not a port here.
    for (int n = FirstPortNumber; stored.Port && n <= LastPortNumber; ++n) {
        if (*stored.Port == PortName(n)) {
            m_window.Ports.CheckPortItem(n);
            m_window.Ports.OpenPort(n);
        }
    }
    if (stored.Skin) {
        // setChecked signals only a change of state, so the skin is also applied explicitly below.
        m_window.SkinItem->setChecked(*stored.Skin != 0);
        WindowGeometry::ApplySkin(*stored.Skin != 0);
        m_window.Pages.Relayout();
    }
    if (stored.Xpos) {
        m_window.Widget.move(*stored.Xpos, m_window.Widget.y());
    } else {
        // Only Xpos is set, so this write leaves the other keys alone.
        WindowValues start;
        start.Xpos = m_window.Widget.x();
        start.Write();
    }
    if (stored.Ypos) {
        const QScreen *primary = QGuiApplication::primaryScreen();
        // On a primary screen 1080 high a stored 1080 is taken and 1081 is ignored; negative
        // values pass.
        if (primary && primary->geometry().height() >= *stored.Ypos)
            m_window.Widget.move(m_window.Widget.x(), *stored.Ypos);
    }
    if (stored.Path)
        m_window.Files.SetOpenPath(*stored.Path);
}

void WindowSettings::Save() const
{
    WindowValues values;
    // On 0 Port stays empty, so a name stored earlier is kept.
    if (const int port = m_window.Ports.CheckedPort())
        values.Port = PortName(port);
    values.Skin = m_window.SkinItem->isChecked() ? 1 : 0;
    values.Xpos = m_window.Widget.x();
    values.Ypos = m_window.Widget.y();
    values.Path = m_window.Files.OpenPath();
    values.Write();
}
