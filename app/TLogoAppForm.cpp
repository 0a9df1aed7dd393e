#include "TLogoAppForm.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QFileInfo>
#include <QIcon>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QStatusBar>
#include <QTimer>

#include "ConfigPages.h"
#include "EditController.h"
#include "FileComparison.h"
#include "FileController.h"
#include "LiveControls.h"
#include "LiveMode.h"
#include "LogConsole.h"
#include "LogWindowMenu.h"
#include "MixerMenu.h"
#include "MixerReads.h"
#include "MixerStateView.h"
#include "OverviewWindow.h"
#include "PortController.h"
#include "SendChangesController.h"
#include "SettingsStore.h"
#include "TAboutBox.h"
#include "TCloseDlg.h"
#include "THelpForm.h"
#include "TLogDlog.h"
#include "TSendDlg.h"
#include "TextFile.h"
#include "TransferDialog.h"
#include "WindowActions.h"
#include "WindowGeometry.h"
#include "WindowMessages.h"
#include "WindowSettings.h"
#include "ui_TLogoAppForm.h"

static void InitResources()
{
    // The skin and the icon are compiled into this library.
    Q_INIT_RESOURCE(qvr1config);
}

TLogoAppForm::TLogoAppForm(std::unique_ptr<LineWorker> worker, QWidget *parent)
    : QMainWindow(parent)
    , m_ui(std::make_unique<Ui::TLogoAppForm>())
    , m_pages(new ConfigPages(m_config, m_state, this))
    , m_worker(worker ? std::move(worker) : std::make_unique<LineWorker>())
{
    InitResources();
    m_ui->setupUi(this);
    ConnectActions(Actions(), this);
    m_ui->MainLayout->insertWidget(0, m_pages, 1);
    m_messages = new WindowMessages(this);
    m_view = new MixerStateView(m_config, m_mixer, *m_pages, *statusBar(), this);
    m_view->SetLine(m_worker.get());
    // The lists' keyboard search on the line's clock, as every timing rule
    // of the window that a test must prove.
    m_pages->SetTimeSource([worker = m_worker.get()] { return worker->NowMs(); });
    setWindowIcon(QIcon(QStringLiteral(":/qvr1config/qvr1config.png")));

    // Hints show as tooltips, the menus' too: in the status bar they would
    // hide the last outcome whenever the pointer passed over a control.
    for (QMenu *menu : findChildren<QMenu *>())
        menu->setToolTipsVisible(true);
    connect(m_pages, &ConfigPages::Edited, this, &TLogoAppForm::MarkModified);
    m_live = new LiveMode(*m_worker, m_config, m_mixer, this);
    connect(m_pages, &ConfigPages::Edited, m_live, &LiveMode::PagesEdited);

    m_files =
        new FileController({*this, m_config, m_state, m_fileTexts, *m_messages, *m_ui->FileOpenRecentMenu, *statusBar(),
                            [this] { ShowPages(); }, [this] { ResetToDefaults(); }, [this] { ClearModified(); }},
                           this);
    connect(m_pages, &ConfigPages::SendOutputClicked, this, &TLogoAppForm::SendOutputButtonClick);
    connect(m_pages, &ConfigPages::SendAllOutputsClicked, this, &TLogoAppForm::SendAllOutputButtonClick);
    connect(m_pages, &ConfigPages::SendInputClicked, this, &TLogoAppForm::SendInputButtonClick);
    connect(m_pages, &ConfigPages::SendAllInputsClicked, this, &TLogoAppForm::SendAllInputsButtonClick);
    connect(m_pages, &ConfigPages::SendSystemClicked, this, &TLogoAppForm::SendSystemButtonClick);
    connect(m_pages, &ConfigPages::SendKeyClicked, this, &TLogoAppForm::SendKeyButtonClick);
    m_edits = new EditController({m_config, m_state, *m_pages, m_ui->EditUndoItem, m_ui->EditRedoItem}, this);
    // An undo, a redo or a copy is an edit of the user's, as on the pages.
    connect(m_edits, &EditController::Changed, this, &TLogoAppForm::MarkModified);
    connect(m_edits, &EditController::Changed, m_live, &LiveMode::PagesEdited);
    connect(m_files, &FileController::Renewed, m_edits, [this] { m_edits->Replaced(QStringLiteral("New")); });
    connect(m_files, &FileController::Opened, this, &TLogoAppForm::FileOpened);
    m_fileComparison = new FileComparison(m_config, *m_messages, *this);
    // F8 shows the log from the main window and hides it again from the log.
    m_ui->LogWindowMenuItem->setShortcutContext(Qt::ApplicationShortcut);

    m_ports =
        new PortController(*m_worker, {m_ui->Com1MenuItem, m_ui->Com2MenuItem, m_ui->Com3MenuItem, m_ui->Com4MenuItem},
                           *statusBar(), this, [this] { return !m_transfers->IsRunning() && !m_worker->IsBusy(); });
    m_ports->SetFastLineItem(m_ui->FastLineMenuItem);
    connect(m_ports, &PortController::PortOpened, this, &TLogoAppForm::PortOpened);
    connect(m_ports, &PortController::PortChanging, this, [this] { LineChanged(MixerMemory::Forgot::PortChanged); });
    connect(m_ports, &PortController::LineLost, this, [this] { LineChanged(MixerMemory::Forgot::LineLost); });
    connect(m_ports, &PortController::LineBack, this, [this] { m_view->Forget(MixerMemory::Forgot::LineLost); });
    connect(m_ports, &PortController::VersionFound, this, [this](const QByteArray &version) {
        m_view->Memory().VersionReported(version);
        m_view->Show();
    });

    // The port opened at start is not examined: a failure shows only when
    // the user sends or picks a port (and in the status bar).
    m_ports->OpenPort(1);

    // The version the mixer reports is read with a full stop as separator.
    QLocale::setDefault(QLocale::c());

    BaseCaption = windowTitle();
    WindowGeometry::ApplySkin(m_ui->ShowSkinMenu->isChecked());
    m_geometry = new WindowGeometry({*this,
                                     *m_pages,
                                     *m_ui->MainLayout,
                                     *m_ui->ButtonStripLayout,
                                     {m_ui->ReadQvr1Button, m_ui->SetDefaultButton, m_ui->ResetButton}},
                                    this);
    m_geometry->PlaceOnFirstScreen();
    m_settings = new WindowSettings({*this, *m_pages, *m_ports, *m_files, m_ui->ShowSkinMenu}, this);
    LoadWindowSettings();
    m_geometry->KeepFrameOnScreen();
    // Once the window is up, so that the box has it behind.
    QTimer::singleShot(0, this, &TLogoAppForm::TellSettingsProblem);

    ResetToDefaults();
    setWindowTitle(windowTitle() + QLatin1Char(' ') + QString::fromLatin1(TAboutBox::ProgramVersion));
    m_pages->FocusFirstControl();

    // The other forms, hidden until they are asked for, in the order the
    // program has always made them.
    m_about = new TAboutBox(this);
    m_log = std::make_unique<TLogDlog>();
    m_log->SetLogWriter(&TextFile::WriteLines);
    m_help = new THelpForm(this);
    m_closeDlg = new TCloseDlg(this);
    m_sendDlg = new TSendDlg(this);
    m_logMenu = new LogWindowMenu(m_ui->LogWindowMenuItem, m_ui->LogWindowOnTopMenuItem, m_log.get(), this, this);
    m_overview = new OverviewWindow(m_config, this);
    connect(m_overview, &OverviewWindow::OutputChosen, m_pages, &ConfigPages::ChooseOutput);
    connect(m_overview, &OverviewWindow::InputChosen, m_pages, &ConfigPages::ChooseInput);
    m_view->SetOverview(m_overview);
    m_view->Show();
    m_transfer = new TransferDialog(*m_worker, this, m_log.get(), this);
    auto *console = new LogConsole({*m_transfer, *m_log, this, *m_ports, *m_view, m_fileTexts.ConfigFileName}, this);
    connect(this, &TLogoAppForm::PortOpened, console, &LogConsole::PortOpened);
    m_transfers = new TransferController(*m_transfer, *m_live, *m_messages, *statusBar(), this);
    connect(m_transfers, &TransferController::LineHeard, m_ports, &PortController::TransferEnded);
    connect(m_transfers, &TransferController::LineHeard, m_view, &MixerStateView::LineHeard);
    connect(m_transfers, &TransferController::SendAgainAsked, this, [this](const QList<SettingRef> &settings) {
        m_transfers->SendAgain(settings, m_config, m_mixer, *m_view);
    });
    m_reads =
        new MixerReads({m_config, m_state, *m_pages, m_mixer, *m_view, *m_transfers, *m_worker, *m_messages,
                        *statusBar(), [this] { return CheckedPort(); }, m_fileTexts.ConfigFileName,
                        [this](const QString &words) { m_log->LogText(LogColor::Black, words.toLatin1() + '\n'); }},
                       this);
    connect(m_reads, &MixerReads::MixerValuesTaken, this,
            [this] { ShowConfigFromMixer(QStringLiteral("Take the Mixer's Values")); });
    connect(m_reads, &MixerReads::SendChangesAsked, this, &TLogoAppForm::SendChangesButtonClick);
    connect(m_reads, &MixerReads::VersionAnswered, m_ports, [this](const QByteArray &version) {
        m_ports->NoteVersion(version);
        m_ports->ShowStatus();
    });
    m_changes = new SendChangesController({*this, m_config, m_mixer, *m_view, *m_transfers, *m_worker, *m_reads}, this);
    m_liveControls = new LiveControls(
        {*m_live, m_config, m_mixer, *m_view, *m_transfers, m_ui->LiveMenuItem, m_ui->LiveCheckBox}, this);
    connect(m_liveControls, &LiveControls::SendChangesAsked, this, &TLogoAppForm::SendChangesButtonClick);
    connect(m_liveControls, &LiveControls::LineHeard, m_ports, &PortController::TransferEnded);
    connect(m_liveControls, &LiveControls::LineHeard, m_view, &MixerStateView::LineHeard);
    // After a quiet spell a live edit waits for the mixer to show that it
    // is the one known.
    m_live->SetBeforeSend([this](const ConfigPart &part) {
        if (m_view->Memory().CheckDue())
            m_changes->QueueSameMixerCheck(part);
    });
    m_mixerMenu =
        new MixerMenu({*this, *m_sendDlg, *m_transfers, m_ui->VerifyAfterSendItem, m_ui->MixerSendAgainItem}, this);
}

