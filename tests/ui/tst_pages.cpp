// The configuration pages on their own: what the edit handlers store, when
// they count as a change, the level and priority rules and the visibility
// per output kind, driven through the real controls.

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontDatabase>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QWheelEvent>

#include "Choices.h"
#include "ConfigPages.h"
#include "DeviceConfig.h"
#include "Secrets.h"

using SystemField = qint32 SystemSettings::*;
// Lets a pointer to a member of SystemSettings travel in a QVariant, which is how addColumn() and
// QFETCH pass test data. systemLists() uses it to name the field a list should write.
Q_DECLARE_METATYPE(SystemField)

class TestPages : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void levelRules_data();
    void levelRules();
    void groupLevelClampedByHiddenLists();
    void priorityRule();
    void alwaysAgainstIfChanged_data();
    void alwaysAgainstIfChanged();
    void systemLists_data();
    void systemLists();
    void radioGroupsAndGates();
    void visibility_data();
    void visibility();
    void showingAnOutputChangesNothing();
    void nameEdits();
    void keyEdits();
    void wheelTurnsOnlyAFocusedList_data();
    void wheelTurnsOnlyAFocusedList();
    void longListsScroll_data();
    void longListsScroll();

private:
    template <typename T>
    T *Find(const char *name) const
    {
        // Searches by type and object name together, so a control of another type under the right
        // name is not found either. Stopping with the name is clearer than a crash on the null
        // pointer.
        T *w = m_pages->findChild<T *>(QLatin1String(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }
    // What the list does when the user picks an entry.
    void Choose(const char *combo, int index)
    {
        QComboBox *c = Find<QComboBox>(combo);
        // setCurrentIndex() alone does not emit activated, the signal Qt keeps for a choice by the
        // user. It is sent by hand afterwards, and also when the entry was already current, just
        // as a real pick would do.
        c->setCurrentIndex(index);
        emit c->activated(index);
    }
    // Entries 0 to 7 are the zones, 8 to 11 the groups.
    void SelectOutput(int o) { Choose("ZoneSelectComboBox", o); }
    // On the box or the circle: a check box or radio button wider than its
    // caption takes clicks only there and on the caption.
    void Click(const char *name)
    {
        QAbstractButton *button = Find<QAbstractButton>(name);
        // Half the height is used for both coordinates, which lands on the box at the left end:
        // for a button 20 pixels high that is the point (10, 10), however wide the button is.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->height() / 2, button->height() / 2));
    }

    // The pages work directly on this object and on m_state. Tests change them behind the pages'
    // back and then call a Show function, and they read edits from here without asking the pages.
    // Both must therefore outlive m_pages.
    DeviceConfig m_config;
    EditorState m_state;
    ConfigPages *m_pages = nullptr;
    // Counts the Edited signals since the end of init(). A count of zero means that nothing was
    // reported as a change.
    QSignalSpy *m_edited = nullptr;
};

// Runs before every test and every data row, so each starts from the default configuration with
// new controls.
void TestPages::init()
{
    m_config = DeviceConfig{};
    m_state = EditorState{};
    m_pages = new ConfigPages(m_config, m_state);
    m_pages->ShowOutputSettings();
    m_pages->ShowInputSettings();
    m_pages->ShowSystemSettings();
    m_pages->show();
    // Clicks and checks of visibility need a window that is really on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_pages));
    // Created last, so whatever is emitted while the controls are first filled is not counted and
    // each test begins at zero.
    m_edited = new QSignalSpy(m_pages, &ConfigPages::Edited);
}

// Also runs after a test that failed, so the next one does not inherit its window.
void TestPages::cleanup()
{
    delete m_edited;
    delete m_pages;
    m_pages = nullptr;
}

void TestPages::levelRules_data()
{
    // Three starting values, the list and the entry picked in it, then the three values that must
    // result. A larger index is quieter, so the rule reads max <= level <= min in indices.
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<int>("expectedMax");
    QTest::addColumn<int>("expectedMin");
    QTest::addColumn<int>("expectedLevel");

    // Indices: i = -i dB, 62 = MUTE on level and minimum, -62 dB on maximum.
    QTest::newRow("level louder than max") << 20 << 62 << 30 << "level" << 10 << 20 << 62 << 20;
    // A level outside the limits is brought to the nearer one: MUTE, 62, lies beyond the minimum
    // of 40 and becomes 40.
    QTest::newRow("level MUTE below min") << 0 << 40 << 30 << "level" << 62 << 0 << 40 << 40;
    QTest::newRow("level between") << 10 << 50 << 30 << "level" << 25 << 10 << 50 << 25;
    // The maximum must stay louder than the minimum. Picking 30 against a minimum of 30 gives 29,
    // one step louder, and the level of 30 still fits.
    QTest::newRow("max equal to min") << 0 << 30 << 30 << "max" << 30 << 29 << 30 << 30;
    QTest::newRow("max quieter than min") << 0 << 30 << 30 << "max" << 45 << 29 << 30 << 30;
    // One step louder than 0 dB would be index -1, so the maximum stops at 0. This is one of two
    // cases in which both limits may be equal.
    QTest::newRow("max against min 0 dB") << 0 << 0 << 0 << "max" << 5 << 0 << 0 << 0;
    // Here the limit wins over the level: the level of 10 is louder than the new maximum and
    // follows it to 20. Moving a limit away, as in the next row, leaves the level where it was.
    QTest::newRow("max quieter than level") << 0 << 62 << 10 << "max" << 20 << 20 << 62 << 20;
    QTest::newRow("max louder keeps level") << 20 << 62 << 30 << "max" << 5 << 5 << 62 << 30;
    // The mirror image of the maximum's rule: the minimum ends one step quieter than the maximum,
    // at 31, and the level of 40, now below it, is raised to 31.
    QTest::newRow("min equal to max") << 30 << 62 << 40 << "min" << 30 << 30 << 31 << 31;
    QTest::newRow("min louder than max") << 30 << 62 << 40 << "min" << 10 << 30 << 31 << 31;
    QTest::newRow("min against max -61") << 61 << 62 << 61 << "min" << 50 << 61 << 62 << 61;
    // One step quieter than 62 would be past the end of the list, so the minimum stays at 62,
    // equal to the maximum.
    QTest::newRow("min against max -62") << 62 << 62 << 62 << "min" << 0 << 62 << 62 << 62;
    QTest::newRow("min louder than level") << 0 << 62 << 50 << "min" << 40 << 0 << 40 << 40;
    QTest::newRow("min quieter keeps level") << 0 << 40 << 30 << "min" << 50 << 0 << 50 << 30;
}

void TestPages::levelRules()
{
    QFETCH(int, max);
    QFETCH(int, min);
    QFETCH(int, level);
    QFETCH(QString, list);
    QFETCH(int, chosen);
    QFETCH(int, expectedMax);
    QFETCH(int, expectedMin);
    QFETCH(int, expectedLevel);

    // The output is selected in the state and its values are written directly, so no rule touches
    // the starting values. ShowOutputSettings() then brings them into the lists, and only the pick
    // below goes through a handler.
    m_state.SelectedOutput = 3;
    OutputSettings &out = m_config.Outputs[3];
    out.MaxLevel = max;
    out.MinLevel = min;
    out.Level = level;
    m_pages->ShowOutputSettings();

    const char *combo = list == "level" ? "LevelComboBox" : list == "max" ? "MaxLevelComboBox" : "MinLevelComboBox";
    Choose(combo, chosen);

    QCOMPARE(out.MaxLevel, expectedMax);
    QCOMPARE(out.MinLevel, expectedMin);
    QCOMPARE(out.Level, expectedLevel);
    // The lists are checked as well as the record: a corrected value must also appear in its list,
    // otherwise the page would show something other than what is stored.
    QCOMPARE(Find<QComboBox>("MaxLevelComboBox")->currentIndex(), expectedMax);
    QCOMPARE(Find<QComboBox>("MinLevelComboBox")->currentIndex(), expectedMin);
    QCOMPARE(Find<QComboBox>("LevelComboBox")->currentIndex(), expectedLevel);
    // A pick that is corrected back to the old value counts too, as with the maximum against a
    // minimum of 0 dB. The exact number is left open because one pick may adjust several settings.
    QVERIFY(m_edited->count() >= 1);
    // Only the shown output changes.
    QCOMPARE(m_config.Outputs[2], DeviceConfig{}.Outputs[2]);
}

// A group shows no limits, yet the ones stored for it still bind its level. The limits are written
// before the group is selected, so they are loaded along with it.
void TestPages::groupLevelClampedByHiddenLists()
{
    m_config.Outputs[9].MaxLevel = 20;
    m_config.Outputs[9].MinLevel = 40;
    m_config.Outputs[9].Level = 30;
    SelectOutput(9);
    // isHidden() tells that the box itself was hidden; isVisible() would be false anyway while
    // another page is in front.
    QVERIFY(Find<QGroupBox>("MaxLevelGroupBox")->isHidden());
    Choose("LevelComboBox", 62);
    QCOMPARE(m_config.Outputs[9].Level, 40);
    Choose("LevelComboBox", 0);
    QCOMPARE(m_config.Outputs[9].Level, 20);
}

void TestPages::priorityRule()
{
    OutputSettings &zone1 = m_config.Outputs[0];
    // A new zone 1 has only its own microphone enabled, the lowest bit, and the clicks below start
    // from there.
    QCOMPARE(zone1.MicEnables, 0x1);

    // Mic 2 is not enabled in zone 1: its priority cannot be set, and since
    // nothing changed nothing is marked.
    Click("MicPriorityZoneCheckBox2");
    // The click does toggle the box at first, so the handler has to uncheck it again; the refused
    // priority must not remain on show.
    QVERIFY(!Find<QCheckBox>("MicPriorityZoneCheckBox2")->isChecked());
    QCOMPARE(zone1.MicPriorities, 0);
    QCOMPARE(m_edited->count(), 0);

    Click("MicPriorityZoneCheckBox1");
    QCOMPARE(zone1.MicPriorities, 0x1);
    QCOMPARE(m_edited->count(), 1);

    // Unchecking an enable leaves the priority until a priority box is clicked.
    Click("MicEnableZoneCheckBox1");
    QCOMPARE(zone1.MicEnables, 0);
    // The two masks are not kept in step here: microphone 1 now has a priority without being
    // enabled.
    QCOMPARE(zone1.MicPriorities, 0x1);
    Click("MicEnableZoneCheckBox3");
    Click("MicPriorityZoneCheckBox3");
    // A click on any priority box cuts the whole mask down to the enabled microphones. With 0x1
    // left over and 0x4 added, only 0x4 survives because microphone 3 alone is enabled.
    QCOMPARE(zone1.MicPriorities, 0x4);
    QVERIFY(!Find<QCheckBox>("MicPriorityZoneCheckBox1")->isChecked());
}

void TestPages::alwaysAgainstIfChanged_data()
{
    QTest::addColumn<QString>("control");
    // For the lists this is the entry that a default configuration already shows, so picking it
    // stores the same value again. Gain 12 is 0 dB.
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("marks");

    // Lists count every pick as a change, also of the entry already shown.
    QTest::newRow("same source") << "SourceComboBox" << 0 << true;
    QTest::newRow("same gain") << "InputGainComboBox" << 12 << true;
    QTest::newRow("same treble") << "TrebleComboBox" << 7 << true;
    QTest::newRow("same power up mode") << "PowerUpModeComboBox" << 0 << true;
    QTest::newRow("same output type") << "OutputTypeComboBox" << 1 << true;
    // Selectors only choose what is shown.
    QTest::newRow("zone select") << "ZoneSelectComboBox" << 5 << false;
    QTest::newRow("input select") << "InputSelectComboBox" << 3 << false;
}

void TestPages::alwaysAgainstIfChanged()
{
    QFETCH(QString, control);
    QFETCH(int, value);
    QFETCH(bool, marks);
    const DeviceConfig before = m_config;
    Choose(control.toLatin1().constData(), value);
    // Only whether a change was reported is compared, not how often.
    QCOMPARE(m_edited->count() > 0, marks);
    // Holds for both kinds of control. A list stores the value it already had, and a selector
    // changes which output or input is shown, not the configuration.
    QCOMPARE(m_config, before);
}

void TestPages::systemLists_data()
{
    QTest::addColumn<QString>("control");
    // Which member of SystemSettings the list must write; the value stored is the index of the
    // entry itself.
    QTest::addColumn<SystemField>("field");
    QTest::addColumn<int>("index");

    QTest::newRow("mic attenuation") << "MicPriorityAttenuationComboBox" << &SystemSettings::MicPriorityAttenuation
                                     << 46;
    QTest::newRow("mic hold") << "MicPriorityHoldComboBox" << &SystemSettings::MicPriorityHold << 11;
    QTest::newRow("mic release") << "MicPriorityReleaseComboBox" << &SystemSettings::MicPriorityRelease << 5;
    QTest::newRow("txva") << "TXVAOffsetComboBox" << &SystemSettings::PagingMicOffset << 15;
    QTest::newRow("pm attenuation") << "PMPriorityAttenuationComboBox" << &SystemSettings::PMPriorityAttenuation << 0;
    QTest::newRow("pm hold") << "PMPriorityHoldComboBox" << &SystemSettings::PMPriorityHold << 7;
    QTest::newRow("pm release") << "PMPriorityReleaseComboBox" << &SystemSettings::PMPriorityRelease << 9;
    QTest::newRow("line hold") << "LinePriorityHoldComboBox" << &SystemSettings::LinePriorityHold << 1;
    QTest::newRow("line release") << "LinePriorityReleaseComboBox" << &SystemSettings::LinePriorityRelease << 11;
    QTest::newRow("power up") << "PowerUpModeComboBox" << &SystemSettings::PowerUpMode << 2;
    QTest::newRow("hlx") << "HLXOffsetComboBox" << &SystemSettings::ZoneOffset << 15;
    // The last of the list's 70 entries.
    QTest::newRow("em level") << "EMLevelComboBox" << &SystemSettings::EMLevel << 69;
    QTest::newRow("em source") << "EMSourceComboBox" << &SystemSettings::EMSource << 9;
}

void TestPages::systemLists()
{
    QFETCH(QString, control);
    QFETCH(SystemField, field);
    QFETCH(int, index);
    Choose(control.toLatin1().constData(), index);
    QCOMPARE(m_config.System.*field, index);
    QCOMPARE(m_edited->count(), 1);
    // Nothing else in the system settings moved.
    SystemSettings expected;
    // Default settings with just this field changed. Comparing the whole record catches a handler
    // that writes a second field or the wrong one.
    expected.*field = index;
    QCOMPARE(m_config.System, expected);
}

void TestPages::radioGroupsAndGates()
{
    Click("AccessContactRadio1");
    // The second radio button stands for false and the first for true, here and for the mute
    // contacts below.
    QCOMPARE(m_config.System.AccessContactsInput, false);
    Click("EMContactsRadio1");
    QCOMPARE(m_config.System.MuteContactsNO, false);
    Click("MicGateCheckBox3");
    // All four gates are on at first, 0x0F; clicking the third clears bit 2 and leaves 0x0B.
    QCOMPARE(m_config.System.MicGates, 0x0B);
    QCOMPARE(m_edited->count(), 3);

    // The record is replaced without the pages knowing, so they must be told to show it again.
    m_config.System = SystemSettings{};
    m_pages->ShowSystemSettings();
    QVERIFY(Find<QRadioButton>("AccessContactRadio0")->isChecked());
    QVERIFY(Find<QRadioButton>("EMContactsRadio0")->isChecked());
    QVERIFY(Find<QCheckBox>("MicGateCheckBox3")->isChecked());
    // Still the three clicks from above: filling the controls from the record must not count as an
    // edit.
    QCOMPARE(m_edited->count(), 3);
}

void TestPages::visibility_data()
{
    QTest::addColumn<int>("output");
    QTest::addColumn<bool>("zone");
    // Only zones 1 and 2 can choose their output type. Zone 3 shows the list but greyed, and for
    // groups the whole box is hidden.
    QTest::addColumn<bool>("typeEnabled");
    QTest::addColumn<QString>("label");

    QTest::newRow("zone 1") << 0 << true << true << "Zone name";
    QTest::newRow("zone 2") << 1 << true << true << "Zone name";
    QTest::newRow("zone 3") << 2 << true << false << "Zone name";
    QTest::newRow("zone 8") << 7 << true << false << "Zone name";
    QTest::newRow("group 1") << 8 << false << false << "Group name";
    QTest::newRow("group 4") << 11 << false << false << "Group name";
}

void TestPages::visibility()
{
    QFETCH(int, output);
    QFETCH(bool, zone);
    QFETCH(bool, typeEnabled);
    QFETCH(QString, label);

    // A stereo mark on a zone that cannot be stereo is shown as "Mono" and kept.
    m_config.Outputs[output].Stereo = true;
    // isVisible() is false for everything on a page that is not in front, so the outputs page has
    // to be chosen before anything is checked.
    Find<QTabWidget>("PageControl")->setCurrentIndex(1);
    SelectOutput(output);

    for (const char *box :
         {"OutputTypeGroupBox", "EqGroupBox", "PageTriggerGroupBox", "MaxLevelGroupBox", "MinLevelGroupBox"})
        QCOMPARE(Find<QGroupBox>(box)->isVisible(), zone);
    // Exactly the opposite of the boxes above: one page serves both kinds of output and swaps
    // these parts.
    QCOMPARE(Find<QGroupBox>("GroupMembersGroupBox")->isVisible(), !zone);
    QCOMPARE(Find<QCheckBox>("GroupEnabledCheckBox")->isVisible(), !zone);
    QCOMPARE(Find<QLabel>("ZoneLabel")->text(), label);
    if (zone) {
        QComboBox *type = Find<QComboBox>("OutputTypeComboBox");
        QCOMPARE(type->isEnabled(), typeEnabled);
        // The stored mark is true in every row, so "Mono" for zones 3 and 8 comes from the zone
        // and not from the record.
        QCOMPARE(type->currentText(), typeEnabled ? QStringLiteral("Stereo") : QStringLiteral("Mono"));
    }
    QCOMPARE(m_config.Outputs[output].Stereo, true);
    QCOMPARE(m_edited->count(), 0);
}

void TestPages::showingAnOutputChangesNothing()
{
    // Values that differ from what is shown in every box, and a priority on a
    // microphone that is not enabled there, which the priority rule would clear.
    OutputSettings &group = m_config.Outputs[10];
    // Bit 1 is microphone 2, while the priorities 0x9 are microphones 1 and 4. Neither is enabled,
    // so running the priority rule while showing this output would clear both.
    group.MicEnables = 0x2;
    group.MicPriorities = 0x9;
    group.LineEnables = 0x5A;
    group.Name = "A name far longer than sixteen";
    // Output 10 is the third group, hence record 2. The members 0xA5 are zones 1, 3, 6 and 8.
    m_config.Groups[2] = GroupSettings{0xA5, true};
    m_config.Outputs[4].MicPriorities = 0x3;
    const DeviceConfig before = m_config;

    // Switches between groups and zones in both directions, where a value of the previous output
    // could be written into the next one. It ends on output 10 because the checks below look at
    // that group.
    for (int o : {10, 4, 11, 0, 10}) {
        SelectOutput(o);
        QCOMPARE(m_state.SelectedOutput, o);
    }
    QCOMPARE(m_config, before);
    QCOMPARE(m_edited->count(), 0);
    QCOMPARE(Find<QLineEdit>("ZoneEdit")->text(), QStringLiteral("A name far longer than sixteen"));
    QVERIFY(Find<QCheckBox>("GroupMember1CheckBox")->isChecked());
    QVERIFY(!Find<QCheckBox>("GroupMember2CheckBox")->isChecked());
    QVERIFY(Find<QCheckBox>("GroupEnabledCheckBox")->isChecked());
    // The priority is shown as stored, although microphone 4 is not enabled for this output.
    QVERIFY(Find<QCheckBox>("MicPriorityZoneCheckBox4")->isChecked());

    // Group boxes land in the group's record.
    Click("GroupMember2CheckBox");
    // Zone 2 is bit 1, so 0xA5 becomes 0xA7 and the other members stay. The line enables below
    // work alike: 0x5A with bit 0 added is 0x5B.
    QCOMPARE(m_config.Groups[2].Members, 0xA7);
    Click("GroupEnabledCheckBox");
    QCOMPARE(m_config.Groups[2].Enabled, false);
    Click("Line1EnableCheckBox");
    QCOMPARE(group.LineEnables, 0x5B);
}

void TestPages::nameEdits()
{
    QLineEdit *zone = Find<QLineEdit>("ZoneEdit");
    SelectOutput(2);
    zone->clear();
    // An empty name is accepted and stored as such; no default takes its place.
    QCOMPARE(m_config.Outputs[2].Name, QByteArray());
    QTest::keyClicks(zone, QStringLiteral("Lobby and foyer, east side"));
    // Typing stops at 16 characters, and the comma is the sixteenth.
    QCOMPARE(m_config.Outputs[2].Name, QByteArray("Lobby and foyer,"));

    // Only what Latin-1 can hold goes in; é can, € cannot.
    QLineEdit *input = Find<QLineEdit>("InputEdit");
    Choose("InputSelectComboBox", 5);
    input->clear();
    // Typed as a keyboard layout would deliver them, one character a key.
    for (QChar c : QStringLiteral("Caf\u00e9 \u20ac")) {
        // The character travels as the event's text, so the key code does not matter.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(input, &press);
    }
    // The accented letter is stored as one Latin-1 byte. The blank typed before the refused
    // character stays.
    QCOMPARE(m_config.Inputs[5].Name, QByteArray("Caf\xe9 "));
    QCOMPARE(m_config.Inputs[0].Name, QByteArray("Input 1"));

    // A longer name from a file is shown whole and may be shortened.
    m_config.Inputs[1].Name = "Twenty characters ok";
    Choose("InputSelectComboBox", 1);
    QCOMPARE(input->text(), QStringLiteral("Twenty characters ok"));
    // Moves the cursor to the end without selecting anything, so the next key would add to the
    // name instead of replacing it.
    input->end(false);
    QTest::keyClick(input, Qt::Key_X);
    // At 20 characters the name is already over the limit of 16, so X is refused, but the name is
    // not cut down to 16 either. Deleting one character below leaves 19, still over the limit.
    QCOMPARE(m_config.Inputs[1].Name, QByteArray("Twenty characters ok"));
    QTest::keyClick(input, Qt::Key_Backspace);
    QCOMPARE(m_config.Inputs[1].Name, QByteArray("Twenty characters o"));
}

void TestPages::keyEdits()
{
    QLineEdit *old = Find<QLineEdit>("OldKeyEdit");
    // Each key edit starts with its own object name as its text, so none of them is empty when the
    // pages open. That matters for the core dump checks at the end.
    QCOMPARE(old->text(), QStringLiteral("OldKeyEdit"));
    QCOMPARE(Find<QLineEdit>("NewKeyEdit")->text(), QStringLiteral("NewKeyEdit"));
    QCOMPARE(Find<QLineEdit>("NewKeyRepeatEdit")->text(), QStringLiteral("NewKeyRepeatEdit"));
    QCOMPARE(old->echoMode(), QLineEdit::Password);
    // The keys are asked for in the system's fixed font.
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    QCOMPARE(old->font().family(), fixed.family());
    QCOMPARE(old->font().styleHint(), fixed.styleHint());

    // Selected first so that the typing replaces the starting text; four characters is the most a
    // key edit takes.
    old->selectAll();
    QTest::keyClicks(old, QStringLiteral("123456"));
    QCOMPARE(old->text(), QStringLiteral("1234"));

    ConfigPages::SetKeyRejected(old, true);
    QVERIFY(ConfigPages::IsKeyRejected(old));
    QCOMPARE(old->palette().color(QPalette::Text), QColor(Qt::red));
    // Any change to the text takes back the mark of a rejected key, its red colour included.
    QTest::keyClick(old, Qt::Key_Backspace);
    QVERIFY(!ConfigPages::IsKeyRejected(old));
    QCOMPARE(old->palette().color(QPalette::Text), QColor(Qt::black));
    // Keys are not part of the configuration, so typing one is never reported as a change.
    QCOMPARE(m_edited->count(), 0);

    // While a key is typed the process leaves no core dump; once every key
    // edit is empty again, it may.
    QVERIFY(NoCoreDumps::Active());
    // The other two edits still hold their starting text, so emptying only the one used above
    // would not be enough.
    for (const char *name : {"OldKeyEdit", "NewKeyEdit", "NewKeyRepeatEdit"})
        Find<QLineEdit>(name)->clear();
    QVERIFY(!NoCoreDumps::Active());
    // A single character in any one of the three edits switches the protection on again.
    QTest::keyClicks(Find<QLineEdit>("NewKeyRepeatEdit"), QStringLiteral("5"));
    QVERIFY(NoCoreDumps::Active());
    Find<QLineEdit>("NewKeyRepeatEdit")->clear();
    QVERIFY(!NoCoreDumps::Active());
}

void TestPages::wheelTurnsOnlyAFocusedList_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("list");
    QTest::newRow("treble") << 1 << "TrebleComboBox";
    QTest::newRow("level") << 1 << "LevelComboBox";
    QTest::newRow("output selector") << 1 << "ZoneSelectComboBox";
    QTest::newRow("input gain") << 0 << "InputGainComboBox";
    QTest::newRow("emergency source") << 3 << "EMSourceComboBox";
}

