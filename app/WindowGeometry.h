#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <QTimer>

class ConfigPages;
class QEvent;
class QHBoxLayout;
class QMainWindow;
class QScreen;
class QVBoxLayout;
class QWidget;

// Where the main window goes and how large it is: centred on the first
// screen at its described size, never larger than that screen, the pages
// scrolling in what is left, and the button strip in two rows where one
// does not fit. Also the skin, which decides how much room the controls ask.
class WindowGeometry final : public QObject
{
    Q_OBJECT

public:
    // The window's client area at its described size.
    static constexpr int ClientWidth = 632;
    static constexpr int ClientHeight = 434;

    // What of the window its place and size depend on.
    struct Window
    {
        QMainWindow &Widget;
        ConfigPages &Pages;
        // The pages above the button strip.
        QVBoxLayout &MainLayout;
        QHBoxLayout &ButtonStrip;
        // The buttons that go to a second row where one does not fit: the
        // strip's last three, from Read QVR1 on.
        QList<QWidget *> SecondRow;
    };

    WindowGeometry(const Window &window, QObject *parent);

    // The first screen the system lists, or the primary one.
    static QScreen *FirstScreen();
    // The skin on or off, for every window and dialog of the program.
    static void ApplySkin(bool on);

    void PlaceOnFirstScreen();
    // A window as wide or as high as the screen goes to its left or top
    // edge, and one whose title bar would be on no screen onto the nearest.
    void KeepFrameOnScreen();
    // The window's minimum size must fit in its room on the screen.
    void FitToScreen();
    // Follows the window's events: a changed layout and the first show.
    void WindowEvent(const QEvent &event);

private:
    void PutFrameWhereChosen();
    void KeepTitleBarBelowTop();
    // The room the window's frame takes beside the window: what the window
    // manager gave it or, before it has, room for a title bar.
    QSize Frame() const;

    void KeepStartOnScreen();
    // The buttons below the pages in one row, or, on a screen too narrow
    // for that, in two rows in the same order.
    void ArrangeButtonStrip(int roomWidth);

    QMainWindow &m_window;
    ConfigPages &m_pages;
    QVBoxLayout &m_mainLayout;
    QHBoxLayout &m_buttonStrip;
    QList<QWidget *> m_secondRow;
    bool m_startFitted = false;
    bool m_titleBarChecked = false;
    // How long after the first show the window manager may still be
    // framing the window, and how often it is looked at meanwhile.
    static constexpr qint64 SettlingInMs = 10000;
    static constexpr int SettlingLookMs = 100;
    QElapsedTimer m_shown;
    QTimer m_settling;
    // Where the window was put when it was first shown.
    QPoint m_chosen;
    // The second row of the button strip, while it has one.
    QHBoxLayout *m_secondStrip = nullptr;
    // What of the screen the window may take, its frame included, once it
    // has been placed; before that the whole screen.
    QSize m_screenRoom;
};
