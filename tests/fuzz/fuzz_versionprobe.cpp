// Find QVR-1, `ports --probe` and `--port auto` asking ports whose answers
// to the version query are arbitrary bytes, in virtual time: each port
// opened is a scripted line on which the query goes out once.
//
// Input: per port, a byte k and, unless the port does not open (k % 4 ==
// 0), a byte of length and that many bytes of answer. k % 4 == 1: the
// answer comes after the query; 2: it lay on the line before the query
// (left from something else); 3: its first half lay there, the rest
// comes after. Up to three ports.
//
// Only an answer that holds the mixer's own version frame ("<sy,vq" up to
// "/>", no "!") makes a port answer, and the version is what that frame
// holds at its 11th character; a port that got nothing did not reply; the
// one port that answered is the one `auto` picks, and when none or many
// did the message names every port tried.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include <QByteArray>
#include <QList>

#include "Clock.h"
#include "FuzzCheck.h"
#include "PortProbe.h"
#include "ScriptedPort.h"

namespace {

struct Script
{
    bool Opens = false;
    QByteArray Before; // on the line before the query
    QByteArray After;  // the answer to the query
};

// Some "<sy,vq" ... "/>" among the bytes, without "!", that holds `version`
// at its 11th character.
bool HoldsVersionFrame(const QByteArray &bytes, const QByteArray &version)
{
    for (qsizetype from = bytes.indexOf("<sy,vq"); from >= 0; from = bytes.indexOf("<sy,vq", from + 1)) {
        const qsizetype end = bytes.indexOf("/>", from);
        if (end < 0)
            break;
        const QByteArray frame = bytes.mid(from, end + 2 - from);
        if (!frame.contains('!') && frame.mid(10, 4) == version)
            return true;
    }
    return false;
}

// The answer the mixer gives, alone on a quiet line.
bool IsPlainVersionReply(const Script &script)
{
    const QByteArray &reply = script.After;
    return script.Before.isEmpty() && reply.size() <= 64 && reply.startsWith("<sy,vq") && reply.endsWith("/>")
           && reply.indexOf("/>") == reply.size() - 2 && !reply.contains('!') && reply.count('<') == 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QList<Script> scripts;
    std::size_t at = 0;
    while (at < size && scripts.size() < 3) {
        const std::uint8_t kind = data[at++] % 4;
        Script script;
        if (kind != 0) {
            script.Opens = true;
            const std::size_t length = at < size ? data[at++] : 0;
            const QByteArray answer(reinterpret_cast<const char *>(data + at), qsizetype(std::min(length, size - at)));
            at += std::size_t(answer.size());
            if (kind == 1)
                script.After = answer;
            else if (kind == 2)
                script.Before = answer;
            else {
                script.Before = answer.left(answer.size() / 2);
                script.After = answer.mid(answer.size() / 2);
            }
        }
        scripts << script;
    }
    if (scripts.isEmpty())
        return 0;

    QList<PortProbe::Candidate> candidates;
    for (int n = 0; n < scripts.size(); ++n)
        candidates << PortProbe::Candidate{QStringLiteral("/dev/ttyFUZZ%1").arg(n), n + 1};

    VirtualClock clock;
    int opened = 0;
    PortProbe::ProbeLine line;
    line.LineClock = &clock;
    line.Open = [&](const QString &device, QString *error) -> std::unique_ptr<LinePort> {
        const int n = device.right(1).toInt();
        FUZZ_CHECK(device == candidates.at(n).Device);
        ++opened;
        if (!scripts.at(n).Opens) {
            if (error)
                *error = QStringLiteral("Device or resource busy");
            return nullptr;
        }
        auto port = std::make_unique<ScriptedPort>(clock);
        port->QueueReply(scripts.at(n).Before);
        const QByteArray after = scripts.at(n).After;
        int asked = 0;
        port->Responder = [after, asked](const QByteArray &command) mutable {
            FUZZ_CHECK(command == "<SY,VQ/>");
            FUZZ_CHECK(asked++ == 0);
            return after;
        };
        return port;
    };

    const QList<PortProbe::Answer> answers = PortProbe::Probe(candidates, line);
    FUZZ_CHECK(answers.size() == candidates.size());
    FUZZ_CHECK(opened == candidates.size());
    int answered = 0;
    for (int n = 0; n < answers.size(); ++n) {
        const PortProbe::Answer &answer = answers.at(n);
        const Script &script = scripts.at(n);
        FUZZ_CHECK(answer.Where.Device == candidates.at(n).Device);
        FUZZ_CHECK(answer.Opened == script.Opens);
        FUZZ_CHECK(!PortProbe::Outcome(answer).isEmpty());
        if (!script.Opens) {
            FUZZ_CHECK(!answer.Replied && !answer.Answered);
            FUZZ_CHECK(PortProbe::Outcome(answer) == QLatin1String("cannot open: Device or resource busy"));
            continue;
        }
        const QByteArray came = script.Before + script.After;
        FUZZ_CHECK(!answer.Answered || answer.Replied);
        if (came.isEmpty())
            FUZZ_CHECK(!answer.Replied);
        if (answer.Answered) {
            ++answered;
            FUZZ_CHECK(answer.Version.size() <= 4);
            FUZZ_CHECK(HoldsVersionFrame(came, answer.Version));
            FUZZ_CHECK(PortProbe::Outcome(answer) == QStringLiteral("QVR-1 V") + QString::fromLatin1(answer.Version));
        } else {
            FUZZ_CHECK(answer.Version.isEmpty());
        }
        if (IsPlainVersionReply(script)) {
            FUZZ_CHECK(answer.Answered);
            FUZZ_CHECK(answer.Version == script.After.mid(10, 4));
        }
    }

    QString error;
    const PortProbe::Answer *only = PortProbe::OnlyAnswer(answers, &error);
    FUZZ_CHECK((only != nullptr) == (answered == 1));
    if (only) {
        FUZZ_CHECK(only->Answered);
    } else {
        for (const PortProbe::Candidate &candidate : std::as_const(candidates))
            FUZZ_CHECK(error.contains(PortProbe::Label(candidate)));
    }
    return 0;
}