QList<WindowAction> TLogoAppForm::Actions()
{
    const Ui::TLogoAppForm &ui = *m_ui;
    const auto run = [this](void (TLogoAppForm::*handler)()) { return [this, handler](bool) { (this->*handler)(); }; };
    // A Mixer menu item does what its button does, and only while the
    // button is enabled.
    const auto asButton = [](const QAbstractButton *button) { return [button] { return button->isEnabled(); }; };
    using T = TLogoAppForm;
    // Keys for the day's commonest steps, clear of the File and Edit menus'
    // Ctrl keys and of the log's Ctrl+F and Ctrl+K. The Live item and check
    // box answer only what the user does: showing the mode checks them
    // without a click.
    return {
        {ui.FileNewItem, "&New", "Ctrl+N", nullptr, run(&T::FileNewItemClick)},
        {ui.FileOpenItem, "&Open", "Ctrl+O", nullptr, run(&T::FileOpenItemClick)},
        {ui.FileOpenBackupItem, "Open &Backup...", nullptr, nullptr, run(&T::FileOpenBackupItemClick)},
        {ui.FileCompareItem, "&Compare With File...", nullptr, nullptr, [this](bool) { m_fileComparison->Compare(); }},
        {ui.FileExportItem, "&Export Text", nullptr, nullptr, run(&T::FileExportItemClick)},
        {ui.FileExportAsItem, "Export &Text As...", nullptr, nullptr, run(&T::FileExportAsItemClick)},
        {ui.FileSaveItem, "&Save", "Ctrl+S", nullptr, run(&T::FileSaveItemClick)},
        {ui.FileSaveAsItem, "Save &As...", nullptr, nullptr, run(&T::FileSaveAsItemClick)},
        {ui.FileExitItem, "E&xit", "Ctrl+Q", nullptr, run(&T::FileExitItemClick)},
        {ui.EditUndoItem, nullptr, "Ctrl+Z", nullptr, [this](bool) { m_edits->Undo(); }},
        {ui.EditRedoItem, nullptr, "Ctrl+Shift+Z", nullptr, [this](bool) { m_edits->Redo(); }},
        {ui.CutItem, "Cu&t", "Ctrl+X", nullptr,
         [](bool) { EditController::OnFocusedText(EditController::TextCommand::Cut); }},
        {ui.CopyItem, "&Copy", "Ctrl+C", nullptr,
         [](bool) { EditController::OnFocusedText(EditController::TextCommand::Copy); }},
        {ui.PasteItem, "&Paste", "Ctrl+V", nullptr,
         [](bool) { EditController::OnFocusedText(EditController::TextCommand::Paste); }},
        {ui.EditCopyZoneSettingsItem, "Copy &Zone Settings To...", nullptr, nullptr,
         [this](bool) { m_edits->CopyZoneSettings(); }},
        {ui.LogWindowOnTopMenuItem, "Log Window On &Top", nullptr, nullptr,
         [this](bool) { m_logMenu->LogWindowOnTopMenuItemClick(); }},
        {ui.LogWindowMenuItem, "&Log Window", "F8", nullptr, [this](bool) { m_logMenu->LogWindowMenuItemClick(); }},
        {ui.OverviewMenuItem, "&Overview", nullptr, nullptr, run(&T::OverviewMenuItemClick)},
        {ui.ShowSkinMenu, "Show &Skin", nullptr, nullptr, [this](bool checked) { ShowSkinMenuClick(checked); }},
        {ui.Com1MenuItem, "Com&1", nullptr, nullptr, [this](bool) { ComMenuItemClick(1); }},
        {ui.Com2MenuItem, "Com&2", nullptr, nullptr, [this](bool) { ComMenuItemClick(2); }},
        {ui.Com3MenuItem, "Com&3", nullptr, nullptr, [this](bool) { ComMenuItemClick(3); }},
        {ui.Com4MenuItem, "Com&4", nullptr, nullptr, [this](bool) { ComMenuItemClick(4); }},
        // The port's pacing, which PortController follows through `toggled`.
        {ui.FastLineMenuItem, "Fast &Line", nullptr, nullptr, nullptr},
        {ui.FindQvr1MenuItem, "&Find QVR-1...", nullptr, nullptr, run(&T::FindQvr1MenuItemClick)},
        {ui.PortDevicesMenuItem, "Port &Devices...", nullptr, nullptr, run(&T::PortDevicesMenuItemClick)},
        {ui.MixerGetVersionItem, "&Get Version", nullptr, ui.VersionButton, run(&T::VersionButtonClick),
         asButton(ui.VersionButton)},
        {ui.MixerSendAllItem, "Send &All...", "F9", ui.SendButton, run(&T::SendButtonClick), asButton(ui.SendButton)},
        {ui.SendChangesItem, "Send &Changes", "F5", ui.SendChangesButton, run(&T::SendChangesButtonClick)},
        {ui.VerifyAfterSendItem, "&Verify After Send", nullptr, nullptr, nullptr},
        {ui.MixerSendAgainItem, "Send Aga&in", nullptr, nullptr, [this](bool) { m_transfers->AskSendAgain(); },
         [this, send = ui.SendButton] { return send->isEnabled() && !m_transfers->SendAgainOffered().isEmpty(); }},
        {ui.MixerReadQvr1Item, "&Read QVR1", "F6", ui.ReadQvr1Button, run(&T::ReadQvr1ButtonClick),
         asButton(ui.ReadQvr1Button)},
        {ui.CompareItem, "Compare with &Mixer...", nullptr, nullptr, run(&T::CompareItemClick)},
        {ui.LiveMenuItem, "&Live", "Ctrl+L", ui.LiveCheckBox, [this](bool checked) { LiveMenuItemClick(checked); }},
        {ui.MixerSetDefaultsItem, "Set &Defaults...", nullptr, ui.SetDefaultButton, run(&T::SetDefaultButtonClick),
         asButton(ui.SetDefaultButton)},
        {ui.MixerResetItem, "Rese&t QVR1...", nullptr, ui.ResetButton, run(&T::ResetButtonClick),
         asButton(ui.ResetButton)},
        {ui.Help1, "&Help", nullptr, nullptr, run(&T::Help1Click)},
        {ui.HelpAboutItem, "&About...", nullptr, nullptr, run(&T::HelpAboutItemClick)},
    };
}

