#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QObject>
#include <QString>

#include "ReadBack.h"
#include "TransferReport.h"

class ConfigPages;
class LineWorker;
class MixerState;
class MixerStateView;
class QStatusBar;
class TransferController;
class WindowMessages;
struct DeviceConfig;
struct EditorState;

// The exchanges that set the pages against the mixer: Read QVR1, Compare
// with Mixer, the Verify after a send, and Get Version, with the backup
// every complete read leaves.
class MixerReads final : public QObject
{
    Q_OBJECT

public:
    struct Window
    {
        DeviceConfig &Config;
        const EditorState &State;
        ConfigPages &Pages;
        MixerState &Mixer;
        MixerStateView &View;
        TransferController &Transfers;
        LineWorker &Worker;
        WindowMessages &Messages;
        QStatusBar &Bar;
        // The port whose Port menu item is checked, 1-4, or 0.
        std::function<int()> CheckedPort;
        // The configuration file open on the pages; empty when none is.
        const QString &ConfigFileName;
        // Puts a line of the program's own in the communication log, where
        // the traffic that led to it stands.
        std::function<void(const QString &words)> LogNote = {};
    };

    MixerReads(const Window &window, QWidget *parent);

    // The whole read-back into a copy of the configuration, leaving the
    // pages alone: once complete, what the mixer holds is known and a
    // backup kept, then `done` gets the copy and the settings that could
    // not be read. A read that fails forgets what the mixer held. With
    // `mixerOnly` (Compare, Verify) it reads into a blank record and writes
    // nothing to the mixer.
    using ReadDone = std::function<void(const DeviceConfig &read, const QList<SettingRef> &notRead)>;
    void ReadWholeMixer(const QString &title, bool mixerOnly, ReadDone done);
    // Read QVR1: once complete, `show` puts what was read on the pages, and
    // the settings that could not be read are named in a warning.
    void ReadQvr1(std::function<void(const DeviceConfig &read)> show);
    // Compare with Mixer: on a page that shows one part, first asks whether
    // to read the whole mixer or that part alone.
    void Compare(QWidget *parent);
    // After a Send All or Send Changes with Verify ticked. With a `scope`
    // (Send Changes: the settings it sent) only that is read. A mixer that
    // holds what was sent is said in the status bar and the log; a box
    // comes up only for what differs or could not be read.
    void VerifyAfterSend(const DeviceConfig &sent, const std::optional<ReadBack::ReadScope> &scope = std::nullopt);

    // Get Version: the mixer's version, in the status bar and the record.
    void GetVersion();

signals:
    // Get Version answered with `version`.
    void VersionAnswered(const QByteArray &version);
    // The user took the mixer's values into the pages (`Config` holds them).
    void MixerValuesTaken();
    // The user asked for the pages' differences to be sent.
    void SendChangesAsked();

private:
    // For a comparison: the version and only the settings in `scope`, read
    // into a copy of `outside` (what they are compared with), so that
    // nothing outside the scope shows as a difference. What was read
    // becomes known; no backup is kept and nothing is written.
    void ReadPartOfMixer(const QString &title, const ReadBack::ReadScope &scope, const DeviceConfig &outside,
                         ReadDone done);
    void ReadMixer(const QString &title, bool mixerOnly, const std::optional<ReadBack::ReadScope> &scope,
                   const DeviceConfig &start, ReadDone done);
    // The part the page in front shows; none on the INSTALLER KEY page.
    std::optional<ConfigPart> PartOnPage() const;
    void KeepBackup(const DeviceConfig &read);
    // Where `compared` (the pages, or what was sent) and `read` differ, with
    // the ways out: take the mixer's values, send the changes, or close.
    // `same` heads an empty list, `different` ("... in %1:") one that is not.
    void ShowComparison(const QString &title, const QString &same, const QString &different,
                        const DeviceConfig &compared, const DeviceConfig &read, const QList<SettingRef> &notRead);

    Window m_window;
    QWidget *m_parent;
};
