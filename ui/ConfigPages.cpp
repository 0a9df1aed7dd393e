#include "ConfigPages.h"

#include <utility>
#include <vector>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QIcon>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QTabWidget>
#include <QVBoxLayout>

#include "Choices.h"
#include "LevelRules.h"
#include "ListSearch.h"
#include "PageScrollArea.h"
#include "Secrets.h"
#include "SettingTable.h"
#include "TypedText.h"
#include "ui_ConfigPages.h"

namespace {

// Blocks the change notifications of every control on the pages for as long
// as it lives, so that a show operation only shows.
class PageBlocker
{
public:
    explicit PageBlocker(const QWidget &pages)
    {
        for (QObject *o : pages.findChildren<QObject *>()) {
            if (qobject_cast<QComboBox *>(o) || qobject_cast<QLineEdit *>(o) || qobject_cast<QAbstractButton *>(o)
                || qobject_cast<QButtonGroup *>(o))
                m_blockers.emplace_back(o);
        }
    }

private:
    std::vector<QSignalBlocker> m_blockers;
};

// The mark of an entry whose part the mixer does not hold as shown: a dot,
// and a blank of the same size on every other entry, so the texts stay in
// their place whether marked or not.
QIcon MarkIcon(bool marked)
{
    constexpr int Size = 16;
    QPixmap pixmap(Size, Size);
    pixmap.fill(Qt::transparent);
    if (marked) {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QColor(0x80, 0x40, 0x00));
        painter.setBrush(QColor(0xF0, 0x80, 0x10));
        painter.drawEllipse(QRectF(3.5, 3.5, 9, 9));
    }
    return QIcon(pixmap);
}

void ShowMarks(QComboBox *combo, const QStringList &notes, const QIcon &marked, const QIcon &blank)
{
    for (int n = 0; n < combo->count(); ++n) {
        const QString note = notes.value(n);
        combo->setItemIcon(n, note.isEmpty() ? blank : marked);
        combo->setItemData(n, note.isEmpty() ? QVariant() : QVariant(note), Qt::ToolTipRole);
    }
}

void Fill(QComboBox *combo, const QStringList &entries)
{
    combo->clear();
    combo->addItems(entries);
    // Sized to its entries, so a long list does not fill the screen.
    combo->setMaxVisibleItems(16);
}

// A list changes under the wheel only while it has the keyboard focus: the
// pages take every reported choice for the user's, and a wheel turned over
// the page on its way elsewhere must not turn 0 dB into -4.
class WheelOnlyWithFocus final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Wheel)
            return false;
        const auto *combo = qobject_cast<QComboBox *>(watched);
        if (!combo || combo->hasFocus())
            return false;
        // Left to the page around it, which may scroll.
        event->ignore();
        return true;
    }
};

} // namespace

