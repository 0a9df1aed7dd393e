#pragma once

#include <QByteArray>

// Replies of a mixer gone wrong, for a scripted port that answers every
// command alike.
namespace FaultReplies {

// The command echoed in lower case with "!", as the mixer refuses one.
inline QByteArray Refusal(const QByteArray &command)
{
    return command.left(command.size() - 2).toLower() + "!/>";
}

// Noise that holds NULs, line breaks and every other byte, the same for a
// given command.
inline QByteArray Noise(const QByteArray &command)
{
    QByteArray bytes;
    quint32 state = 2166136261u;
    for (char c : command)
        state = (state ^ quint8(c)) * 16777619u;
    const int length = int(state % 90);
    for (int i = 0; i < length; ++i) {
        state = state * 1103515245u + 12345u;
        bytes += char(state >> 16);
    }
    return bytes;
}

} // namespace FaultReplies
