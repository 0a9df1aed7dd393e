#include "TLogoAppForm.h"

#include <array>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>

#include "AboutBox.h"
#include "CloseDialog.h"
#include "ConfigPages.h"
#include "EditController.h"
#include "FileComparison.h"
#include "FileController.h"
#include "HelpForm.h"
#include "LiveControls.h"
#include "LiveMode.h"
#include "LogConsole.h"
#include "LogDialog.h"
#include "LogWindowMenu.h"
#include "MixerMenu.h"
#include "MixerReads.h"
#include "MixerStateView.h"
#include "Outcome.h"
#include "OverviewWindow.h"
#include "PortController.h"
#include "PortNames.h"
#include "PortWatcher.h"
#include "ReadBack.h"
#include "SendDialog.h"
#include "SettingsStore.h"
#include "TextFile.h"
#include "TransferDialog.h"
#include "TransferReport.h"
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
    // Only what the user does: showing the mode checks them without a click.
    connect(m_ui->LiveMenuItem, &QAction::triggered, this, &TLogoAppForm::LiveMenuItemClick);
    connect(m_ui->LiveCheckBox, &QCheckBox::clicked, this, &TLogoAppForm::LiveMenuItemClick);

    connect(m_ui->PortDevicesMenuItem, &QAction::triggered, this, &TLogoAppForm::PortDevicesMenuItemClick);
    connect(m_ui->FindQvr1MenuItem, &QAction::triggered, this, &TLogoAppForm::FindQvr1MenuItemClick);
    connect(m_ui->ShowSkinMenu, &QAction::triggered, this, &TLogoAppForm::ShowSkinMenuClick);
    connect(m_ui->FileNewItem, &QAction::triggered, this, &TLogoAppForm::FileNewItemClick);
    connect(m_ui->FileOpenItem, &QAction::triggered, this, &TLogoAppForm::FileOpenItemClick);
    connect(m_ui->FileOpenBackupItem, &QAction::triggered, this, &TLogoAppForm::FileOpenBackupItemClick);
    connect(m_ui->SendChangesItem, &QAction::triggered, this, &TLogoAppForm::SendChangesButtonClick);
    connect(m_ui->CompareItem, &QAction::triggered, this, &TLogoAppForm::CompareItemClick);
    connect(m_ui->FileExportItem, &QAction::triggered, this, &TLogoAppForm::FileExportItemClick);
    connect(m_ui->FileExportAsItem, &QAction::triggered, this, &TLogoAppForm::FileExportAsItemClick);
    connect(m_ui->FileSaveItem, &QAction::triggered, this, &TLogoAppForm::FileSaveItemClick);
    connect(m_ui->FileSaveAsItem, &QAction::triggered, this, &TLogoAppForm::FileSaveAsItemClick);
    connect(m_ui->FileExitItem, &QAction::triggered, this, &TLogoAppForm::FileExitItemClick);
    m_files = new FileController(*this, *m_messages, *m_ui->FileOpenRecentMenu, *statusBar());
    connect(m_ui->Help1, &QAction::triggered, this, &TLogoAppForm::Help1Click);
    connect(m_ui->HelpAboutItem, &QAction::triggered, this, &TLogoAppForm::HelpAboutItemClick);
    const std::pair<QPushButton *, void (TLogoAppForm::*)()> buttons[] = {
        {m_ui->VersionButton, &TLogoAppForm::VersionButtonClick},
        {m_ui->SendButton, &TLogoAppForm::SendButtonClick},
        {m_ui->SendChangesButton, &TLogoAppForm::SendChangesButtonClick},
        {m_ui->ReadQvr1Button, &TLogoAppForm::ReadQvr1ButtonClick},
        {m_ui->SetDefaultButton, &TLogoAppForm::SetDefaultButtonClick},
        {m_ui->ResetButton, &TLogoAppForm::ResetButtonClick},
    };
    for (const auto &[button, handler] : buttons)
        connect(button, &QPushButton::clicked, this, handler);
    connect(m_pages, &ConfigPages::SendOutputClicked, this, &TLogoAppForm::SendOutputButtonClick);
    connect(m_pages, &ConfigPages::SendAllOutputsClicked, this, &TLogoAppForm::SendAllOutputButtonClick);
    connect(m_pages, &ConfigPages::SendInputClicked, this, &TLogoAppForm::SendInputButtonClick);
    connect(m_pages, &ConfigPages::SendAllInputsClicked, this, &TLogoAppForm::SendAllInputsButtonClick);
    connect(m_pages, &ConfigPages::SendSystemClicked, this, &TLogoAppForm::SendSystemButtonClick);
    connect(m_pages, &ConfigPages::SendKeyClicked, this, &TLogoAppForm::SendKeyButtonClick);
    m_edits = new EditController({m_config, m_state, *m_pages, m_ui->EditUndoItem, m_ui->EditRedoItem, m_ui->CutItem,
                                  m_ui->CopyItem, m_ui->PasteItem, m_ui->EditCopyZoneSettingsItem},
                                 this);
    // An undo, a redo or a copy is an edit of the user's, as on the pages.
    connect(m_edits, &EditController::Changed, this, &TLogoAppForm::MarkModified);
    connect(m_edits, &EditController::Changed, m_live, &LiveMode::PagesEdited);
    connect(m_files, &FileController::Renewed, m_edits, [this] { m_edits->Replaced(QStringLiteral("New")); });
    connect(m_files, &FileController::Opened, this, &TLogoAppForm::FileOpened);
    m_fileComparison = new FileComparison(m_config, *m_messages, *this, m_ui->FileCompareItem);
    // F8 shows the log from the main window and hides it again from the log.
    m_ui->LogWindowMenuItem->setShortcutContext(Qt::ApplicationShortcut);

    m_ports =
        new PortController(*m_worker, {m_ui->Com1MenuItem, m_ui->Com2MenuItem, m_ui->Com3MenuItem, m_ui->Com4MenuItem},
                           *statusBar(), this, [this] { return !m_transfers->IsRunning() && !m_worker->IsBusy(); });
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
    m_geometry = new WindowGeometry(*this, *m_ui, *m_pages);
    m_geometry->PlaceOnFirstScreen();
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
    m_log->SetHeaderSource([this] {
        const int port = CheckedPort();
        const ConnectionStatus &connection = m_ports->Connection();
        // The version of the last version reply the log holds, whichever
        // exchange asked it; the port's own knowledge where it holds none.
        QString version = connection.MixerVersion();
        const QByteArrayList lines = m_log->Lines();
        for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
            const qsizetype at = line->indexOf("<sy,vq");
            if (const QByteArray said = at < 0 ? QByteArray() : ReadBack::VersionOfReply(line->mid(at));
                !said.isEmpty()) {
                version = QString::fromLatin1(said);
                break;
            }
        }
        return LogHeader{port != 0 ? PortName(port) : QString(), connection.Device(), version};
    });
    m_log->SetFolderSource(
        [this] { return ConfigFileName.isEmpty() ? QString() : QFileInfo(ConfigFileName).absolutePath(); });
    m_help = new THelpForm(this);
    m_closeDlg = new TCloseDlg(this);
    m_sendDlg = new TSendDlg(this);
    m_logMenu = new LogWindowMenu(m_ui->LogWindowMenuItem, m_ui->LogWindowOnTopMenuItem, m_log.get(), this, this);
    connect(m_ui->LogWindowMenuItem, &QAction::triggered, m_logMenu, &LogWindowMenu::LogWindowMenuItemClick);
    connect(m_ui->LogWindowOnTopMenuItem, &QAction::triggered, m_logMenu, &LogWindowMenu::LogWindowOnTopMenuItemClick);
    m_overview = new OverviewWindow(m_config, this);
    connect(m_ui->OverviewMenuItem, &QAction::triggered, this, &TLogoAppForm::OverviewMenuItemClick);
    connect(m_overview, &OverviewWindow::OutputChosen, m_pages, &ConfigPages::ChooseOutput);
    connect(m_overview, &OverviewWindow::InputChosen, m_pages, &ConfigPages::ChooseInput);
    m_view->SetOverview(m_overview);
    m_view->Show();
    m_transfer = new TransferDialog(*m_worker, this, m_log.get(), this);
    auto *console = new LogConsole(*m_transfer, *m_log, this, this);
    connect(this, &TLogoAppForm::PortOpened, console, &LogConsole::PortOpened);
    // A query of the program's own changes nothing on the mixer; its
    // version, when it asked that, may show another mixer.
    connect(console, &LogConsole::CommandSent, m_view, [this](bool keepsMemory, const QByteArray &version) {
        if (!keepsMemory) {
            m_view->Forget();
            return;
        }
        if (!version.isEmpty()) {
            m_ports->NoteVersion(version);
            m_ports->ShowStatus();
            m_view->Memory().VersionReported(version);
        }
        m_view->Show();
    });
    m_transfers = new TransferController(*m_transfer, *m_live, *m_messages, *statusBar(), this);
    connect(m_transfers, &TransferController::LineHeard, m_ports, &PortController::TransferEnded);
    connect(m_transfers, &TransferController::LineHeard, m_view, &MixerStateView::LineHeard);
    connect(m_transfers, &TransferController::SendAgainAsked, this, [this](const QList<SettingRef> &settings) {
        m_transfers->SendAgain(settings, m_config, m_mixer, *m_view);
    });
    m_reads =
        new MixerReads({m_config, m_state, *m_pages, m_mixer, *m_view, *m_transfers, *m_worker, *m_messages,
                        *statusBar(), [this] { return CheckedPort(); }, ConfigFileName,
                        [this](const QString &words) { m_log->LogText(LogColor::Black, words.toLatin1() + '\n'); }},
                       this);
    connect(m_reads, &MixerReads::MixerValuesTaken, this,
            [this] { ShowConfigFromMixer(QStringLiteral("Take the Mixer's Values")); });
    connect(m_reads, &MixerReads::SendChangesAsked, this, &TLogoAppForm::SendChangesButtonClick);
    connect(m_reads, &MixerReads::VersionAnswered, m_ports, [this](const QByteArray &version) {
        m_ports->NoteVersion(version);
        m_ports->ShowStatus();
    });
    m_liveControls = new LiveControls(
        {*m_live, m_config, m_mixer, *m_view, *m_transfers, m_ui->LiveMenuItem, m_ui->LiveCheckBox}, this);
    connect(m_liveControls, &LiveControls::SendChangesAsked, this, &TLogoAppForm::SendChangesButtonClick);
    connect(m_liveControls, &LiveControls::LineHeard, m_ports, &PortController::TransferEnded);
    connect(m_liveControls, &LiveControls::LineHeard, m_view, &MixerStateView::LineHeard);
    // After a quiet spell a live edit waits for the mixer to show that it
    // is the one known.
    m_live->SetBeforeSend([this](const ConfigPart &part) {
        if (m_view->Memory().CheckDue())
            m_reads->QueueSameMixerCheck(part);
    });
    m_mixerMenu = new MixerMenu(*this, *m_ui, *m_sendDlg, *m_transfers);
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