ConfigPages::ConfigPages(DeviceConfig &config, EditorState &state, QWidget *parent)
    : QWidget(parent)
    , m_config(config)
    , m_state(state)
    , m_ui(std::make_unique<Ui::ConfigPages>())
    , m_accessContacts(new QButtonGroup(this))
    , m_emContacts(new QButtonGroup(this))
    , m_markIcon(MarkIcon(true))
    , m_blankIcon(MarkIcon(false))
{
    m_ui->setupUi(this);
    Ui::ConfigPages &ui = *m_ui;

    m_groupMembers = {ui.GroupMember1CheckBox, ui.GroupMember2CheckBox, ui.GroupMember3CheckBox,
                      ui.GroupMember4CheckBox, ui.GroupMember5CheckBox, ui.GroupMember6CheckBox,
                      ui.GroupMember7CheckBox, ui.GroupMember8CheckBox};
    m_lineEnables = {ui.Line1EnableCheckBox, ui.Line2EnableCheckBox, ui.Line3EnableCheckBox, ui.Line4EnableCheckBox,
                     ui.Line5EnableCheckBox, ui.Line6EnableCheckBox, ui.Line7EnableCheckBox, ui.Line8EnableCheckBox};
    m_micEnables = {ui.MicEnableZoneCheckBox1, ui.MicEnableZoneCheckBox2, ui.MicEnableZoneCheckBox3,
                    ui.MicEnableZoneCheckBox4};
    m_micPriorities = {ui.MicPriorityZoneCheckBox1, ui.MicPriorityZoneCheckBox2, ui.MicPriorityZoneCheckBox3,
                       ui.MicPriorityZoneCheckBox4};
    m_micGates = {ui.MicGateCheckBox1, ui.MicGateCheckBox2, ui.MicGateCheckBox3, ui.MicGateCheckBox4};
    m_accessContacts->addButton(ui.AccessContactRadio0, 0);
    m_accessContacts->addButton(ui.AccessContactRadio1, 1);
    m_emContacts->addButton(ui.EMContactsRadio0, 0);
    m_emContacts->addButton(ui.EMContactsRadio1, 1);

    TypedText::Limit(ui.ZoneEdit, NameLength);
    TypedText::Limit(ui.InputEdit, NameLength);
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (QLineEdit *key : {ui.OldKeyEdit, ui.NewKeyEdit, ui.NewKeyRepeatEdit}) {
        // The edits start out holding their own names, shown masked.
        key->setText(key->objectName());
        TypedText::Limit(key, InstallerKeyLength);
        key->setEchoMode(QLineEdit::Password);
        key->setFont(fixed);
        SetKeyRejected(key, false);
    }

    KeepTitlesWhole();

    // The zone-only boxes that nothing takes the place of keep their room
    // for a group, so the page does not jump about between outputs.
    for (QWidget *zoneOnly : {static_cast<QWidget *>(ui.EqGroupBox), static_cast<QWidget *>(ui.OutputTypeGroupBox)}) {
        QSizePolicy policy = zoneOnly->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        zoneOnly->setSizePolicy(policy);
    }

    FillLists();
    GuardLists();
    ConnectHandlers();
    ShowMixerMarks({}, {});

    // Ctrl+Tab and Ctrl+Shift+Tab turn the pages from any control on them:
    // a list box would take the key as a letter to search for, and the
    // tab widget would never see it.
    QTabWidget *tabs = ui.PageControl;
    const auto turn = [tabs](int by) {
        tabs->setCurrentIndex((tabs->currentIndex() + by + tabs->count()) % tabs->count());
    };
    for (const QKeySequence &next : {QKeySequence(Qt::CTRL | Qt::Key_Tab)}) {
        auto *shortcut = new QShortcut(next, tabs, tabs, [turn] { turn(1); });
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    }
    for (const QKeySequence &previous :
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), QKeySequence(Qt::CTRL | Qt::Key_Backtab)}) {
        auto *shortcut = new QShortcut(previous, tabs, tabs, [turn] { turn(-1); });
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    }
}

void ConfigPages::GuardLists()
{
    auto *wheelGuard = new WheelOnlyWithFocus(this);
    m_search = new ListSearch(this);
    for (QComboBox *combo : findChildren<QComboBox *>()) {
        // Not WheelFocus, which takes the focus on the first turn of the wheel.
        combo->setFocusPolicy(Qt::StrongFocus);
        combo->installEventFilter(wheelGuard);
        // A setting's list; the selectors only bring up a part.
        if (combo != m_ui->ZoneSelectComboBox && combo != m_ui->InputSelectComboBox)
            m_search->Watch(combo);
    }
    // Styles that open a list as a menu over the control show all its
    // entries, up to the height of the screen, whatever the limit; as a
    // list it scrolls after 16 rows, with the skin and without. Once for
    // the pages: a sheet of its own on every list would polish each alone.
    setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
}

ConfigPages::~ConfigPages() = default;

void ConfigPages::SetTimeSource(std::function<qint64()> now)
{
    m_search->SetTimeSource(std::move(now));
}

