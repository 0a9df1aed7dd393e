#pragma once

#include <QByteArray>

// Colours of the communication log: commands black, replies green, replies
// holding "!" red.
enum class LogColor
{
    Black,
    Green,
    Red,
};

// As 0xRRGGBB.
constexpr quint32 LogColorRgb(LogColor color)
{
    switch (color) {
    case LogColor::Green:
        return 0x008000;
    case LogColor::Red:
        return 0xFF0000;
    case LogColor::Black:
        break;
    }
    return 0x000000;
}

// Where the command channel shows the traffic; the log window implements it.
class LogSink
{
public:
    virtual ~LogSink() = default;
    virtual void SetTextColor(LogColor color) = 0;
    virtual void AppendText(const QByteArray &text) = 0;
    // A command is about to go on the line; it is logged once it has gone,
    // after its pieces and their pauses.
    virtual void CommandGoesOut() {}
};
