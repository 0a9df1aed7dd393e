/*
 * Turns the setting table into two generated texts, the whole settings document and the marked
 * section of the bash completion, and compares each with its file line by line, so that a failure
 * names the first line that differs. In update mode the same texts are written out instead of
 * compared. Both builders walk SettingTable::All() in its order, so adding, renaming or moving a
 * setting changes the wanted text and calls for a new update run.
 */
#include <algorithm>

#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include "SettingTable.h"

// docs/settings.md is the setting table in words: this test builds the text
// from the table and fails when the file says anything else. With
// QVR1_UPDATE_DOCS=1 in the environment it writes the file instead.
class TestSettingsDoc : public QObject
{
    Q_OBJECT

private slots:
    void matchesTable();
    void completionMatchesTable();
};

namespace {

// Words for the Kind column. A set is described by its first and last entry, such as "set of Mic 1
// ... Mic 4", so its Values must not be empty. A list leaves the switch and gets its unit added if
// it has one.
QString KindWords(const SettingTable::Setting &setting)
{
    switch (setting.Kind) {
    case SettingKind::Name:
        return QStringLiteral("name");
    case SettingKind::Switch:
        return QStringLiteral("switch");
    case SettingKind::Bits:
        return QStringLiteral("set of ") + setting.Values->constFirst() + QStringLiteral(" ... ")
               + setting.Values->constLast();
    case SettingKind::List:
        break;
    }
    return setting.Unit.isEmpty() ? QStringLiteral("list") : QStringLiteral("list, in ") + setting.Unit;
}

// A bare vertical bar would end the table cell in Markdown. The text is taken by value because
// replace() changes it in place.
QString Escaped(QString text)
{
    return text.replace(QLatin1Char('|'), QStringLiteral("\\|"));
}

QString DocText()
{
    QString text =
        QStringLiteral("# Settings and their keys\n"
                       "\n"
                       "<!-- Generated from core/model/SettingTable.cpp by tests/model/tst_settingsdoc.cpp,\n"
                       "     which fails when this file and the table disagree. To write it anew, build and run\n"
                       "     QVR1_UPDATE_DOCS=1 ctest --test-dir BUILD -R tst_settingsdoc -->\n"
                       "\n"
                       "Scripts name a setting of the configuration by its key: the part (`zone1` to `zone8`,\n"
                       "`group1` to `group4`, `input1` to `input8`, `system`), a full stop and the setting in\n"
                       "lower case with underscores, named after the field that holds it. A switch is named\n"
                       "for what it chooses between (`output_type`, `access_contacts`, `mute_contacts`).\n"
                       "\n"
                       "Values are written as the pages show them:\n"
                       "\n"
                       "- a list value by its entry (`-20`, `MUTE`, `+6`, `Vox`, `Input 3`), also with its\n"
                       "  unit (`-20 dB`, `3 s`) and in any case;\n"
                       "- a switch by one of its two words (`Mono` or `Stereo`, `no` or `yes`);\n"
                       "- a set (the mics, lines or zones ticked) as numbers with commas (`1,2,5`), empty or\n"
                       "  `none` for none;\n"
                       "- a name as it is, at most 16 Latin-1 characters and no control characters.\n"
                       "\n"
                       "Setting is the name the listing (`qvr1ctl show`, `diff`) and the Overview give it.\n"
                       "An early mixer (software 1.04 and below) cannot report the settings marked \"no\" in\n"
                       "the last column: they are sent, never read.\n");
    QString section;
    for (const SettingTable::Setting &setting : SettingTable::All()) {
        // A new heading and table head begin whenever the section differs from that of the setting
        // before. The settings of a section must therefore be neighbours in the table, or its
        // heading would appear twice.
        if (setting.Section != section) {
            section = setting.Section;
            text += QStringLiteral("\n## %1\n\n| Key | Setting | Kind | Values | Early mixer reports |\n"
                                   "|---|---|---|---|---|\n")
                        .arg(section);
        }
        // All five texts go into one arg() call, which fills the markers in a single pass; a
        // percent sign with a digit inside a value is then not taken for another marker.
        text += QStringLiteral("| `%1` | %2 | %3 | %4 | %5 |\n")
                    .arg(setting.Key, Escaped(setting.Section + QLatin1Char(' ') + setting.Text),
                         Escaped(KindWords(setting)), Escaped(SettingTable::AllowedValues(setting)),
                         setting.EarlyMixerReports ? QStringLiteral("yes") : QStringLiteral("no"));
    }
    return text;
}

// What bash offers after "KEY=" in qvr1ctl set: a list's entries, a switch's
// two words, a set's numbers (and "none"), nothing for a name.
QStringList CompletionValues(const SettingTable::Setting &setting)
{
    switch (setting.Kind) {
    case SettingKind::Name:
        return {};
    case SettingKind::Switch:
    case SettingKind::List:
        return *setting.Values;
    case SettingKind::Bits:
        break;
    }
    QStringList numbers{QStringLiteral("none")};
    for (qsizetype n = 1; n <= setting.Values->size(); ++n)
        numbers << QString::number(n);
    return numbers;
}

// A word as the shell reads it back: "Input\ 3".
QString ShellWord(QString word)
{
    static const QRegularExpression special(QStringLiteral("([^A-Za-z0-9_.,+-])"));
    // The literal holds two backslashes and a 1. Qt reads the second backslash with the digit as
    // the captured character and keeps the first as it is, so a space becomes a backslash and a
    // space.
    return word.replace(special, QStringLiteral("\\\\1"));
}

// Both markers are written by CompletionText() and searched for by completionMatchesTable(). After
// a change of wording here the old script no longer matches, and even update mode fails until the
// marker in the script is changed too.
const char *CompletionBegin =
    "# Generated from the setting table by tests/model/tst_settingsdoc.cpp, as docs/settings.md is.";
const char *CompletionEnd = "# End of the generated setting table.";

// The completion's part made from the table: every key, and per key what
// its values are, keys of the same values together.
QString CompletionText()
{
    QStringList keys;
    // A list rather than a map keeps the groups in the order in which the table first uses their
    // values, so the output stays the same from run to run.
    QList<std::pair<QStringList, QStringList>> byValues; // values, keys
    for (const SettingTable::Setting &setting : SettingTable::All()) {
        keys << setting.Key;
        const QStringList values = CompletionValues(setting);
        // A name is listed among the keys but gets no case branch, since there is nothing to offer
        // for it.
        if (values.isEmpty())
            continue;
        auto same = std::find_if(byValues.begin(), byValues.end(), [&](const auto &v) { return v.first == values; });
        if (same == byValues.end())
            byValues.append({values, {setting.Key}});
        else
            same->second << setting.Key;
    }
    QString text = QLatin1String(CompletionBegin) + QLatin1Char('\n');
    text += QStringLiteral("_qvr1ctl_setting_keys=\"") + keys.join(QLatin1Char(' ')) + QStringLiteral("\"\n\n");
    text += QStringLiteral("# The values a setting key takes, one a line, as the shell reads them back.\n"
                           "_qvr1ctl_setting_values()\n{\n    case $1 in\n");
    for (const auto &[values, valueKeys] : std::as_const(byValues)) {
        QStringList words;
        for (const QString &value : values)
            words << ShellWord(value);
        // Only %1 and %2 are filled in; %q has no digit and reaches the script unchanged. The
        // shell removes the escapes from the words, and printf then repeats its format for each
        // word and quotes it anew, one a line.
        text += QStringLiteral("        %1)\n            printf '%q\\n' %2\n            ;;\n")
                    .arg(valueKeys.join(QStringLiteral(" | ")), words.join(QLatin1Char(' ')));
    }
    text += QStringLiteral("    esac\n}\n") + QLatin1String(CompletionEnd) + QLatin1Char('\n');
    return text;
}

} // namespace