void ConfigPages::KeepTitlesWhole()
{
    // A group box is as wide as its contents need; its title, set off from
    // the frame by the skin, must stay whole too. A strut as wide as the
    // title in the box's own layout makes the box the wider of the two,
    // whatever the look does to the contents.
    for (QGroupBox *box : findChildren<QGroupBox *>()) {
        if (box->title().isEmpty() || !box->layout())
            continue;
        const QFontMetrics metrics = box->fontMetrics();
        const QMargins margins = box->layout()->contentsMargins();
        const int title = metrics.horizontalAdvance(box->title()) + 3 * metrics.averageCharWidth() + 12;
        auto *strut =
            new QSpacerItem(title - margins.left() - margins.right(), 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
        if (auto *grid = qobject_cast<QGridLayout *>(box->layout())) {
            grid->addItem(strut, grid->rowCount(), 0, 1, grid->columnCount());
        } else if (auto *column = qobject_cast<QVBoxLayout *>(box->layout())) {
            column->addItem(strut);
        } else {
            // In a row the strut would add to the contents: lay such a box
            // out as a grid.
            Q_ASSERT_X(false, "KeepTitlesWhole", qPrintable(box->objectName()));
            delete strut;
            box->setMinimumWidth(title);
        }
    }
}

void ConfigPages::SetPageRoom(const QSize &room)
{
    if (!m_scroll) {
        const QSize needed = m_ui->PageControl->minimumSizeHint();
        if (needed.width() <= room.width() && needed.height() <= room.height())
            return;
        // The pages need more than there is: from now on they scroll. Only
        // then, since a scroll area costs every window, on every change of
        // look, the styling of its bars.
        m_scroll = new PageScrollArea(this);
        delete m_ui->ConfigPagesLayout->replaceWidget(m_ui->PageControl, m_scroll);
        m_scroll->SetPages(m_ui->PageControl);
    }
    if (!m_scroll->SetRoom(room))
        return;
    // The layouts above keep what their items needed until the events that
    // tell them have run; tell them now, so the window's minimum follows at
    // once.
    for (QWidget *w = m_scroll; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        w->updateGeometry();
        if (QLayout *layout = w->layout())
            layout->invalidate();
    }
}

void ConfigPages::Relayout()
{
    for (QWidget *control : findChildren<QWidget *>())
        control->updateGeometry();
    for (QLayout *layout : findChildren<QLayout *>())
        layout->invalidate();
}

QSize ConfigPages::PagesAskFor() const
{
    return m_scroll ? m_scroll->minimumSizeHint() : m_ui->PageControl->minimumSizeHint();
}

// Each list on the pages and the setting it shows: the list's entries and
// the member it edits come from the setting table. The selectors, and the
// source list, which shows an input by its number where listings name it,
// are filled apart.
QList<ConfigPages::ListBinding> ConfigPages::ListBindings() const
{
    using F = SettingField;
    using S = ListBinding::Scope;
    const Ui::ConfigPages &ui = *m_ui;
    return {
        {ui.InputGainComboBox, F::Gain, S::Input, true},
        {ui.LevelComboBox, F::Level, S::Output, false},
        {ui.PriorityInputComboBox, F::PriorityInput, S::Output, true},
        {ui.OutputTypeComboBox, F::OutputType, S::Output, false},
        {ui.MaxLevelComboBox, F::MaxLevel, S::Output, false},
        {ui.MinLevelComboBox, F::MinLevel, S::Output, false},
        {ui.PageTriggerComboBox, F::PageTrigger, S::Output, true},
        {ui.TrebleComboBox, F::Treble, S::Output, true},
        {ui.MidComboBox, F::Mid, S::Output, true},
        {ui.BassComboBox, F::Bass, S::Output, true},
        {ui.MicPriorityAttenuationComboBox, F::MicPriorityAttenuation, S::System, true},
        {ui.MicPriorityHoldComboBox, F::MicPriorityHold, S::System, true},
        {ui.MicPriorityReleaseComboBox, F::MicPriorityRelease, S::System, true},
        {ui.TXVAOffsetComboBox, F::PagingMicOffset, S::System, true},
        {ui.PMPriorityAttenuationComboBox, F::PMPriorityAttenuation, S::System, true},
        {ui.PMPriorityHoldComboBox, F::PMPriorityHold, S::System, true},
        {ui.PMPriorityReleaseComboBox, F::PMPriorityRelease, S::System, true},
        {ui.LinePriorityHoldComboBox, F::LinePriorityHold, S::System, true},
        {ui.LinePriorityReleaseComboBox, F::LinePriorityRelease, S::System, true},
        {ui.PowerUpModeComboBox, F::PowerUpMode, S::System, true},
        {ui.HLXOffsetComboBox, F::ZoneOffset, S::System, true},
        {ui.EMLevelComboBox, F::EMLevel, S::System, true},
        {ui.EMSourceComboBox, F::EMSource, S::System, true},
    };
}

// The setting a list shows now: of the selected output or input, or of the
// system; nothing where the selected output has no such setting (a group's
// EQ, whose lists are hidden then).
const SettingTable::Setting *ConfigPages::BoundSetting(const ListBinding &binding) const
{
    switch (binding.Of) {
    case ListBinding::Scope::Output:
        return SettingTable::Find(ConfigPart::Output(qBound(0, m_state.SelectedOutput, OutputCount - 1)),
                                  binding.Field);
    case ListBinding::Scope::Input:
        return SettingTable::Find(ConfigPart::Input(qBound(0, m_state.SelectedInput, InputCount - 1)), binding.Field);
    case ListBinding::Scope::System:
        break;
    }
    return SettingTable::Find(ConfigPart::System(), binding.Field);
}

void ConfigPages::FillLists()
{
    Ui::ConfigPages &ui = *m_ui;
    Fill(ui.InputSelectComboBox, Choices::Inputs());
    Fill(ui.ZoneSelectComboBox, Choices::Outputs());
    Fill(ui.SourceComboBox, Choices::Source());
    // Zone 1 and input 1 have every setting an output or an input list shows.
    for (const ListBinding &binding : ListBindings()) {
        const ConfigPart part = binding.Of == ListBinding::Scope::Output  ? ConfigPart::Output(0)
                                : binding.Of == ListBinding::Scope::Input ? ConfigPart::Input(0)
                                                                          : ConfigPart::System();
        Fill(binding.Combo, *SettingTable::Find(part, binding.Field)->Values);
    }

    const QStringList &access = Choices::AccessContacts();
    ui.AccessContactRadio0->setText(access.at(0));
    ui.AccessContactRadio1->setText(access.at(1));
    const QStringList &mute = Choices::MuteContacts();
    ui.EMContactsRadio0->setText(mute.at(0));
    ui.EMContactsRadio1->setText(mute.at(1));
}

void ConfigPages::ConnectHandlers()
{
    Ui::ConfigPages &ui = *m_ui;
    connect(ui.SendOutputButton, &QPushButton::clicked, this, &ConfigPages::SendOutputClicked);
    connect(ui.SendAllOutputButton, &QPushButton::clicked, this, &ConfigPages::SendAllOutputsClicked);
    connect(ui.SendInputButton, &QPushButton::clicked, this, &ConfigPages::SendInputClicked);
    connect(ui.SendAllInputsButton, &QPushButton::clicked, this, &ConfigPages::SendAllInputsClicked);
    connect(ui.SendSystemButton, &QPushButton::clicked, this, &ConfigPages::SendSystemClicked);
    connect(ui.SendKeyButton, &QPushButton::clicked, this, &ConfigPages::SendKeyClicked);
    connect(ui.ZoneSelectComboBox, &QComboBox::activated, this, &ConfigPages::ZoneSelectComboBoxChange);
    connect(ui.InputSelectComboBox, &QComboBox::activated, this, &ConfigPages::InputSelectComboBoxChange);
    connect(ui.ZoneEdit, &QLineEdit::textChanged, this, &ConfigPages::ZoneEditChange);
    connect(ui.InputEdit, &QLineEdit::textChanged, this, &ConfigPages::InputEditChange);
    connect(ui.LevelComboBox, &QComboBox::activated, this, &ConfigPages::LevelComboBoxChange);
    connect(ui.MaxLevelComboBox, &QComboBox::activated, this, &ConfigPages::MaxLevelComboBoxChange);
    connect(ui.MinLevelComboBox, &QComboBox::activated, this, &ConfigPages::MinLevelComboBoxChange);
    connect(ui.OutputTypeComboBox, &QComboBox::activated, this, &ConfigPages::OutputTypeComboBoxChange);

    // The lists that store their index as it is and always count as a change.
    connect(ui.SourceComboBox, &QComboBox::activated, this, [this](int index) {
        Output().Source = index;
        MarkModified();
    });
    for (const ListBinding &binding : ListBindings()) {
        if (!binding.StoresIndex)
            continue;
        connect(binding.Combo, &QComboBox::activated, this, [this, binding](int index) {
            if (const SettingTable::Setting *setting = BoundSetting(binding))
                setting->SetNumber(m_config, index);
            MarkModified();
        });
    }

    for (QCheckBox *box : std::as_const(m_micEnables))
        connect(box, &QCheckBox::toggled, this, &ConfigPages::MicEnableZoneCheckBoxClick);
    for (QCheckBox *box : std::as_const(m_micPriorities))
        connect(box, &QCheckBox::toggled, this, &ConfigPages::MicPriorityZoneCheckBoxClick);
    for (QCheckBox *box : std::as_const(m_lineEnables))
        connect(box, &QCheckBox::toggled, this, &ConfigPages::LineEnableCheckBoxClick);
    for (QCheckBox *box : std::as_const(m_groupMembers))
        connect(box, &QCheckBox::toggled, this, &ConfigPages::GroupMemberCheckBoxClick);
    for (QCheckBox *box : std::as_const(m_micGates))
        connect(box, &QCheckBox::toggled, this, &ConfigPages::MicGateCheckBoxClick);
    connect(ui.GroupEnabledCheckBox, &QCheckBox::toggled, this, &ConfigPages::GroupEnabledCheckBoxClick);

    connect(m_accessContacts, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            AccessContactRadioGroupClick(id);
    });
    connect(m_emContacts, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            EMContactsRadioGroupClick(id);
    });

    for (QLineEdit *key : {ui.OldKeyEdit, ui.NewKeyEdit, ui.NewKeyRepeatEdit})
        connect(key, &QLineEdit::textChanged, this, [this, key] { KeyEditChange(key); });
}