// The pointer rests on a list and the wheel turns: nothing changes unless
// the list has the keyboard focus, and then the turn is the user's choice.
void TestPages::wheelTurnsOnlyAFocusedList()
{
    QFETCH(int, page);
    QFETCH(QString, list);
    Find<QTabWidget>("PageControl")->setCurrentIndex(page);
    auto *combo = m_pages->findChild<QComboBox *>(list);
    // The list must be on the page in front, or it could not take the focus later on.
    QVERIFY(combo && combo->isVisible());
    // Not a policy that takes the focus on the first turn of the wheel.
    QCOMPARE(combo->focusPolicy(), Qt::StrongFocus);
    const int before = combo->currentIndex();
    const DeviceConfig config = m_config;
    // Kept beside the configuration because the output selector changes only the state.
    const EditorState state = m_state;

    const auto turn = [combo] {
        const QPointF at = QPointF(combo->rect().center());
        // A delta of -120 is one notch of the wheel towards the user, which moves a combo box one
        // entry down.
        QWheelEvent wheel(at, combo->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(combo, &wheel);
    };
    // The first half of the test means nothing if the list happens to have the focus already.
    QVERIFY(!combo->hasFocus());
    turn();
    QCOMPARE(combo->currentIndex(), before);
    QCOMPARE(m_config, config);
    QCOMPARE(m_state.SelectedOutput, state.SelectedOutput);
    QCOMPARE(m_edited->count(), 0);

    // A widget reports the focus only while its window is active, so the window comes first and
    // setFocus() after it.
    m_pages->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_pages));
    combo->setFocus();
    QTRY_VERIFY(combo->hasFocus());
    turn();
    QCOMPARE(combo->currentIndex(), before + 1);
    // The turn must also reach the handler and not just move the list: a setting changes the
    // configuration, the output selector changes the selected output.
    QVERIFY(!(m_config == config) || m_state.SelectedOutput != state.SelectedOutput);
}

