#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

// The offscreen platform with one screen of `size` (96 dpi, no scaling), for
// a test that needs to know the screen it runs on. The screens' description
// goes to a file in `dir`, which must outlive the application object; call
// it before that object is made. False when the file cannot be written.
// `dir` is to be in the working folder: the file is named relative to it,
// since a drive letter's colon would split the platform's options (the
// tests of the Windows build).
inline bool UseOffscreenScreen(const QTemporaryDir &dir, const char *name, QSize size)
{
    const QString config = QDir::current().relativeFilePath(dir.filePath(QStringLiteral("screens.json")));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(R"({"screens": [{"name": ")" + QByteArray(name) + R"(", "x": 0, "y": 0, "width": )"
               + QByteArray::number(size.width()) + R"(, "height": )" + QByteArray::number(size.height())
               + R"(, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    return true;
}
