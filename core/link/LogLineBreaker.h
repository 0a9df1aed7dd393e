#pragma once

#include <QByteArray>

// The communication log shows each framed command and reply on a line of its
// own: a line feed follows every ">" that comes right after a "/". The last
// character survives between pieces, so a "/" ending one piece and a ">"
// starting the next still end the line. A line that grows past
// LongestLine characters without one (noise, a line that sends without
// end) is broken there too, so that no line of the log grows without
// bound. The log window and qvr1ctl's log file both break their text here.
class LogLineBreaker
{
public:
    static constexpr int LongestLine = 256;

    // `text` with the line feeds added.
    QByteArray Break(const QByteArray &text);
    // Forgets the last character, as the log window's "Clear" does.
    void Reset()
    {
        LastChar = 0;
        LineLength = 0;
    }

private:
    char LastChar = 0;
    int LineLength = 0;
};