TLogoAppForm::~TLogoAppForm()
{
    // The line thread stops, and releases the port, before the log it
    // reports to and the window its jobs report back to go.
    delete m_transfer;
    m_worker.reset();
}

bool TLogoAppForm::event(QEvent *event)
{
    if (event->type() == QEvent::StatusTip)
        return true;
    const bool handled = QMainWindow::event(event);
    if (m_geometry)
        m_geometry->WindowEvent(*event);
    return handled;
}

void TLogoAppForm::ResetToDefaults()
{
    ::ResetToDefaults(m_config);
    m_state.SelectedOutput = 0;
    ShowOutputSettings();
    m_state.SelectedInput = 0;
    ShowInputSettings();
    ShowSystemSettings();
    ClearModified();
}

// Each follows a change of the configuration that is no edit on the pages:
// live mode sends nothing for it.
void TLogoAppForm::ShowOutputSettings()
{
    m_pages->ShowOutputSettings();
    m_live->PagesReplaced();
}

void TLogoAppForm::ShowInputSettings()
{
    m_pages->ShowInputSettings();
    m_live->PagesReplaced();
}

void TLogoAppForm::ShowSystemSettings()
{
    m_pages->ShowSystemSettings();
    m_live->PagesReplaced();
}

void TLogoAppForm::MarkModified()
{
    m_state.Modified = true;
    setWindowTitle(BaseCaption + QStringLiteral(" *"));
    m_ui->FileSaveItem->setEnabled(true);
    m_ui->FileSaveAsItem->setEnabled(true);
    // Every change on the user's behalf comes through here or ClearModified.
    m_view->Show();
}

