#pragma once

#include <QByteArray>

// Overwrites the bytes of `bytes` with zeros where they lie, in a way the
// compiler keeps. Only this array's own buffer is reached: call it on a copy
// nobody else shares (a QByteArray made for the secret), or it zeroes a
// detached copy and leaves the shared one.
void Wipe(QByteArray &bytes);

// While at least one of these lives, the process leaves no core dump that
// could hold a secret (an installer key typed or on its way to the mixer).
// On Linux the process is also closed to debuggers of other users. The
// setting the process had comes back when the last one goes.
class NoCoreDumps
{
public:
    NoCoreDumps();
    ~NoCoreDumps();
    NoCoreDumps(const NoCoreDumps &) = delete;
    NoCoreDumps &operator=(const NoCoreDumps &) = delete;

    // Whether core dumps are off for the process now.
    static bool Active();
};
