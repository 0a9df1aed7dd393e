#pragma once

#include <QString>

// Words that more than one window or dialog of the program shows.
namespace WindowTexts {

// The Open and Save dialogs' filter for configuration files.
inline QString ConfigFileFilter()
{
    return QStringLiteral("QVR Config File (*.qvx)");
}

// Asked before a file that exists is written over.
inline QString OverwriteQuestion(const QString &path)
{
    return QStringLiteral("OK to overwrite %1").arg(path);
}

} // namespace WindowTexts