OutputSettings &ConfigPages::Output()
{
    return m_config.Outputs[qBound(0, m_state.SelectedOutput, OutputCount - 1)];
}

qint32 ConfigPages::BitSet(const QList<QCheckBox *> &boxes)
{
    qint32 bits = 0;
    for (int n = 0; n < boxes.size(); ++n) {
        if (boxes.at(n)->isChecked())
            bits |= 1 << n;
    }
    return bits;
}

void ConfigPages::ShowBitSet(const QList<QCheckBox *> &boxes, qint32 bits)
{
    for (int n = 0; n < boxes.size(); ++n)
        boxes.at(n)->setChecked(bits & (1 << n));
}

void ConfigPages::ShowMixerMarks(const QStringList &outputNotes, const QStringList &inputNotes)
{
    ShowMarks(m_ui->ZoneSelectComboBox, outputNotes, m_markIcon, m_blankIcon);
    ShowMarks(m_ui->InputSelectComboBox, inputNotes, m_markIcon, m_blankIcon);
}

QString ConfigPages::OutputMark(int position) const
{
    return m_ui->ZoneSelectComboBox->itemData(position, Qt::ToolTipRole).toString();
}

QString ConfigPages::InputMark(int position) const
{
    return m_ui->InputSelectComboBox->itemData(position, Qt::ToolTipRole).toString();
}

