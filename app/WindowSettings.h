#pragma once

#include <optional>

#include <QObject>
#include <QString>

class ConfigPages;
class FileController;
class PortController;
class QAction;
class QMainWindow;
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
