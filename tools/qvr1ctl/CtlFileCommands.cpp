/*
 * Runs the subcommands that work on configuration files: each one fills a DeviceConfig, has
 * another module read, change, compare or export it, and returns its faults, with an empty list
 * for success. Set and New both end in Save, which picks between the output stream and a file.
 * Show and Diff also leave their result in m_json, beside the text they print.
 */
#include <QByteArrayList>
#include <QFileInfo>

#include "CommandExport.h"
#include "ConfigFile.h"
#include "ConfigReport.h"
#include "CtlEdit.h"
#include "CtlKeys.h"
#include "CtlLine.h"
#include "CtlSession.h"
#include "TextFile.h"

// get, set, new, show, diff and export: the subcommands that need no line.
namespace CtlRunner::detail {

namespace {

// Whether two paths name one file (a link to it, another spelling of it).
bool SameFile(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    // canonicalFilePath() is empty for a file that does not exist, so without the isEmpty() test
    // two different missing paths would count as one file. An output still to be created therefore
    // differs from an existing input.
    const QString canonical = QFileInfo(a).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(b).canonicalFilePath();
}

} // namespace

CtlFaults Session::Get()
{
    DeviceConfig config;
    if (!OpenConfig(m_request.Files.at(0), config))
        return {CtlFault::FileFailed};
    QStringList values;
    if (const Result got = CtlEdit::Get(config, m_request.Words, values); !got)
        return Fail(CtlFault::Usage, got.Message);
    // The values are filled in after every key was found, so one wrong key anywhere in the list
    // prints none of them.
    for (const QString &value : std::as_const(values))
        Out(value + QLatin1Char('\n'));
    return {};
}

CtlFaults Session::Set()
{
    const QString from = m_request.Files.at(0);
    // Without an output the result goes back to where it came from; if that is a standard stream,
    // Save writes it to the environment's output stream.
    const QString to = m_request.Output.isEmpty() ? from : m_request.Output;
    DeviceConfig config;
    if (!OpenConfig(from, config))
        return {CtlFault::FileFailed};
    // The assignments are tried before the length of the file is looked at, so a wrong key or
    // value is reported as a usage fault even for a file that could not be saved in place.
    if (const Result set = CtlEdit::Set(config, m_request.Words); !set)
        return Fail(CtlFault::Usage, set.Message);
    // A save writes the 35 lines of the format: in place, whatever the file
    // held after them would be gone.
    if (!IsStandardStream(from) && !IsStandardStream(to) && SameFile(from, to)) {
        qint64 lines = 0;
        if (const Result counted = TextFile::CountLines(from, lines); !counted)
            return Fail(CtlFault::FileFailed, AsGiven(counted.Message, from));
        // A file of 40 lines is refused here with 5 named as the ones to be lost; one of 35 lines
        // or fewer goes on to be saved.
        if (lines > ConfigFileLineCount)
            return Fail(CtlFault::FileFailed,
                        QStringLiteral("%1 has %2 lines after the %3 of a configuration file, which set would drop; "
                                       "nothing was written: give -o to write the result elsewhere")
                            .arg(from)
                            .arg(lines - ConfigFileLineCount)
                            .arg(ConfigFileLineCount));
    }
    return Save(to, config);
}

CtlFaults Session::New()
{
    DeviceConfig config;
    ResetToDefaults(config);
    return Save(m_request.Output, config);
}

CtlFaults Session::Save(const QString &path, const DeviceConfig &config)
{
    if (IsStandardStream(path)) {
        QByteArray bytes;
        for (const QByteArray &fileLine : ConfigFileLines(config))
            bytes += fileLine + "\r\n";
        Write(m_environment.Out, bytes);
        return {};
    }
    // The target is checked first, so one that is turned down is reported without a save being
    // tried.
    if (const Result target = CheckTarget(path); !target)
        return Fail(CtlFault::FileFailed, target.Message);
    if (const Result saved = SaveConfigFile(path, config); !saved)
        return Fail(CtlFault::FileFailed, AsGiven(saved.Message, path));
    return {};
}

CtlFaults Session::Show()
{
    DeviceConfig config;
    if (!OpenConfig(m_request.Files.at(0), config))
        return {CtlFault::FileFailed};
    Out(ConfigReport::ShowLines(config).join(QLatin1Char('\n')) + QLatin1Char('\n'));
    m_json.Settings = CtlKeys::Settings(config);
    return {};
}

CtlFaults Session::Diff()
{
    DeviceConfig a;
    DeviceConfig b;
    // The test stops at the first file that does not open, so the second is not tried then.
    if (!OpenConfig(m_request.Files.at(0), a) || !OpenConfig(m_request.Files.at(1), b))
        return {CtlFault::FileFailed};
    // The sides by the files' names as given: "Zone 3 Name: a.qvx "Bar", b.qvx "Zone 3"".
    const QStringList lines = ConfigReport::SidesLines(a, b, m_request.Files.at(0), m_request.Files.at(1));
    for (const QString &line : lines)
        Out(line + QLatin1Char('\n'));
    m_json.Differences = CtlKeys::Differences(a, b);
    m_json.FilesCompared = true;
    m_json.Words = lines;
    // The printed listing decides the result, not the JSON list: no lines means no fault, while
    // one or more give Differs and so exit status 1.
    if (lines.isEmpty()) {
        Say(QStringLiteral("%1 and %2 hold the same settings.\n").arg(m_request.Files.at(0), m_request.Files.at(1)));
        return {};
    }
    return {CtlFault::Differs};
}

CtlFaults Session::Export()
{
    DeviceConfig config;
    if (!OpenConfig(m_request.Files.at(0), config))
        return {CtlFault::FileFailed};
    QByteArrayList lines;
    // Recording comes before the choice of destination, so a configuration that cannot be turned
    // into commands fails before the output file is touched. The recorded lines themselves are
    // used just for the output stream, since ExportCommands is handed the configuration.
    if (const Result recorded = CommandExport::RecordSendAll(config, lines); !recorded)
        return Fail(CtlFault::FileFailed, InFile(m_request.Files.at(0), recorded.Message));
    if (!m_request.Output.isEmpty() && !IsStandardStream(m_request.Output)) {
        if (const Result target = CheckTarget(m_request.Output); !target)
            return Fail(CtlFault::FileFailed, target.Message);
        // The file exactly as the configuration program's export writes it.
        if (const Result written = CommandExport::ExportCommands(config, m_request.Output); !written)
            return Fail(CtlFault::FileFailed, AsGiven(written.Message, m_request.Output));
        return {};
    }
    QByteArray bytes;
    for (const QByteArray &line : std::as_const(lines))
        bytes += line + "\r\n";
    Write(m_environment.Out, bytes);
    return {};
}

} // namespace CtlRunner::detail