void TLogoAppForm::ClearModified()
{
    m_state.Modified = false;
    setWindowTitle(BaseCaption);
    m_ui->FileSaveItem->setEnabled(false);
    m_ui->FileSaveAsItem->setEnabled(false);
    m_view->Show();
}

void TLogoAppForm::ShowPages()
{
    ShowOutputSettings();
    ShowInputSettings();
    ShowSystemSettings();
}

void TLogoAppForm::ShowConfigFromMixer(const QString &step)
{
    ShowPages();
    MarkModified();
    m_edits->Replaced(step);
}

void TLogoAppForm::TellSettingsProblem()
{
    if (const QString problem = TakeSettingsStoreProblem(); !problem.isEmpty())
        QMessageBox::warning(this, QStringLiteral("Settings not read"), problem);
}

bool TLogoAppForm::IsSkinOn() const
{
    return m_ui->ShowSkinMenu->isChecked();
}

void TLogoAppForm::LineChanged(MixerMemory::Forgot why)
{
    m_view->Forget(why);
    m_liveControls->Stop();
}

void TLogoAppForm::ShowSkinMenuClick(bool checked)
{
    WindowGeometry::ApplySkin(checked);
    m_pages->Relayout();
}

void TLogoAppForm::FormCloseQuery(bool &canClose)
{
    SaveWindowSettings();
    TellSettingsProblem();
    if (m_transfer && m_transfer->IsRunning()) {
        // The line thread holds a copy of the configuration and the port;
        // closing under it would cut the transfer off half-way.
        QMessageBox::information(
            this, QStringLiteral("Transfer running"),
            QStringLiteral("A transfer to the QVR-1 is running.\nCancel it or let it finish first."));
        canClose = false;
        return;
    }
    if (!m_state.Modified) {
        canClose = true;
        return;
    }
    switch (m_closeDlg->exec()) {
    case QMessageBox::Yes:
        FileSaveItemClick();
        canClose = !m_state.Modified;
        break;
    case QMessageBox::No:
        canClose = true;
        break;
    default:
        canClose = false;
        break;
    }
}

