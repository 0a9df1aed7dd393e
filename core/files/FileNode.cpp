/*
 * Gives each kind of node the noun phrase that messages put after words such as "it is".
 */
#include "FileNode.h"

namespace FileNode {

QString Words(Kind kind)
{
    switch (kind) {
    case Kind::NotFound:
        return QStringLiteral("nothing");
    case Kind::Regular:
        return QStringLiteral("a regular file");
    case Kind::Directory:
        return QStringLiteral("a folder");
    case Kind::Fifo:
        return QStringLiteral("a FIFO");
    case Kind::CharacterDevice:
        return QStringLiteral("a character device");
    case Kind::BlockDevice:
        return QStringLiteral("a block device");
    case Kind::Socket:
        return QStringLiteral("a socket");
    case Kind::Other:
        break;
    }
    // Other ends up here; without a default label, compilers can warn about a kind left out above.
    return QStringLiteral("a special file");
}

} // namespace FileNode
