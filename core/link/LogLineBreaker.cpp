/*
 * Copies log text and adds line feeds, carrying its place in the line from one call to the next.
 */
#include "LogLineBreaker.h"

QByteArray LogLineBreaker::Break(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size() + 2);
    for (const char c : text) {
        out.append(c);
        LineLength = c == '\n' ? 0 : LineLength + 1;
        if ((c == '>' && LastChar == '/') || LineLength >= LongestLine) {
            out.append('\n');
            LineLength = 0;
        }
        LastChar = c;
    }
    return out;
}