QLineEdit *ConfigPages::OldKeyEdit() const
{
    return m_ui->OldKeyEdit;
}
QLineEdit *ConfigPages::NewKeyEdit() const
{
    return m_ui->NewKeyEdit;
}
QLineEdit *ConfigPages::NewKeyRepeatEdit() const
{
    return m_ui->NewKeyRepeatEdit;
}

void ConfigPages::SetKeyRejected(QLineEdit *edit, bool rejected)
{
    // A style sheet of the edit's own, so the mask and the colour hold under
    // the skin and under the platform's look alike.
    edit->setProperty("keyRejected", rejected);
    edit->setStyleSheet(rejected ? QStringLiteral("QLineEdit { lineedit-password-character: 42; color: red; }")
                                 : QStringLiteral("QLineEdit { lineedit-password-character: 42; color: black; }"));
}

bool ConfigPages::IsKeyRejected(const QLineEdit *edit)
{
    return edit->property("keyRejected").toBool();
}

void ConfigPages::ShowOutputSettings()
{
    const PageBlocker blocker(*this);
    Ui::ConfigPages &ui = *m_ui;
    const int o = m_state.SelectedOutput;
    const OutputSettings &out = Output();

    ui.ZoneSelectComboBox->setCurrentIndex(o);
    TypedText::SetText(ui.ZoneEdit, QString::fromLatin1(out.Name));
    ui.PageTriggerComboBox->setCurrentIndex(out.PageTrigger);
    ui.PriorityInputComboBox->setCurrentIndex(out.PriorityInput);
    ui.SourceComboBox->setCurrentIndex(out.Source);
    ui.LevelComboBox->setCurrentIndex(out.Level);
    ui.MaxLevelComboBox->setCurrentIndex(out.MaxLevel);
    ui.MinLevelComboBox->setCurrentIndex(out.MinLevel);
    ShowBitSet(m_micEnables, out.MicEnables);
    ShowBitSet(m_micPriorities, out.MicPriorities);
    ShowBitSet(m_lineEnables, out.LineEnables);

    const bool zone = IsZone(o);
    ui.GroupMembersGroupBox->setVisible(!zone);
    ui.OutputTypeGroupBox->setVisible(zone);
    ui.EqGroupBox->setVisible(zone);
    ui.PageTriggerGroupBox->setVisible(zone);
    ui.MaxLevelGroupBox->setVisible(zone);
    ui.MinLevelGroupBox->setVisible(zone);
    if (zone) {
        ui.ZoneLabel->setText(QStringLiteral("Zone name"));
        const EqSettings &eq = m_config.Eq[o];
        ui.TrebleComboBox->setCurrentIndex(eq.Treble);
        ui.MidComboBox->setCurrentIndex(eq.Mid);
        ui.BassComboBox->setCurrentIndex(eq.Bass);
        // The zones that cannot be stereo show "Mono" whatever is stored,
        // and the stored value is left alone.
        const bool stereoCapable = IsStereoCapable(o);
        ui.OutputTypeComboBox->setEnabled(stereoCapable);
        ui.OutputTypeComboBox->setCurrentIndex(stereoCapable && out.Stereo ? 1 : 0);
    } else {
        ui.ZoneLabel->setText(QStringLiteral("Group name"));
        const GroupSettings &group = m_config.Groups[GroupOf(o)];
        ui.GroupEnabledCheckBox->setChecked(group.Enabled);
        ShowBitSet(m_groupMembers, group.Members);
    }
}

