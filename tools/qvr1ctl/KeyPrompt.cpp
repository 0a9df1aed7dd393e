/*
 * Holds the parts of key entry that the platform versions of ReadKeys() share: wiping the keys and
 * reading one line byte by byte.
 */
#include "KeyPrompt.h"

namespace KeyPrompt {

void Keys::Wipe()
{
    for (QString *key : {&Old, &New, &Repeat}) {
        key->fill(QLatin1Char('\0'));
        key->clear();
    }
}

bool detail::ReadPipedLine(const std::function<long(char &c)> &readByte, QByteArray &line)
{
    line.clear();
    char c = 0;
    for (;;) {
        const long n = readByte(c);
        if (n < 0)
            return false;
        // A last line without a line feed still counts; an end before any byte fails.
        if (n == 0)
            return !line.isEmpty();
        if (c == '\n')
            break;
        line += c;
    }
    if (line.endsWith('\r'))
        line.chop(1);
    return true;
}

} // namespace KeyPrompt
