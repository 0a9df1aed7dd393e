/*
 * Looks for the dialout group's id in the process's effective group and then its supplementary
 * ones, once root is ruled out.
 */
#include <vector>

#include <grp.h>
#include <unistd.h>

#include "PortAccessHint.h"

bool UserOutsideDialout()
{
    if (::geteuid() == 0)
        return false;
    const group *dialout = ::getgrnam("dialout");
    if (!dialout)
        return false;
    if (::getegid() == dialout->gr_gid)
        return false;
    const int count = ::getgroups(0, nullptr);
    if (count < 0)
        return false;
    // The spare element keeps the size above zero, which would only ask for the count again.
    std::vector<gid_t> groups(size_t(count) + 1);
    const int got = ::getgroups(int(groups.size()), groups.data());
    for (int n = 0; n < got; ++n) {
        if (groups[size_t(n)] == dialout->gr_gid)
            return false;
    }
    return true;
}
