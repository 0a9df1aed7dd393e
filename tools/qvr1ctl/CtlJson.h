#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct TransferReport;

// What one run of qvr1ctl --json prints: one object on the standard output,
// whatever the outcome, so a script (or the Ansible module) reads its result
// without parsing words. Members that do not apply to a subcommand are left
// out; docs/qvr1ctl.schema.json describes them.
struct CtlJsonReport
{
    struct Setting
    {
        QString Key;              // "zone3.level"
        QString Value;            // as the Overview shows it: "-20 dB"
        std::optional<int> Index; // the number the file stores; none for a name
    };

    struct Difference
    {
        QString Key;
        QString File;  // the file's value (diff: the first file's)
        QString Mixer; // the mixer's (diff: the second file's)
    };

    // What became of the commands sent, as a transfer's report counts them.
    struct Counts
    {
        int Commands = 0;
        int Answered = 0;
        int Refused = 0;
        int Unanswered = 0;
        int Garbled = 0;
        int NotWritten = 0;
    };

    struct Port
    {
        QString Device;
        QString Name;        // COMn, or empty
        QString Description; // the adapter's, as the system gives it, or empty
        QString Manufacturer;
        QString SerialNumber;
        std::optional<QString> Answer; // ports --probe: what the port gave
    };

    QString Command;
    int Exit = 0;
    QStringList Errors; // what went wrong, as said on the standard error
    QStringList Words;  // what went well, as said without --json
    std::optional<QList<Setting>> Settings;
    std::optional<QList<Difference>> Differences;
    // diff: the sides are its first and second file, "a" and "b", not
    // "file" and "mixer".
    bool FilesCompared = false;
    std::optional<QStringList> NotRead;
    // verify, sync of an early mixer: the keys of what it cannot report.
    std::optional<QStringList> Unreported;
    std::optional<Counts> Outcome;
    std::optional<bool> Changed;
    std::optional<QString> Version;
    std::optional<QList<Port>> Ports;

    // Adds the counts of `report` to the outcome.
    void Count(const TransferReport &report);
};

namespace CtlJson {

// The object, on one line with its newline.
QByteArray Format(const CtlJsonReport &report);

} // namespace CtlJson
