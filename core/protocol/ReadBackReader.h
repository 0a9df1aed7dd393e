#pragma once

#include <deque>
#include <functional>

#include <QByteArray>
#include <QList>
#include <QString>

#include "CommandChannel.h"
#include "ReadBack.h"
#include "Result.h"

// What the read-back keeps while it asks: which queries went out, which
// are still owed a frame, what each setting's evidence was, and why the
// read stopped. Used by ReadBack.cpp alone.
namespace ReadBack {

// Why a read stopped before its last query.
struct Stop
{
    bool Cancelled = false;
    bool Lost = false;
    QString Message;
};

inline const QString CancelledMessage = QStringLiteral("Reading was cancelled.");

// "Reading stopped at \"SY.EM,Q\""
QString Quoted(const QByteArray &query);

// The settings of a query whose values did not convert: indexes into
// Commands::PartUnits() of its part.
using Unconverted = QList<int>;

// How one query's own frame is cut up and stored. It returns the settings
// whose values did not convert; a value that ends the read-back calls
// Reader::NotANumberIn. The frame is empty when the query got none of its
// own.
// A parse may take a refused result for an answer (a name's own "!").
using ParseFn = std::function<Unconverted(const QByteArray &frame, ExchangeResult &result)>;

// One read step: asks the queries in turn and parses each from its own
// frame once that is in (a late one comes during a later query's read).
// Values of a query go into the configuration as they are parsed; a
// setting is read only when its query got a frame of its own without "!"
// and its value converts.
class Reader
{
public:
    explicit Reader(CommandChannel &channel)
        : m_channel(channel)
    {
    }
    // Whatever is still waiting is dropped, as without an answer.
    ~Reader() = default;

    // Asks only the queries that report a setting in `scope`; null asks all.
    void SetScope(const ReadScope *scope) { m_scope = scope; }
    // Counts the commands the steps would send, and sends nothing.
    void SetCounting() { m_counting = true; }
    int Counted() const { return m_counted; }
    bool Wants(const SettingRef &setting) const { return !m_scope || m_scope->Wants(setting); }

    // False, with the stop recorded, when nothing could go out (a cancel,
    // a lost line) or a value parsed so far ended the read-back. A query
    // none of whose settings is wanted stays unasked.
    bool Ask(const QByteArray &body, const QList<SettingRef> &settings, ParseFn parse);
    // Waits for what is still owed and parses it: call before a decision
    // that needs the values so far, and at the end.
    bool Settle();
    // Sends a write command whose reply nobody examines.
    bool Send(const QByteArray &body);

    // Every step begins by reading the version; false when it is not a number.
    bool Gate(const QByteArray &deviceVersion, bool &current);
    void SetVersionResult(ExchangeResult result) { m_versionResult = result; }
    // A value the read-back itself would send must be one the mixer knows.
    bool Check(const Result &check);
    // For a parse: a value that does not read as the number the read-back
    // cannot go on without ends it.
    void NotANumberIn(const QByteArray &query, const QByteArray &text, ExchangeResult result);

    const Stop &Stopped() const { return m_stop; }
    Result Failure() const { return Result::Failure(m_stop.Message); }
    const QList<SettingRef> &NotRead() const { return m_notRead; }
    // The wanted settings whose query went out, read or not.
    const QList<SettingRef> &Asked() const { return m_read; }

private:
    struct Pending
    {
        qint64 Exchange;
        QList<SettingRef> Settings;
        ParseFn Parse;
    };

    Stop LostStop(const QByteArray &query) const;
    // Parses, in the order they were asked, the queries whose exchanges
    // have ended; `all` parses the rest too, as without a frame.
    bool Flush(bool all);

    CommandChannel &m_channel;
    Stop m_stop;
    ExchangeResult m_versionResult = ExchangeResult::Answered;
    std::deque<Pending> m_pending;
    QList<SettingRef> m_notRead;
    QList<SettingRef> m_read;
    const ReadScope *m_scope = nullptr;
    bool m_counting = false;
    int m_counted = 0;
};

} // namespace ReadBack
