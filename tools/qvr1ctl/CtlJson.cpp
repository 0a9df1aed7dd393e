/*
 * Adds up transfer counts and turns the collected result of a run into one compact JSON object.
 * The report is filled in first, with Count called once for each transfer that should be included,
 * and Format then reads it as a whole. An optional field without a value leaves its member out,
 * while one that holds an empty list still appears as an empty array or object, so a reader can
 * tell what does not apply from what was looked for and not found.
 */
#include "CtlJson.h"

#include <algorithm>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "TransferReport.h"

void CtlJsonReport::Count(const TransferReport &report)
{
    // The first call starts from zeros and creates the outcome; later calls add to it, so
    // transfers of 10 and 5 commands are reported as 15.
    Counts counts = Outcome.value_or(Counts());
    counts.Commands += report.Commands();
    counts.Answered += report.Answered();
    counts.Refused += report.Refused();
    counts.Unanswered += report.Unanswered();
    counts.Garbled += report.Garbled();
    // The larger of the two numbers is added, not their sum: 0 and 2 add 2, and 3 and 5 add 5. The
    // count thus rises whenever either is above zero, which is also when CtlExit::FaultsOf reports
    // a lost line.
    counts.NotWritten += std::max(report.NotWritten(), report.Unwritten);
    Outcome = counts;
}

namespace CtlJson {

namespace {

// Gives null for an empty text, so the member stays in the object and still shows that there is no
// value.
QJsonValue NullIfEmpty(const QString &text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

} // namespace

QByteArray Format(const CtlJsonReport &report)
{
    QJsonObject object;
    object.insert(QStringLiteral("command"), report.Command);
    object.insert(QStringLiteral("exit"), report.Exit);
    // What went wrong, when anything did; otherwise what went well.
    const QStringList &message = report.Errors.isEmpty() ? report.Words : report.Errors;
    // The member is there even with neither errors nor words, as an empty string.
    object.insert(QStringLiteral("message"), message.join(QLatin1Char('\n')));
    if (report.Settings) {
        // QJsonObject sorts its members by key, so the order of the list is not kept, and a key
        // that came twice would keep its last value. A setting without a number gets a null index,
        // not a missing one.
        QJsonObject settings;
        for (const CtlJsonReport::Setting &s : *report.Settings)
            settings.insert(s.Key, QJsonObject{
                                       {QStringLiteral("value"), s.Value},
                                       {QStringLiteral("index"), s.Index ? QJsonValue(*s.Index) : QJsonValue()},
                                   });
        object.insert(QStringLiteral("settings"), settings);
    }
    if (report.Differences) {
        // An array, unlike the settings, so the differences stay in the order of the list.
        QJsonArray differences;
        for (const CtlJsonReport::Difference &d : *report.Differences) {
            differences.append(QJsonObject{
                {QStringLiteral("key"), d.Key},
                {report.FilesCompared ? QStringLiteral("a") : QStringLiteral("file"), d.File},
                {report.FilesCompared ? QStringLiteral("b") : QStringLiteral("mixer"), d.Mixer},
            });
        }
        object.insert(QStringLiteral("differences"), differences);
    }
    if (report.NotRead)
        object.insert(QStringLiteral("not_read"), QJsonArray::fromStringList(*report.NotRead));
    if (report.Unreported)
        object.insert(QStringLiteral("unreported"), QJsonArray::fromStringList(*report.Unreported));
    if (report.Outcome) {
        const CtlJsonReport::Counts &c = *report.Outcome;
        object.insert(QStringLiteral("outcome"), QJsonObject{
                                                     {QStringLiteral("commands"), c.Commands},
                                                     {QStringLiteral("answered"), c.Answered},
                                                     {QStringLiteral("refused"), c.Refused},
                                                     {QStringLiteral("unanswered"), c.Unanswered},
                                                     {QStringLiteral("garbled"), c.Garbled},
                                                     {QStringLiteral("not_written"), c.NotWritten},
                                                 });
    }
    if (report.Changed)
        object.insert(QStringLiteral("changed"), *report.Changed);
    if (report.Version)
        object.insert(QStringLiteral("version"), *report.Version);
    if (report.Ports) {
        QJsonArray ports;
        for (const CtlJsonReport::Port &p : *report.Ports) {
            QJsonObject port{
                {QStringLiteral("device"), p.Device},
                {QStringLiteral("port"), NullIfEmpty(p.Name)},
                {QStringLiteral("description"), NullIfEmpty(p.Description)},
                {QStringLiteral("manufacturer"), NullIfEmpty(p.Manufacturer)},
                {QStringLiteral("serial_number"), NullIfEmpty(p.SerialNumber)},
            };
            // Without an answer this member is left out altogether, whereas the texts above turn
            // into null.
            if (p.Answer)
                port.insert(QStringLiteral("answer"), *p.Answer);
            ports.append(port);
        }
        object.insert(QStringLiteral("ports"), ports);
    }
    // The compact form escapes newlines inside strings, so the one added here is the only one and
    // a reader can take the object as a single line.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

} // namespace CtlJson