void ConfigPages::ShowInputSettings()
{
    const PageBlocker blocker(*this);
    const InputSettings &in = m_config.Inputs[qBound(0, m_state.SelectedInput, InputCount - 1)];
    m_ui->InputSelectComboBox->setCurrentIndex(m_state.SelectedInput);
    TypedText::SetText(m_ui->InputEdit, QString::fromLatin1(in.Name));
    m_ui->InputGainComboBox->setCurrentIndex(in.Gain);
}

void ConfigPages::ShowSystemSettings()
{
    const PageBlocker blocker(*this);
    const SystemSettings &s = m_config.System;
    ShowBitSet(m_micGates, s.MicGates);
    for (const ListBinding &binding : ListBindings()) {
        if (binding.Of == ListBinding::Scope::System)
            binding.Combo->setCurrentIndex(BoundSetting(binding)->GetNumber(m_config));
    }
    m_accessContacts->button(s.AccessContactsInput ? 0 : 1)->setChecked(true);
    m_emContacts->button(s.MuteContactsNO ? 0 : 1)->setChecked(true);
}

ConfigPages::Page ConfigPages::CurrentPage() const
{
    const QWidget *page = m_ui->PageControl->currentWidget();
    if (page == m_ui->TabSheet1)
        return Page::Inputs;
    if (page == m_ui->TabSheet2)
        return Page::Outputs;
    if (page == m_ui->TabSheet3)
        return Page::InstallerKey;
    return Page::System;
}