void TLogoAppForm::closeEvent(QCloseEvent *event)
{
    bool canClose = true;
    FormCloseQuery(canClose);
    if (!canClose) {
        event->ignore();
        return;
    }
    // The program ends with its main window: nothing it owns may stay on
    // screen and keep it, and the port, alive.
    m_log->close();
    m_help->close();
    m_overview->close();
    event->accept();
}

void TLogoAppForm::Help1Click()
{
    m_help->show();
    m_help->raise();
}

void TLogoAppForm::HelpAboutItemClick()
{
    m_about->exec();
}

void TLogoAppForm::OverviewMenuItemClick()
{
    m_overview->show();
    m_overview->raise();
    m_overview->activateWindow();
}

// --- Talking to the mixer -------------------------------------------------

void TLogoAppForm::SendButtonClick()
{
    if (m_transfers->IsRunning() || m_sendDlg->exec() != QMessageBox::Ok)
        return;
    // Send All leaves the window enabled, whatever it was before.
    SendKind(Transfers::Kind::SendAll, 0,
             [this, verify = m_mixerMenu->Verify(), sent = m_config](const TransferEnd &end) {
                 setEnabled(true);
                 if (end.Status.Ok && !end.Cancelled)
                     m_view->Memory().SentAll();
                 if (verify && end.Status.Ok && !end.Cancelled)
                     m_reads->VerifyAfterSend(sent);
             });
}