void TLogoAppForm::ShowConfigFromMixer(const QString &step)
{
    ShowOutputSettings();
    ShowInputSettings();
    ShowSystemSettings();
    MarkModified();
    m_edits->Replaced(step);
}

void TLogoAppForm::LoadWindowSettings()
{
    const WindowValues stored = WindowValues::Read();
    // Only the exact names count; "com2" is not a port here.
    for (int n = FirstPortNumber; stored.Port && n <= LastPortNumber; ++n) {
        if (*stored.Port == PortName(n)) {
            m_ports->CheckPortItem(n);
            m_ports->OpenPort(n);
        }
    }
    if (stored.Skin) {
        m_ui->ShowSkinMenu->setChecked(*stored.Skin != 0);
        WindowGeometry::ApplySkin(*stored.Skin != 0);
        m_pages->Relayout();
    }
    if (stored.Xpos) {
        move(*stored.Xpos, y());
    } else {
        WindowValues start;
        start.Xpos = x();
        start.Write();
    }
    if (stored.Ypos) {
        const QScreen *primary = QGuiApplication::primaryScreen();
        if (primary && primary->geometry().height() >= *stored.Ypos)
            move(x(), *stored.Ypos);
    }
    if (stored.Path)
        m_files->SetOpenPath(*stored.Path);
}

