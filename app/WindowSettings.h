#pragma once

#include <optional>

#include <QObject>
#include <QString>

#include "SettingValue.h"

class ConfigPages;
class FileController;
class PortController;
class QAction;
class QMainWindow;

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

// The window's values between runs: at start the port they name is checked
// and opened, the skin and the place taken and the Open dialog's file name
// kept; when the window closes they are written as they stand.
class WindowSettings final : public QObject
{
    Q_OBJECT

public:
    struct Window
    {
        QMainWindow &Widget;
        ConfigPages &Pages;
        PortController &Ports;
        FileController &Files;
        QAction *SkinItem;
    };

    WindowSettings(const Window &window, QObject *parent);

    void Load();
    void Save() const;

private:
    Window m_window;
};
