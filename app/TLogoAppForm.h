#pragma once

#include <memory>

#include <QMainWindow>
#include <QString>

#include "DeviceConfig.h"

class ConfigPages;
class QAction;
class QActionGroup;
class LineWorker;

namespace Ui {
class TLogoAppForm;
}

// The main window: owns the configuration and the editor state, the pages,
// the port, the window settings and the menus for the whole run.
class TLogoAppForm final : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr int ClientWidth = 632;
    static constexpr int ClientHeight = 434;

    explicit TLogoAppForm(QWidget *parent = nullptr);
    ~TLogoAppForm() override;

    void ResetToDefaults();
    void ShowOutputSettings();
    void ShowInputSettings();
    void ShowSystemSettings();
    void MarkModified();
    void ClearModified();

    void LoadWindowSettings();
    void SaveWindowSettings();

    DeviceConfig &Config() { return m_config; }
    EditorState &State() { return m_state; }
    ConfigPages &Pages() { return *m_pages; }
    LineWorker &Worker() { return *m_worker; }
    bool IsSkinOn() const;
    // The port whose Port menu item is checked, 1-4, or 0 when none is.
    int CheckedPort() const;

    QString ConfigFileName;
    QString ExportFileName;
    QString BaseCaption;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void ComMenuItemClick(int port);
    void ShowSkinMenuClick(bool checked);
    void PortDevicesMenuItemClick();
    void EditAction(const char *slot);
    void FormCloseQuery(bool &canClose);

    void CheckPortItem(int port);
    bool OpenPort(int port);
    static void ApplySkin(bool on);
    void PlaceOnFirstScreen();

    std::unique_ptr<Ui::TLogoAppForm> m_ui;
    DeviceConfig m_config;
    EditorState m_state;
    ConfigPages *m_pages;
    QActionGroup *m_portItems;
    // The one thread that holds the port and talks to the mixer.
    LineWorker *m_worker;
    // The Open dialog's file name, kept between runs as "Path".
    QString m_openPath;
};