void TLogoAppForm::SaveWindowSettings()
{
    WindowValues values;
    if (const int port = CheckedPort())
        values.Port = PortName(port);
    values.Skin = m_ui->ShowSkinMenu->isChecked() ? 1 : 0;
    values.Xpos = x();
    values.Ypos = y();
    values.Path = m_files->OpenPath();
    values.Write();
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

void TLogoAppForm::ComMenuItemClick(int port)
{
    m_ports->Choose(port);
}

void TLogoAppForm::LineChanged(MixerMemory::Forgot why)
{
    m_view->Forget(why);
    m_liveControls->Stop();
}

void TLogoAppForm::FindQvr1MenuItemClick()
{
    m_ports->FindQvr1(*m_transfers);
}

void TLogoAppForm::PortDevicesMenuItemClick()
{
    m_ports->EditPortDevices();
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

void TLogoAppForm::SendKind(Transfers::Kind kind, int position, TransferController::Then then)
{
    m_transfers->Send(kind, m_config, m_mixer, *m_view, position, std::move(then));
}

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

void TLogoAppForm::SendChangesButtonClick()
{
    m_reads->SendChanges(this, m_mixerMenu->Verify());
}

void TLogoAppForm::SendOutputButtonClick()
{
    SendKind(Transfers::Kind::SendOutput, m_state.SelectedOutput);
}

void TLogoAppForm::SendAllOutputButtonClick()
{
    SendKind(Transfers::Kind::SendAllOutputs);
}

void TLogoAppForm::SendInputButtonClick()
{
    SendKind(Transfers::Kind::SendInput, m_state.SelectedInput);
}

void TLogoAppForm::SendAllInputsButtonClick()
{
    SendKind(Transfers::Kind::SendAllInputs);
}

void TLogoAppForm::SendSystemButtonClick()
{
    SendKind(Transfers::Kind::SendSystem);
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

void TLogoAppForm::SendKeyButtonClick()
{
    m_transfers->SendKey(*m_pages);
}

void TLogoAppForm::VersionButtonClick()
{
    m_reads->GetVersion();
}

void TLogoAppForm::ReadQvr1ButtonClick()
{
    // A complete read-back replaces every page, unsaved edits included.
    if (m_transfers->IsRunning() || !ConfirmReplaceConfig())
        return;
    m_reads->ReadWholeMixer(Transfers::Title(Transfers::Kind::ReadQvr1), false,
                            [this](const DeviceConfig &read, const QList<SettingRef> &notRead) {
                                m_config = read;
                                ShowConfigFromMixer(Transfers::Title(Transfers::Kind::ReadQvr1));
                                if (!notRead.isEmpty())
                                    QMessageBox::warning(
                                        this, Transfers::Title(Transfers::Kind::ReadQvr1),
                                        Outcome::NotReadWords(notRead)
                                            + QStringLiteral("\nThe pages show no value of the "
                                                             "QVR-1's for them; Send Changes sends them."));
                            });
}

void TLogoAppForm::CompareItemClick()
{
    m_reads->Compare(this);
}

void TLogoAppForm::LiveMenuItemClick(bool checked)
{
    m_liveControls->Clicked(checked);
}

// --- The File menu --------------------------------------------------------

bool TLogoAppForm::ConfirmReplaceConfig()
{
    return m_files->ConfirmReplaceConfig();
}

void TLogoAppForm::FileNewItemClick()
{
    m_files->New();
}

void TLogoAppForm::FileOpenItemClick()
{
    m_files->Open();
}

void TLogoAppForm::OpenRecentFile(const QString &path)
{
    m_files->OpenRecent(path);
}

void TLogoAppForm::FileOpenBackupItemClick()
{
    m_files->OpenBackup();
}

void TLogoAppForm::FileOpened(const QString &path)
{
    m_edits->Replaced(QStringLiteral("Open ") + QFileInfo(path).fileName());
    if (m_fileComparison->OfferSend(path))
        SendButtonClick();
}

void TLogoAppForm::FileSaveItemClick()
{
    m_files->Save();
}

void TLogoAppForm::FileSaveAsItemClick()
{
    m_files->SaveAs();
}

bool TLogoAppForm::ExportCommands()
{
    return m_files->ExportCommands();
}

void TLogoAppForm::FileExportItemClick()
{
    m_files->Export();
}

void TLogoAppForm::FileExportAsItemClick()
{
    m_files->ExportAs();
}

void TLogoAppForm::FileExitItemClick()
{
    if (m_state.Modified && !m_messages->Ask(QStringLiteral("Exit without saving")))
        return;
    close();
}