void ConfigPages::FocusFirstControl()
{
    QWidget *page = m_ui->PageControl->currentWidget();
    for (QWidget *w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
        if (page->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(page)) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

void ConfigPages::ChooseOutput(int position)
{
    if (position < 0 || position >= OutputCount)
        return;
    m_ui->PageControl->setCurrentWidget(m_ui->TabSheet2);
    ZoneSelectComboBoxChange(position);
}

void ConfigPages::ChooseInput(int position)
{
    if (position < 0 || position >= InputCount)
        return;
    m_ui->PageControl->setCurrentWidget(m_ui->TabSheet1);
    InputSelectComboBoxChange(position);
}

void ConfigPages::ZoneSelectComboBoxChange(int index)
{
    m_state.SelectedOutput = index;
    ShowOutputSettings();
}

void ConfigPages::InputSelectComboBoxChange(int index)
{
    m_state.SelectedInput = index;
    ShowInputSettings();
}

void ConfigPages::ZoneEditChange(const QString &text)
{
    const QByteArray name = text.toLatin1();
    if (Output().Name == name)
        return;
    Output().Name = name;
    MarkModified();
}

void ConfigPages::InputEditChange(const QString &text)
{
    const QByteArray name = text.toLatin1();
    InputSettings &in = m_config.Inputs[qBound(0, m_state.SelectedInput, InputCount - 1)];
    if (in.Name == name)
        return;
    in.Name = name;
    MarkModified();
}

void ConfigPages::LevelComboBoxChange(int index)
{
    ChooseLevel(LevelRules::LevelList::Level, index);
}

void ConfigPages::MaxLevelComboBoxChange(int index)
{
    ChooseLevel(LevelRules::LevelList::MaxLevel, index);
}

void ConfigPages::MinLevelComboBoxChange(int index)
{
    ChooseLevel(LevelRules::LevelList::MinLevel, index);
}

// The three lists always show the selected output (for a group they are
// hidden but hold its values), so the rule works on what is stored and the
// lists then show what it left.
void ConfigPages::ChooseLevel(LevelRules::LevelList list, int index)
{
    OutputSettings &out = Output();
    LevelRules::Choose(out, list, index);
    m_ui->LevelComboBox->setCurrentIndex(out.Level);
    m_ui->MaxLevelComboBox->setCurrentIndex(out.MaxLevel);
    m_ui->MinLevelComboBox->setCurrentIndex(out.MinLevel);
    MarkModified();
}

void ConfigPages::MicEnableZoneCheckBoxClick()
{
    const qint32 bits = BitSet(m_micEnables);
    if (Output().MicEnables == bits)
        return;
    Output().MicEnables = bits;
    MarkModified();
}

void ConfigPages::MicPriorityZoneCheckBoxClick()
{
    // A microphone can have priority only where it is enabled. Unchecking a
    // box from here runs this handler again; the inner run finds nothing left
    // to clear and the outer one ends with the same set.
    for (int i = 0; i < MicCount; ++i) {
        if (!m_micEnables.at(i)->isChecked())
            m_micPriorities.at(i)->setChecked(false);
    }
    const qint32 bits = BitSet(m_micPriorities);
    if (Output().MicPriorities == bits)
        return;
    Output().MicPriorities = bits;
    MarkModified();
}

void ConfigPages::LineEnableCheckBoxClick()
{
    Output().LineEnables = BitSet(m_lineEnables);
    MarkModified();
}

void ConfigPages::GroupMemberCheckBoxClick()
{
    if (!IsGroup(m_state.SelectedOutput))
        return;
    m_config.Groups[GroupOf(m_state.SelectedOutput)].Members = BitSet(m_groupMembers);
    MarkModified();
}

void ConfigPages::GroupEnabledCheckBoxClick(bool checked)
{
    if (!IsGroup(m_state.SelectedOutput))
        return;
    m_config.Groups[GroupOf(m_state.SelectedOutput)].Enabled = checked;
    MarkModified();
}

void ConfigPages::MicGateCheckBoxClick()
{
    const qint32 bits = BitSet(m_micGates);
    if (m_config.System.MicGates == bits)
        return;
    m_config.System.MicGates = bits;
    MarkModified();
}

void ConfigPages::OutputTypeComboBoxChange(int index)
{
    Output().Stereo = index != 0;
    MarkModified();
}

void ConfigPages::AccessContactRadioGroupClick(int item)
{
    m_config.System.AccessContactsInput = item == 0;
    MarkModified();
}

void ConfigPages::EMContactsRadioGroupClick(int item)
{
    m_config.System.MuteContactsNO = item == 0;
    MarkModified();
}

void ConfigPages::KeyEditChange(QLineEdit *edit)
{
    SetKeyRejected(edit, false);
    // A key typed stays in its edit, as it should; while one is there the
    // process leaves no core dump that could hold it.
    const bool anyKey = !m_ui->OldKeyEdit->text().isEmpty() || !m_ui->NewKeyEdit->text().isEmpty()
                        || !m_ui->NewKeyRepeatEdit->text().isEmpty();
    if (anyKey && !m_noCoreDumps)
        m_noCoreDumps = std::make_unique<NoCoreDumps>();
    else if (!anyKey)
        m_noCoreDumps.reset();
}
