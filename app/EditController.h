#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include "CopyZoneSettingsDialog.h"
#include "DeviceConfig.h"
#include "EditHistory.h"

class ConfigPages;
class QAction;
class QWidget;

// The Edit menu: undo, redo, Cut, Copy and Paste on the text box that has
// the focus, and Copy Zone Settings To.... Every edit on
// the pages is a step, named by the setting it changed ("Zone 3 Level");
// a read-back, a file opened, New and a copy are one step each, named by
// the window. An undo, a redo and a copy put their values on the pages and
// then report Changed(), which the window takes as an edit of the user's:
// the modified mark, and with Live on the settings that changed go to the
// mixer, the old value after an undo.
//
// While a name edit has the focus its own undo takes Ctrl+Z (a line edit
// claims the key before any shortcut of the window); the typing is one
// step here, ended when the focus leaves the edit.
class EditController final : public QObject
{
    Q_OBJECT

public:
    // What the controller works on, all the window's. The texts of Undo
    // and Redo name the step they would take; they are enabled only while
    // there is one.
    struct Parts
    {
        DeviceConfig &Config;
        const EditorState &State;
        ConfigPages &Pages;
        QAction *Undo;
        QAction *Redo;
    };

    enum class TextCommand
    {
        Cut,
        Copy,
        Paste,
    };
    // On whatever text box has the focus: the pages' edits, the log.
    static void OnFocusedText(TextCommand command);

    // `window` is where the dialog stands.
    EditController(const Parts &parts, QWidget *window);
    ~EditController() override;

    // The configuration was given other values as a whole (a read-back, a
    // file, New, the mixer's values taken): one step named `text`.
    void Replaced(const QString &text);

    void Undo();
    void Redo();
    // Asks which zones and groups get which settings of the output shown,
    // then copies them as one step ("Copy Zone 1 To").
    void CopyZoneSettings();

    const EditHistory &History() const { return m_history; }
    // The dialog of the last copy; none before the first.
    CopyZoneSettingsDialog *CopyDialog() const { return m_copyDialog; }

signals:
    // An undo, a redo or a copy has changed the configuration and the pages
    // show it.
    void Changed();

private:
    void PagesEdited();
    void Apply(const DeviceConfig &config);
    void ShowSteps();

    DeviceConfig &m_config;
    const EditorState &m_state;
    ConfigPages &m_pages;
    QAction *m_undo;
    QAction *m_redo;
    QWidget *m_window;
    EditHistory m_history;
    // The configuration as the last step left it.
    DeviceConfig m_last;
    QPointer<CopyZoneSettingsDialog> m_copyDialog;
};
