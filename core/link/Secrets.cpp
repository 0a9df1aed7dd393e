#include "Secrets.h"

void Wipe(QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    // Through a volatile pointer, so the stores are not dropped as dead.
    volatile char *at = bytes.data();
    for (qsizetype n = 0; n < bytes.size(); ++n)
        at[n] = 0;
}
