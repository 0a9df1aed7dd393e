#include "SettingsStore.h"

#include <memory>
#include <mutex>

#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>

#include "SettingsStorePlatform.h"

namespace {

const QString Organisation = QStringLiteral("Marlo Electronics Ltd");
const QString Application = QStringLiteral("QVR1 Config");

// What the last open of the store found. The line thread opens it too.
struct StoreState
{
    std::mutex Lock;
    QString Problem;
    bool Told = false;
    // Where the run keeps its settings while the user's cannot be read.
    std::unique_ptr<QTemporaryDir> RunOwn;
};

StoreState &State()
{
    static StoreState state;
    return state;
}

// The value after "=": its quotes must close on the line, since QSettings
// takes the lines after an open one into the value.
bool ValueReadsWhole(QByteArrayView value)
{
    bool quoted = false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char c = value.at(i);
        if (c == '\\') {
            // A backslash at the end would join the next line to this one.
            if (i + 1 == value.size())
                return false;
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        }
    }
    return !quoted;
}

} // namespace

QString SettingsOrganisation()
{
    return Organisation;
}

QString SettingsApplication()
{
    return Application;
}

QString UnreadableStoreMessage(const QString &where)
{
    return QStringLiteral(
               "The settings in %1 could not be read; they are kept as they are and nothing is stored this time")
        .arg(where);
}

bool IniTextReadsWhole(const QByteArray &text)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    (void)QString(utf8.decode(text));
    if (utf8.hasError())
        return false;
    for (QByteArrayView line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        for (const char c : line) {
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t')
                return false;
        }
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            if (!line.endsWith(']'))
                return false;
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (equals <= 0 || !ValueReadsWhole(line.sliced(equals + 1)))
            return false;
    }
    return true;
}

QSettings SettingsStore()
{
    StoreState &state = State();
    const std::lock_guard<std::mutex> held(state.Lock);
    QString problem;
    {
        const QSettings store = SettingsStorePlatform::Open();
        problem = SettingsStorePlatform::Problem(store);
    }
    if (problem.isEmpty()) {
        state.Problem.clear();
        state.Told = false;
        state.RunOwn.reset();
        return SettingsStorePlatform::Open();
    }
    if (problem != state.Problem)
        state.Told = false;
    state.Problem = problem;
    if (!state.RunOwn)
        state.RunOwn = std::make_unique<QTemporaryDir>();
    return QSettings(state.RunOwn->filePath(QStringLiteral("settings.conf")), QSettings::IniFormat);
}

QString TakeSettingsStoreProblem()
{
    // The store as it is now, not as it was at its last open.
    (void)SettingsStore();
    StoreState &state = State();
    const std::lock_guard<std::mutex> held(state.Lock);
    if (state.Problem.isEmpty() || state.Told)
        return QString();
    state.Told = true;
    return state.Problem;
}

QString DataFolder(QString *why)
{
    const QString base = SettingsStorePlatform::DataHome(why);
    if (base.isEmpty())
        return QString();
    return base + QLatin1Char('/') + SettingsOrganisation() + QLatin1Char('/') + SettingsApplication();
}