void TLogoAppForm::SetDefaultButtonClick()
{
    if (m_mixerMenu->Confirm(Transfers::Kind::SetDefaults))
        SendKind(Transfers::Kind::SetDefaults);
}

void TLogoAppForm::ResetButtonClick()
{
    if (m_mixerMenu->Confirm(Transfers::Kind::ResetMixer))
        SendKind(Transfers::Kind::ResetMixer);
}

void TLogoAppForm::ReadQvr1ButtonClick()
{
    // A complete read-back replaces every page, unsaved edits included.
    if (m_transfers->IsRunning() || !ConfirmReplaceConfig())
        return;
    m_reads->ReadQvr1([this](const DeviceConfig &read) {
        m_config = read;
        ShowConfigFromMixer(Transfers::Title(Transfers::Kind::ReadQvr1));
    });
}

// --- The File menu --------------------------------------------------------

void TLogoAppForm::OpenStartFile(const QString &path)
{
    if (path.isEmpty())
        return;
    // After the window is shown, so that a refusal's message box stands
    // over it rather than alone on the screen.
    QTimer::singleShot(0, this, [this, path] { OpenRecentFile(path); });
}

void TLogoAppForm::FileOpened(const QString &path)
{
    m_edits->Replaced(QStringLiteral("Open ") + QFileInfo(path).fileName());
    if (m_fileComparison->OfferSend(path))
        SendButtonClick();
}

void TLogoAppForm::FileExitItemClick()
{
    if (m_state.Modified && !m_messages->Ask(QStringLiteral("Exit without saving")))
        return;
    close();
}
