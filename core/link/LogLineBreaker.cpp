#include "LogLineBreaker.h"

QByteArray LogLineBreaker::Break(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size() + 2);
    for (const char c : text) {
        out.append(c);
        if (c == '>' && LastChar == '/')
            out.append('\n');
        LastChar = c;
    }
    return out;
}
