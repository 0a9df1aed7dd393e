#pragma once

#include <functional>
#include <memory>

#include <QIcon>
#include <QList>
#include <QStringList>
#include <QWidget>

#include "DeviceConfig.h"
#include "LevelRules.h"
#include "SettingTable.h"

class ListSearch;
class NoCoreDumps;
class PageScrollArea;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;

namespace Ui {
class ConfigPages;
}

// The four configuration pages (INPUTS, OUTPUTS, INSTALLER KEY, SYSTEM) and
// their edit handlers. They show and edit the configuration and editor state
// that the main window owns; every edit that counts as a change is reported
// through Edited(), which the main window turns into its modified mark.
// Edited() comes once the handler has stored all that the edit changed (a
// new limit and the level it moves), so that what changed can be told from
// the configuration then.
//
// Lists report only what the user picks; edits, check boxes and radio groups
// report every change. The show operations block all of these while they
// fill the controls, so showing an output never changes the configuration.
class ConfigPages final : public QWidget
{
    Q_OBJECT

public:
    ConfigPages(DeviceConfig &config, EditorState &state, QWidget *parent = nullptr);
    ~ConfigPages() override;

    void ShowOutputSettings();
    void ShowInputSettings();
    void ShowSystemSettings();

    // Brings up output `position` on the OUTPUTS page, or input `position`
    // on the INPUTS page, as a pick in that page's selector does.
    void ChooseOutput(int position);
    void ChooseInput(int position);
    enum class Page
    {
        Inputs,
        Outputs,
        InstallerKey,
        System,
    };
    // The page in front.
    Page CurrentPage() const;
    // Gives the keyboard to the first control of the page in front, so that
    // Tab and Ctrl+Tab work from the start.
    void FocusFirstControl();

    // Where the lists' keyboard search reads the time between keys
    // (milliseconds from a fixed start): a value typed into a list counts as
    // picked only once the search has ended (ListSearch).
    void SetTimeSource(std::function<qint64()> now);

    // Marks the entries of the zone and input selectors whose part differs
    // from what the mixer holds, or whose part it is not known to hold: an
    // icon and the note as the entry's tooltip; an empty note, no mark. The
    // entries' texts stay as they are. Twelve output notes, eight input ones.
    void ShowMixerMarks(const QStringList &outputNotes, const QStringList &inputNotes);
    // The note on an entry, empty when it has no mark.
    QString OutputMark(int position) const;
    QString InputMark(int position) const;

    QLineEdit *OldKeyEdit() const;
    QLineEdit *NewKeyEdit() const;
    QLineEdit *NewKeyRepeatEdit() const;
    // A rejected key is shown red until it is edited.
    static void SetKeyRejected(QLineEdit *edit, bool rejected);
    static bool IsKeyRejected(const QLineEdit *edit);

    // The pages scroll where they are given less room than they need: the
    // most room they may ask for, and what they ask for within it.
    void SetPageRoom(const QSize &room);
    QSize PagesAskFor() const;
    // Drops what the pages' layouts keep of their controls' sizes, which a
    // new look changes without telling the layouts of hidden pages.
    void Relayout();

signals:
    void Edited();
    // The pages' send buttons; the main window does the sending.
    void SendOutputClicked();
    void SendAllOutputsClicked();
    void SendInputClicked();
    void SendAllInputsClicked();
    void SendSystemClicked();
    void SendKeyClicked();

private:
    struct ListBinding
    {
        enum class Scope
        {
            Output, // the selected output's
            Input,  // the selected input's
            System,
        };
        QComboBox *Combo = nullptr;
        SettingField Field = SettingField::Name;
        Scope Of = Scope::System;
        // Stores the chosen index as it is (the level lists keep their
        // rules, the output type its own handler).
        bool StoresIndex = true;
    };
    QList<ListBinding> ListBindings() const;
    const SettingTable::Setting *BoundSetting(const ListBinding &binding) const;

    void KeepTitlesWhole();
    void FillLists();
    void GuardLists();
    void ConnectHandlers();
    void MarkModified() { emit Edited(); }

    OutputSettings &Output();
    static qint32 BitSet(const QList<QCheckBox *> &boxes);
    static void ShowBitSet(const QList<QCheckBox *> &boxes, qint32 bits);

    void ZoneSelectComboBoxChange(int index);
    void InputSelectComboBoxChange(int index);
    void ZoneEditChange(const QString &text);
    void InputEditChange(const QString &text);
    void LevelComboBoxChange(int index);
    void MaxLevelComboBoxChange(int index);
    void MinLevelComboBoxChange(int index);
    void ChooseLevel(LevelRules::LevelList list, int index);
    void MicEnableZoneCheckBoxClick();
    void MicPriorityZoneCheckBoxClick();
    void LineEnableCheckBoxClick();
    void GroupMemberCheckBoxClick();
    void GroupEnabledCheckBoxClick(bool checked);
    void MicGateCheckBoxClick();
    void OutputTypeComboBoxChange(int index);
    void AccessContactRadioGroupClick(int item);
    void EMContactsRadioGroupClick(int item);
    void KeyEditChange(QLineEdit *edit);

    DeviceConfig &m_config;
    EditorState &m_state;
    std::unique_ptr<Ui::ConfigPages> m_ui;
    // Held while any key edit holds text.
    std::unique_ptr<NoCoreDumps> m_noCoreDumps;
    QList<QCheckBox *> m_groupMembers;
    QList<QCheckBox *> m_lineEnables;
    QList<QCheckBox *> m_micEnables;
    QList<QCheckBox *> m_micPriorities;
    QList<QCheckBox *> m_micGates;
    QButtonGroup *m_accessContacts;
    QButtonGroup *m_emContacts;
    QIcon m_markIcon;
    QIcon m_blankIcon;
    ListSearch *m_search = nullptr;
    // Made once the pages need more room than they are given.
    PageScrollArea *m_scroll = nullptr;
};