// The bash completion's keys and values are the table's: the part between
// its markers is what the table makes (and is written so with
// QVR1_UPDATE_DOCS=1).
void TestSettingsDoc::completionMatchesTable()
{
    QFile file(QStringLiteral(QVR1_COMPLETION));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName() + QLatin1Char(' ') + file.errorString()));
    const QString have = QString::fromUtf8(file.readAll());
    // Closed at once because update mode opens the same QFile again for writing, and open() fails
    // on a file that is already open.
    file.close();
    const qsizetype begin = have.indexOf(QLatin1String(CompletionBegin));
    const qsizetype endMark = have.indexOf(QLatin1String(CompletionEnd));
    // Needed in both modes: without both markers, in this order, there is no known section to
    // compare or replace.
    QVERIFY2(begin >= 0 && endMark > begin, "the completion has no generated setting table");
    // The extra 1 takes in the line break after the end marker, because the generated text ends
    // with one too. Without it each update would leave one more empty line behind.
    const qsizetype end = endMark + qsizetype(qstrlen(CompletionEnd)) + 1;
    const QString wanted = CompletionText();
    if (qEnvironmentVariableIntValue("QVR1_UPDATE_DOCS") == 1) {
        // What stands before and after the marked section is written back as it was read.
        const QString updated = have.left(begin) + wanted + have.mid(end);
        QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(file.errorString()));
        // write() returns a count of bytes, so it is held against the UTF-8 size and not the
        // number of characters.
        QCOMPARE(file.write(updated.toUtf8()), updated.toUtf8().size());
        return;
    }
    const QStringList haveLines = have.mid(begin, end - begin).split(QLatin1Char('\n'));
    const QStringList wantLines = wanted.split(QLatin1Char('\n'));
    // Runs over the shorter of the two only; the comparison of the line counts afterwards catches
    // lines missing or left over at the end.
    for (qsizetype n = 0; n < qMin(haveLines.size(), wantLines.size()); ++n)
        QVERIFY2(haveLines.at(n) == wantLines.at(n),
                 qPrintable(QStringLiteral("the completion's setting table differs from the table:\n  file:  %1\n"
                                           "  table: %2")
                                .arg(haveLines.at(n), wantLines.at(n))));
    QCOMPARE(haveLines.size(), wantLines.size());
}

void TestSettingsDoc::matchesTable()
{
    const QString wanted = DocText();
    QFile file(QStringLiteral(QVR1_SETTINGS_DOC));
    // Nothing is read in this mode, so the document need not exist beforehand. The early return
    // skips the comparison.
    if (qEnvironmentVariableIntValue("QVR1_UPDATE_DOCS") == 1) {
        QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(file.errorString()));
        QCOMPARE(file.write(wanted.toUtf8()), wanted.toUtf8().size());
        return;
    }
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName() + QLatin1Char(' ') + file.errorString()));
    const QStringList have = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    const QStringList want = wanted.split(QLatin1Char('\n'));
    // The line number is filled in first, by itself, and the two lines together after it, so
    // percent signs in the file's text cannot be mistaken for markers.
    for (qsizetype n = 0; n < qMin(have.size(), want.size()); ++n)
        QVERIFY2(have.at(n) == want.at(n),
                 qPrintable(QStringLiteral("docs/settings.md line %1 differs from the table:\n  file:  %2\n  table: %3")
                                .arg(n + 1)
                                .arg(have.at(n), want.at(n))));
    QCOMPARE(have.size(), want.size());
}

QVR_TEST_APPLESS_MAIN(TestSettingsDoc)
#include "tst_settingsdoc.moc"
