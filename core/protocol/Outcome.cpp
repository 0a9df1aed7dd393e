/*
 * Turns the report of a finished transfer into a verdict and the sentences shown for it. Judge
 * tries the ways a transfer can go wrong in a fixed order and returns at the first that fits; what
 * is left counts as taken, with any doubts put into words. The naming helpers turn units into
 * phrases such as "zones 1 to 8", and FaultsBySetting traces replies back to settings, so that
 * they can be named and sent again. Nothing is stored: each text is made from the arguments alone.
 */
#include "Outcome.h"

#include <optional>

#include <QList>
#include <QStringList>

#include "Commands.h"
#include "DeviceConfig.h"
#include "TransferReport.h"

namespace Outcome {

namespace {

// A unit as a sentence names it: "zone 3", "the system settings", or the
// command itself for a single command.
enum class NameKind
{
    Zone,
    Group,
    Input,
    System,
    Command,
};

struct UnitName
{
    NameKind Kind = NameKind::Command;
    int Number = 0;
    QString Label;
};

// Positions count from 0 and the words from 1, so input position 0 is "input 1". Groups share the
// output positions with the zones, and GroupOf gives their own number.
UnitName NameOf(const ConfigPart &part)
{
    using K = NameKind;
    const int position = part.Position;
    switch (part.Kind) {
    case ConfigPart::Kind::Output:
        return IsZone(position) ? UnitName{K::Zone, position + 1, {}} : UnitName{K::Group, GroupOf(position) + 1, {}};
    case ConfigPart::Kind::Input:
        return {K::Input, position + 1, {}};
    case ConfigPart::Kind::System:
        break;
    }
    return {K::System, 0, {}};
}

// A unit without a part is a bare command and goes by its label.
UnitName NameOf(const UnitReport &unit)
{
    return unit.Part ? NameOf(*unit.Part) : UnitName{NameKind::Command, 0, unit.Label};
}

// The system's phrase is the same for one or many. A command has no kind word and gives an empty
// text; NamePhrase uses its label instead.
QString KindWord(NameKind kind, bool plural)
{
    switch (kind) {
    case NameKind::Zone:
        return plural ? QStringLiteral("zones") : QStringLiteral("zone");
    case NameKind::Group:
        return plural ? QStringLiteral("groups") : QStringLiteral("group");
    case NameKind::Input:
        return plural ? QStringLiteral("inputs") : QStringLiteral("input");
    case NameKind::System:
        return PartPhrase(ConfigPart::System());
    case NameKind::Command:
        break;
    }
    return {};
}

// "a", "a and b", "a, b and c".
QString JoinAnd(const QStringList &items)
{
    // value(0) gives an empty text for an empty list, where at(0) would be out of range.
    if (items.size() <= 1)
        return items.value(0);
    return QStringList(items.mid(0, items.size() - 1)).join(QStringLiteral(", ")) + QStringLiteral(" and ")
           + items.constLast();
}

// "1 to 8" for a run of three or more, otherwise each number.
QString Numbers(const QList<int> &numbers)
{
    bool run = numbers.size() >= 3;
    for (qsizetype n = 1; run && n < numbers.size(); ++n)
        run = numbers.at(n) == numbers.at(n - 1) + 1;
    if (run)
        return QStringLiteral("%1 to %2").arg(numbers.constFirst()).arg(numbers.constLast());
    QStringList items;
    for (int number : numbers)
        items << QString::number(number);
    return JoinAnd(items);
}

// Plural is for the verb that follows the phrase: "was sent" or "were sent".
struct Phrase
{
    QString Text;
    bool Plural = false;
};

// The units as one phrase, neighbours of a kind together: "zones 1 to 8,
// groups 1 to 4 and input 1".
Phrase NamePhrase(const QList<UnitName> &names)
{
    QStringList parts;
    bool plural = names.size() > 1;
    for (qsizetype n = 0; n < names.size();) {
        const UnitName &first = names.at(n);
        if (first.Kind == NameKind::Command || first.Kind == NameKind::System) {
            parts << (first.Kind == NameKind::Command ? first.Label : KindWord(first.Kind, false));
            // "The system settings" takes a plural verb even when it is the only name.
            plural = plural || first.Kind == NameKind::System;
            ++n;
            continue;
        }
        QList<int> numbers;
        // Moves the outer loop's own index on, past the whole run of one kind.
        for (; n < names.size() && names.at(n).Kind == first.Kind; ++n)
            numbers << names.at(n).Number;
        parts << KindWord(first.Kind, numbers.size() > 1) + QLatin1Char(' ') + Numbers(numbers);
    }
    return {JoinAnd(parts), plural};
}

QString Capitalised(QString text)
{
    if (!text.isEmpty())
        text[0] = text.at(0).toUpper();
    return text;
}

// A transfer of one fixed command (Set Defaults, Reset QVR1, Send Key).
bool IsSingleCommand(const TransferReport &report)
{
    return report.Units.size() == 1 && !report.Units.constFirst().Part && report.Units.constFirst().Commands == 1;
}

// A transfer of one setting alone (a live edit), titled with its name.
bool IsSingleSetting(const TransferReport &report)
{
    return report.Units.size() == 1 && report.Units.constFirst().Unit.has_value();
}

// "1 command", "28 commands".
QString CommandCount(int commands)
{
    return commands == 1 ? QStringLiteral("1 command") : QStringLiteral("%1 commands").arg(commands);
}

// What the status bar calls a transfer that went through: "Zone 3 sent",
// "Inputs sent", "Send All".
QString Subject(const TransferReport &report)
{
    if (report.Units.isEmpty())
        return report.Title;
    bool outputs = true;
    bool inputs = true;
    for (const UnitReport &unit : report.Units) {
        // One unit without a part is enough to fall back to the title, since the set can then not
        // be called outputs or inputs.
        if (!unit.Part)
            return report.Title;
        outputs = outputs && unit.Part->Kind == ConfigPart::Kind::Output;
        inputs = inputs && unit.Part->Kind == ConfigPart::Kind::Input;
    }
    if (report.Units.size() == 1) {
        // The system gets a sentence of its own, as its phrase begins with an article:
        // capitalised, it would read "The system settings sent".
        const UnitName name = NameOf(report.Units.constFirst());
        if (name.Kind == NameKind::System)
            return QStringLiteral("System settings sent");
        return Capitalised(NamePhrase({name}).Text) + QStringLiteral(" sent");
    }
    // Every output or every input, as Send All Outputs and Send All Inputs
    // send them; any other set (Send Changes) goes by the transfer's name.
    if (outputs && report.Units.size() == OutputCount)
        return QStringLiteral("Outputs sent");
    if (inputs && report.Units.size() == InputCount)
        return QStringLiteral("Inputs sent");
    return report.Title;
}

// "1 setting", "3 settings".
QString SettingCount(int settings)
{
    return settings == 1 ? QStringLiteral("1 setting") : QStringLiteral("%1 settings").arg(settings);
}

// Works on a copy: the Result keeps its line breaks, while the one-line words have blanks in their
// place.
QString OneLine(const QString &message)
{
    return QString(message).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

// The Result and the words carry the same message. Nothing is offered to be sent again; a caller
// that knows the settings fills in SendAgain afterwards.
TransferOutcome Failure(Verdict kind, const QString &message)
{
    return {kind, Result::Failure(message), OneLine(message), {}, {}};
}

// Names the first RefusedNamed commands and counts the others, so a transfer refused throughout
// still gives a short text.
QString RefusedList(const TransferReport &report)
{
    const QByteArrayList refused = report.RefusedCommands();
    QStringList named;
    for (const QByteArray &command : refused.mid(0, RefusedNamed))
        named << QString::fromLatin1(command);
    QString list = named.join(QStringLiteral(", "));
    if (refused.size() > RefusedNamed)
        list += QStringLiteral(" and %1 more").arg(refused.size() - RefusedNamed);
    return list;
}

// What reached the mixer, unit by unit: "zones 1 and 2 were sent, zone 3
// in part, the rest not". A unit the mixer answered nothing of "went out,
// with no answer": nothing shows it arrived. With `partial` false a unit
// sent in part counts with the rest (a lost line leaves it in doubt).
QString ReachedWords(const TransferReport &report, bool partial)
{
    QList<UnitName> whole;
    QList<UnitName> silent;
    std::optional<UnitName> inPart;
    bool rest = false;
    for (const UnitReport &unit : report.Units) {
        // Whole means every command of the unit was tried and none failed to be written. A refused
        // command did reach the mixer, so refusals count as a sign of arrival below.
        const bool all = unit.Commands > 0 && unit.Sent >= unit.Commands && unit.NotWritten == 0;
        if (all && unit.Answered + unit.Refused == 0)
            silent << NameOf(unit);
        else if (all)
            whole << NameOf(unit);
        else if (unit.Sent > 0 && (partial || (whole.isEmpty() && silent.isEmpty())))
            inPart = NameOf(unit);
        else
            rest = true;
    }

    QStringList said;
    if (!whole.isEmpty()) {
        const Phrase sentWhole = NamePhrase(whole);
        said << sentWhole.Text + (sentWhole.Plural ? QStringLiteral(" were sent") : QStringLiteral(" was sent"));
    }
    if (!silent.isEmpty())
        said << NamePhrase(silent).Text + QStringLiteral(" went out, with no answer");
    if (inPart) {
        const Phrase part = NamePhrase({*inPart});
        // Standing first, the phrase needs its own verb; after others it borrows theirs. Zone 1
        // whole, zone 2 half sent and zone 3 untouched give "zone 1 was sent, zone 2 in part, the
        // rest not", or without `partial` "zone 1 was sent, the rest not".
        if (said.isEmpty())
            said << part.Text
                        + (part.Plural ? QStringLiteral(" were sent in part") : QStringLiteral(" was sent in part"));
        else
            said << part.Text + QStringLiteral(" in part");
    }
    if (said.isEmpty())
        said << QStringLiteral("nothing was sent");
    else if (rest)
        said << QStringLiteral("the rest not");
    return said.join(QStringLiteral(", "));
}

} // namespace

// The order of the checks is the order of precedence: a cancelled transfer that also had refusals
// is reported as cancelled. `sentConfig` may be null; then refused commands are listed as they
// were sent, no settings are named and SendAgain stays empty.
TransferOutcome Judge(const TransferReport &report, const Result &ran, const DeviceConfig *sentConfig)
{
    const int sent = report.Sent();
    // A loss counts only when the run failed as well, since its message is the one shown.
    if (report.Lost && !ran)
        return Failure(Verdict::Lost, ran.Message);
    if (report.Unwritten > 0)
        return Failure(Verdict::Failed, UnwrittenMessage(report.Title, report.Unwritten, sent, report.Commands()));
    // Tested before the run's own result, so a cancelled transfer gets the words that say how far
    // it came, whatever message the run returned.
    if (report.Cancelled)
        return Failure(Verdict::Cancelled, CancelledWords(report));
    // A transfer that judged a reply itself (Send Key) has the better words.
    if (!ran)
        return Failure(report.Refused() > 0 ? Verdict::Refused : Verdict::Failed, ran.Message);

    const bool single = IsSingleCommand(report) || IsSingleSetting(report);
    if (const int refused = report.Refused(); refused > 0) {
        if (single)
            return Failure(Verdict::Refused,
                           QStringLiteral("%1: the QVR-1 refused %2.").arg(report.Title, RefusedList(report)));
        // Empty when there is no configuration, or when the refused commands belong to no part;
        // the plain list of commands below then serves.
        if (const SettingFaults faults = sentConfig ? FaultsBySetting(report, *sentConfig) : SettingFaults();
            !faults.Refused.isEmpty()) {
            // Settings and commands are counted apart, because one setting can take several
            // commands: "refused 1 setting (2 of 28 commands)". The last arg() fills both of its
            // places in one pass, so a percent sign in the first text is not taken for a place of
            // the second.
            QString message = QStringLiteral("The QVR-1 refused %1 (%2 of %3): %4.")
                                  .arg(SettingCount(int(faults.Refused.size())))
                                  .arg(refused)
                                  .arg(CommandCount(sent), SettingsWords(faults.Refused));
            if (!faults.Unanswered.isEmpty())
                message += QStringLiteral("\nNo answer came for %1: %2.")
                               .arg(SettingCount(int(faults.Unanswered.size())), SettingsWords(faults.Unanswered));
            TransferOutcome outcome = Failure(Verdict::Refused, message);
            // Both kinds are sent again, since neither was confirmed by the mixer.
            outcome.SendAgain = faults.Refused + faults.Unanswered;
            return outcome;
        }
        return Failure(Verdict::Refused, QStringLiteral("The QVR-1 refused %1 of %2: %3.")
                                             .arg(refused)
                                             .arg(CommandCount(sent), RefusedList(report)));
    }
    // With nothing sent there is nothing to answer, so an empty transfer is not called unanswered
    // and goes on to the words at the end.
    if (sent > 0 && report.Answered() == 0 && report.Garbled() == 0) {
        if (single)
            return Failure(
                Verdict::Unanswered,
                QStringLiteral("%1: the QVR-1 did not answer. Check the port and the cable.").arg(report.Title));
        const QString which =
            sent == 1 ? QStringLiteral("the 1 command") : QStringLiteral("any of the %1 commands").arg(sent);
        return Failure(Verdict::Unanswered,
                       QStringLiteral("The QVR-1 did not answer %1. Check the port and the cable.").arg(which));
    }

    // Garbled replies are certain here, as the check above took the case without them.
    if (sent > 0 && report.Answered() == 0) {
        // Bytes came, but nothing that reads as the mixer's reply: a line at
        // another speed, or something else on the port.
        const QString check = QStringLiteral("Check the port, the cable and the line's settings "
                                             "(9600 baud, 8 data bits, no parity, 1 stop bit).");
        if (single)
            return Failure(Verdict::Unanswered,
                           QStringLiteral("%1: the QVR-1's answer could not be read. %2").arg(report.Title, check));
        return Failure(Verdict::Unanswered,
                       QStringLiteral("The QVR-1 answered none of the %1 commands with a reply that could be read. %2")
                           .arg(sent)
                           .arg(check));
    }

    // "3 of 28 got no answer", "2 of 28 got a garbled answer", or both; a
    // setting alone says "commands", since it is not a count of its own.
    const QString of = IsSingleSetting(report) ? QStringLiteral("%1 of %2 commands") : QStringLiteral("%1 of %2");
    // Two sets of the same facts. With 28 sent, 3 unanswered and 2 garbled, the long one reads "3
    // of 28 got no answer and 2 of 28 got a garbled answer", the short one "3 of 28 unanswered, 2
    // of 28 garbled".
    QStringList doubts;
    QStringList shortDoubts;
    if (const int unanswered = report.Unanswered(); unanswered > 0) {
        doubts << of.arg(unanswered).arg(sent) + QStringLiteral(" got no answer");
        shortDoubts << QStringLiteral("%1 of %2 unanswered").arg(unanswered).arg(sent);
    }
    if (const int garbled = report.Garbled(); garbled > 0) {
        doubts << of.arg(garbled).arg(sent) + QStringLiteral(" got a garbled answer");
        shortDoubts << QStringLiteral("%1 of %2 garbled").arg(garbled).arg(sent);
    }
    const QString doubt = doubts.join(QStringLiteral(" and "));

    QString words;
    // Settings alone come first because `single` is true for them too; tested later, they would
    // get the words of a fixed command.
    if (IsSingleSetting(report) && doubt.isEmpty())
        words = QStringLiteral("%1 sent").arg(report.Title);
    else if (IsSingleSetting(report))
        words = QStringLiteral("%1 sent: %2.").arg(report.Title, doubt);
    else if (single)
        words = QStringLiteral("%1: the QVR-1 answered.").arg(report.Title);
    else if (doubt.isEmpty())
        words = QStringLiteral("%1: %2, all answered.").arg(Subject(report), CommandCount(sent));
    else
        words = QStringLiteral("%1: %2, %3.").arg(Subject(report), CommandCount(sent), doubt);
    // Filled only when there are doubts about a larger transfer; empty otherwise.
    const QString shortWords =
        doubt.isEmpty() || single
            ? QString()
            : QStringLiteral("%1: %2").arg(Subject(report), shortDoubts.join(QStringLiteral(", ")));
    // Doubts do not change the verdict: as long as one command was answered and none refused, the
    // transfer is a success, and what is missing shows only in the words and in SendAgain. A
    // caller that needs every answer must not go by the verdict alone.
    TransferOutcome outcome{Verdict::Taken, Result::Success(), words, {}, shortWords};
    // Where the configuration sent is known, the settings left without an
    // answer are named, and Send Again can send them.
    if (!doubt.isEmpty() && !single && sentConfig) {
        // The command counts already stand in the words; this adds which settings they belong to.
        // Garbled replies alone may leave the list empty, and then nothing is added.
        if (const SettingFaults faults = FaultsBySetting(report, *sentConfig); !faults.Unanswered.isEmpty()) {
            outcome.Words += QStringLiteral(" No answer came for %1: %2.")
                                 .arg(SettingCount(int(faults.Unanswered.size())), SettingsWords(faults.Unanswered));
            outcome.SendAgain = faults.Unanswered;
        }
    }
    return outcome;
}

// A cancelled transfer stopped between known commands, so the unit it stopped in is named as sent
// in part.
QString CancelledWords(const TransferReport &report)
{
    const int sent = report.Sent();
    if (sent == 0)
        return QStringLiteral("%1 was cancelled before any command was sent.").arg(report.Title);
    return QStringLiteral("%1 was cancelled after %2 of %3 commands: %4.")
        .arg(report.Title)
        .arg(sent)
        .arg(report.Commands())
        .arg(ReachedWords(report, true));
}

// Passes false to ReachedWords: when the line goes, how much of the unit under way arrived is in
// doubt. Without a line name the text says "the port".
QString LostWords(const TransferReport &report)
{
    // The last three texts are filled in together, so a percent sign in the lost command cannot be
    // taken for a later place.
    return QStringLiteral("The line to the QVR-1 was lost at command %1 of %2 (%3) on %4: %5.")
        .arg(report.LostAt)
        .arg(report.Commands())
        .arg(QString::fromLatin1(report.LostCommand),
             report.LostLine.isEmpty() ? QStringLiteral("the port") : report.LostLine, ReachedWords(report, false));
}

// `sent` counts the commands tried, the unwritten ones among them. With 2 unwritten, 10 sent and
// 28 in total it says "2 of 10 commands could not be written to the line, and the other 18 were
// not sent". The advice stands on a second line, which OneLine joins for the short display.
QString UnwrittenMessage(const QString &title, int unwritten, int sent, int total)
{
    const QString check = QStringLiteral("Check that the port is open and the cable is connected.");
    if (total == 1 && sent == 1)
        return QStringLiteral("%1 did not reach the QVR-1: its command could not be written to the line.\n%2")
            .arg(title, check);
    const QString unsent =
        sent < total ? QStringLiteral(", and the other %1 were not sent").arg(total - sent) : QString();
    return QStringLiteral("%1 did not reach the QVR-1: %2 of %3 commands could not be written to the line%4.\n%5")
        .arg(title)
        .arg(unwritten)
        .arg(sent)
        .arg(unsent, check);
}

QString NotReadWords(const QList<SettingRef> &settings)
{
    if (settings.isEmpty())
        return {};
    QStringList names;
    for (const SettingRef &setting : settings.mid(0, NotReadNamed)) {
        // A default configuration will do, because only the names are wanted and the layout of a
        // part does not depend on its values.
        const QList<Commands::CommandUnit> units = Commands::PartUnits(DeviceConfig(), setting.Part);
        // A setting outside the part gives an empty name instead of reading past the list, and it
        // still counts in the total.
        names << (setting.Setting >= 0 && setting.Setting < units.size() ? units.at(setting.Setting).Name : QString());
    }
    // Added as a last item, so that JoinAnd closes the sentence with it: "a, b and 4 more".
    if (settings.size() > NotReadNamed)
        names << QStringLiteral("%1 more").arg(settings.size() - NotReadNamed);
    const QString count = settings.size() == 1 ? QStringLiteral("1 setting could not be read")
                                               : QStringLiteral("%1 settings could not be read").arg(settings.size());
    return count + QStringLiteral(": ") + JoinAnd(names) + QLatin1Char('.');
}

QString PartsWords(const QList<ConfigPart> &parts)
{
    QList<UnitName> names;
    for (const ConfigPart &part : parts)
        names << NameOf(part);
    return NamePhrase(names).Text;
}

// `sent` must be what the transfer was built from, since the number of bodies per setting is what
// divides the unit's commands among its settings. Units without a part are left out, as no setting
// stands behind them.
SettingFaults FaultsBySetting(const TransferReport &report, const DeviceConfig &sent)
{
    SettingFaults faults;
    for (const UnitReport &unit : report.Units) {
        if (!unit.Part)
            continue;
        QList<qsizetype> bodies;
        for (const Commands::CommandUnit &built : Commands::PartUnits(sent, *unit.Part))
            bodies << built.Bodies.size();
        for (const SettingEnd &end : SettingEnds(unit, bodies)) {
            // Refused is asked first, so a setting with one command refused and another unanswered
            // is listed once, as refused. Settings that never went out are in neither list.
            if (end.Refused)
                faults.Refused << SettingRef{*unit.Part, end.Setting};
            else if (end.Sent && !end.Answered)
                faults.Unanswered << SettingRef{*unit.Part, end.Setting};
        }
    }
    return faults;
}

// Joins settings of one part only where they stand next to each other, as FaultsBySetting lists
// them; a part that came back later would be named and counted twice.
QString SettingsWords(const QList<SettingRef> &settings)
{
    QStringList parts;
    int partCount = 0;
    for (qsizetype n = 0; n < settings.size();) {
        const ConfigPart part = settings.at(n).Part;
        QStringList names;
        // Runs at least once for each part, which is what moves the outer loop on.
        for (; n < settings.size() && settings.at(n).Part == part; ++n)
            names << Commands::SettingName(part, settings.at(n).Setting);
        // Parts past the limit are still walked through and counted, for the "more parts" at the
        // end.
        if (++partCount <= SettingPartsNamed)
            parts << PartName(part) + QStringLiteral(": ") + names.join(QStringLiteral(", "));
    }
    QString words = parts.join(QStringLiteral("; "));
    if (const int more = partCount - SettingPartsNamed; more > 0)
        words += more == 1 ? QStringLiteral("; and 1 more part") : QStringLiteral("; and %1 more parts").arg(more);
    return words;
}

QString QuestionBefore(Transfers::Kind kind)
{
    switch (kind) {
    case Transfers::Kind::ResetMixer:
        return QStringLiteral("Reset the QVR-1? The mixer is reset at once, and what it holds afterwards is not "
                              "known here until it is read again.");
    case Transfers::Kind::SetDefaults:
        return QStringLiteral("Store the QVR-1's settings as its defaults? The settings the mixer holds now, not "
                              "necessarily those on the pages, replace the defaults it loads at power-up when its "
                              "Power Up Mode is Default.");
    // The other kinds of transfer have no question, and the empty text says so.
    default:
        break;
    }
    return {};
}

QString VersionWords(const QByteArray &version)
{
    return QStringLiteral("QVR-1 version %1").arg(QString::fromLatin1(version));
}

// 28 of 28 gives "28 queries answered"; 25 of 28 names both numbers, so a gap in the read-back
// shows.
QString ReadBackWords(const QString &title, int answered, int sent)
{
    if (answered == sent)
        return QStringLiteral("%1: %2 queries answered.").arg(title).arg(answered);
    return QStringLiteral("%1: %2 of %3 queries answered.").arg(title).arg(answered).arg(sent);
}

} // namespace Outcome