void TestPages::longListsScroll_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("entries");
    QTest::addColumn<bool>("skin");
    // Every list is opened with and without the skin, since a style sheet can change how a popup
    // is laid out.
    for (const bool skin : {false, true}) {
        const char *look = skin ? "skin" : "plain";
        // 63 entries are the indices 0 to 62.
        QTest::addRow("levels, %s", look) << 1 << "LevelComboBox" << 63 << skin;
        QTest::addRow("mute levels, %s", look) << 3 << "EMLevelComboBox" << 70 << skin;
        QTest::addRow("attenuations, %s", look) << 3 << "PMPriorityAttenuationComboBox" << 47 << skin;
    }
}

// A long list opens as a list of 16 rows that scrolls, not as a column of
// every entry as high as the screen.
void TestPages::longListsScroll()
{
    QFETCH(int, page);
    QFETCH(QString, list);
    QFETCH(int, entries);
    QFETCH(bool, skin);
    QString sheet;
    if (skin) {
        // Registers the compiled-in resources by hand, which is needed when they sit in a static
        // library; the style sheet could otherwise not be found under its resource path.
        Q_INIT_RESOURCE(qvr1config);
        QFile file(QStringLiteral(":/qvr1config/skin.qss"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        sheet = QString::fromUtf8(file.readAll());
    }
    qApp->setStyleSheet(sheet);
    // The style sheet belongs to the application, not to this window. The guard removes it also
    // when a check below returns early, so later tests do not run with the skin.
    const auto plain = qScopeGuard([] { qApp->setStyleSheet(QString()); });

    Find<QTabWidget>("PageControl")->setCurrentIndex(page);
    auto *combo = m_pages->findChild<QComboBox *>(list);
    QVERIFY(combo);
    QCOMPARE(combo->count(), entries);
    combo->showPopup();
    QAbstractItemView *view = combo->view();
    QTRY_VERIFY(view->isVisible());
    int whole = 0;
    for (int row = 0; row < combo->count(); ++row) {
        // Only rows that lie completely inside the viewport count; one cut off at the lower edge
        // does not.
        if (view->viewport()->rect().contains(view->visualRect(combo->model()->index(row, 0))))
            ++whole;
    }
    // Closed before the comparisons, so a failing one does not leave the popup open.
    combo->hidePopup();
    QCOMPARE(whole, 16);
    // A range above zero means there are rows beyond the 16, and that the scroll bar can reach
    // them.
    QVERIFY(view->verticalScrollBar()->maximum() > 0);
}

QVR_TEST_MAIN(TestPages)
#include "tst_pages.moc"
