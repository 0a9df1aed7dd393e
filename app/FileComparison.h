#pragma once

#include <QObject>
#include <QString>

#include "DeviceConfig.h"
#include "Result.h"

class QWidget;
class WindowMessages;

// File > Compare With File...: the pages against a .qvx file or a backup,
// in the words of Compare with Mixer ("Zone 3 Level: pages -20 dB, file
// -12 dB", the file named in the title). It only shows: nothing is taken or
// sent from it.
//
// And the offer that follows the opening of a backup: to send it back to
// the mixer, as a whole, through Send All.
class FileComparison final : public QObject
{
    Q_OBJECT

public:
    // `pages` is the configuration the pages show; `window` is where the
    // dialogs stand.
    FileComparison(const DeviceConfig &pages, WindowMessages &messages, QWidget &window);

    // Asks for a file, starting in the backups' folder, and shows where it
    // differs from the pages; a file that cannot be read is said in a box.
    void Compare();
    // The same with the file already chosen.
    Result CompareWith(const QString &path);

    // After `path` was opened: when it is a backup, asks whether it goes to
    // the mixer; true when the user said "Send to Mixer".
    bool OfferSend(const QString &path);

private:
    const DeviceConfig &m_pages;
    WindowMessages &m_messages;
    QWidget &m_window;
};
