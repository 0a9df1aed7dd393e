/*
 * Turns changes of the configuration into steps that can be undone. m_last is the state before the
 * change and m_config the state after it; a recorded step takes both, and m_last then catches up.
 * Edits on the pages and replacements from outside arrive with m_config already changed, while a
 * copy between zones is worked out here and stored afterwards. Undo and redo take a configuration
 * from the history and go through Apply(), which records nothing.
 */
#include "EditController.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QList>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "Choices.h"
#include "ConfigPages.h"
#include "ConfigReport.h"
#include "CopySettings.h"
#include "CopyZoneSettingsDialog.h"

namespace {

// Compared with the word ConfigReport uses for this setting. If the two differ, PagesEdited() no
// longer recognises typing in a name.
const QString NameSetting = QStringLiteral("Name");

} // namespace

// m_last starts as a copy of the configuration, the "before" of the first step. The configuration,
// state and pages are held by reference and have to outlive this object.
EditController::EditController(const Parts &parts, QWidget *window)
    : QObject(window)
    , m_config(parts.Config)
    , m_state(parts.State)
    , m_pages(parts.Pages)
    , m_undo(parts.Undo)
    , m_redo(parts.Redo)
    , m_window(window)
    , m_last(parts.Config)
{
    connect(&m_pages, &ConfigPages::Edited, this, &EditController::PagesEdited);
    // Typing into a name is one step until the focus moves on.
    connect(qApp, &QApplication::focusChanged, this, [this] { m_history.EndTyping(); });
    ShowSteps();
}

EditController::~EditController() = default;

void EditController::OnFocusedText(TextCommand command)
{
    // The three text classes share these method names but no base class that declares them, so the
    // body is generic and the cast below picks the type. With no focus widget the casts give null
    // and nothing happens.
    const auto apply = [command](auto *field) {
        switch (command) {
        case TextCommand::Cut:
            field->cut();
            break;
        case TextCommand::Copy:
            field->copy();
            break;
        case TextCommand::Paste:
            field->paste();
            break;
        }
    };
    QWidget *focus = QApplication::focusWidget();
    if (auto *line = qobject_cast<QLineEdit *>(focus))
        apply(line);
    else if (auto *log = qobject_cast<QPlainTextEdit *>(focus))
        apply(log);
    else if (auto *text = qobject_cast<QTextEdit *>(focus))
        apply(text);
}

void EditController::PagesEdited()
{
    // The pages have already written the edit into m_config, so m_last is the one place where the
    // old value still is. A signal that changed nothing leaves no step.
    const QList<ReportDifference> differences = ConfigReport::Differences(m_last, m_config);
    if (differences.isEmpty())
        return;
    // The level rules move the level after the limit the user picked, which
    // the listing has after the level: the last difference is the edit.
    const ReportDifference &edit = differences.last();
    const bool typing = differences.size() == 1 && edit.Setting == NameSetting;
    m_history.Record(edit.Section + QLatin1Char(' ') + edit.Setting, m_last, m_config, typing);
    m_last = m_config;
    ShowSteps();
}

// To be called after m_config has its new values; called earlier, the step would hold the old
// state on both sides.
void EditController::Replaced(const QString &text)
{
    m_history.Record(text, m_last, m_config);
    m_last = m_config;
    ShowSteps();
}

void EditController::Undo()
{
    if (m_history.CanUndo())
        Apply(m_history.Undo(m_config));
}

void EditController::Redo()
{
    if (m_history.CanRedo())
        Apply(m_history.Redo(m_config));
}

void EditController::Apply(const DeviceConfig &config)
{
    // Has to come before the assignment, after which there would be no difference left to find.
    const QList<ReportDifference> differences = ConfigReport::Differences(m_config, config);
    m_config = config;
    // Set before the pages are refilled: should they report an edit while doing so, PagesEdited()
    // finds nothing changed and records no step.
    m_last = config;
    m_pages.ShowOutputSettings();
    m_pages.ShowInputSettings();
    m_pages.ShowSystemSettings();
    // A step within one zone, group or input brings it up, so that what
    // changed back is in view.
    const QString section = differences.isEmpty() ? QString() : differences.first().Section;
    // Level and limit of the same zone both changing back brings that zone up; changes in two
    // zones leave the selection alone.
    const bool onePart = std::all_of(differences.cbegin(), differences.cend(),
                                     [&section](const ReportDifference &d) { return d.Section == section; });
    if (onePart && Choices::Outputs().contains(section))
        m_pages.ChooseOutput(int(Choices::Outputs().indexOf(section)));
    else if (onePart && Choices::Inputs().contains(section))
        m_pages.ChooseInput(int(Choices::Inputs().indexOf(section)));
    ShowSteps();
    emit Changed();
}

void EditController::CopyZoneSettings()
{
    // Read once, before the dialog opens, so that the choices, the copy and the step's name all
    // speak of the same output.
    const int from = m_state.SelectedOutput;
    if (!m_copyDialog)
        m_copyDialog = new CopyZoneSettingsDialog(m_window);
    QList<CopyZoneSettingsDialog::Choice> choices;
    const QStringList ticked = CopySettings::DefaultKeys(from);
    for (const CopySettings::Setting &setting : CopySettings::Settings(from))
        choices.append({setting.Key, setting.Words, ticked.contains(setting.Key)});
    // The dialog is kept between copies, so its source and ticks are set afresh each time.
    m_copyDialog->SetSource(from, choices);
    if (m_copyDialog->exec() != QDialog::Accepted)
        return;

    // Worked out on a copy, so that a choice that changes no value ends without a step and without
    // Changed().
    DeviceConfig copied = m_config;
    CopySettings::Copy(copied, from, m_copyDialog->Targets(), m_copyDialog->Settings());
    if (copied == m_config)
        return;
    m_history.Record(QStringLiteral("Copy %1 To").arg(Choices::Outputs().at(from)), m_last, copied);
    m_config = copied;
    m_last = copied;
    m_pages.ShowOutputSettings();
    ShowSteps();
    emit Changed();
}

// Has to follow each step recorded, undone or redone; the menu items would otherwise keep the old
// name and state.
void EditController::ShowSteps()
{
    // "&Undo Zone 3 Level": the item says what it would take back.
    const auto show = [](QAction *item, const QString &verb, bool can, const QString &step) {
        item->setEnabled(can);
        item->setText(can ? verb + QLatin1Char(' ') + step : verb);
    };
    show(m_undo, QStringLiteral("&Undo"), m_history.CanUndo(), m_history.UndoText());
    show(m_redo, QStringLiteral("&Redo"), m_history.CanRedo(), m_history.RedoText());
}
