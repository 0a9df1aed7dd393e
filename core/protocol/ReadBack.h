#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QString>

#include "DeviceConfig.h"
#include "Result.h"
#include "TransferReport.h"

class CommandChannel;

// Reading the configuration that is live in the mixer, one query at a time
// over the command channel. A query is asked, its reply cut up by the reply
// grammar and stored before the next query is built.
namespace ReadBack {

// Commands a whole read-back sends, the version query included.
inline constexpr int CurrentDeviceCommands = 239;
inline constexpr int EarlyDeviceCommands = 216;
// Labels, the paging microphone attenuation and the gates can be read only
// from a mixer whose software is above this version.
inline constexpr double EarlyVersionLimit = 1.04;

inline constexpr const char *VersionQuery = "SY,VQ";

// "Cannot receive version." and "Check connection" on two lines.
QString VersionError();

// Sends one query and gives its reply: the frame the channel gave this
// query, once the line has settled (a late frame counts). Empty when the
// query got no frame of its own or nothing went out (a cancel, a lost
// line), so another command's reply can never stand in for this one.
QByteArray AskDevice(CommandChannel &channel, const QByteArray &body);

// The version a reply to the version query names: "1.05" of
// "<sy,vq 1.05/>"; empty for a reply that is not the version's.
QByteArray VersionOfReply(const QByteArray &reply);

// Asks the version. Only the query's own frame, not refused, that begins
// "<sy,vq" sets DeviceVersion; otherwise it keeps its text and the result
// carries VersionError().
Result QueryVersion(CommandChannel &channel, DeviceConfig &config);

// Whether DeviceVersion stands for a current mixer (true) or an early one
// (false); nothing when it does not read as a number.
std::optional<bool> IsCurrentDevice(const QByteArray &deviceVersion);

// What a read-back does about what an early mixer cannot report.
struct ReadOptions
{
    // An early mixer cannot report its paging microphone attenuation. The
    // window hands it the configuration's own ("PM,A" and the index) so that
    // the pages and the mixer agree; false leaves that write out, for a read
    // that changes nothing on the mixer. Either way the configuration keeps
    // its attenuation.
    bool SendEarlyPMAttenuation = true;
};

// What a partial read-back asks for: whole parts and single settings. A
// query goes out when it reports any setting wanted; only the wanted
// settings count as read from it.
struct ReadScope
{
    QList<ConfigPart> Parts;
    QList<SettingRef> Settings;

    bool Wants(const SettingRef &setting) const;
    // Whether a part or any of its settings is wanted.
    bool Touches(const ConfigPart &part) const;
    bool IsEmpty() const;
};

// What a whole read-back with this DeviceVersion sends: 239 for a current
// mixer, 216 for an early one (215 without the attenuation write), and only
// the version query when the version does not read as a number (the
// read-back stops before any other query).
int ExpectedCommandCount(const QByteArray &deviceVersion, const ReadOptions &options = {});
// What a partial read-back of `scope` sends, the version query included.
int ExpectedCommandCount(const QByteArray &deviceVersion, const ReadScope &scope, const ReadOptions &options = {});

// Output 1-12 (zones 1-8, groups 1-4), input 1-8, and the system settings,
// read straight into `config`. A number outside its range sends nothing.
// A failure ("Reading stopped at ...", "Reading was cancelled.") leaves
// `config` partly overwritten: the driver below reads into a copy.
Result ReadOutputSettings(CommandChannel &channel, DeviceConfig &config, int n);
Result ReadInputSettings(CommandChannel &channel, DeviceConfig &config, int n);
Result ReadSystemSettings(CommandChannel &channel, DeviceConfig &config, const ReadOptions &options = {});

struct ReadAllResult
{
    // Success, or why the configuration is unchanged: the line was lost,
    // the mixer gave no answer, refused a query, or answered something that
    // is not a number where one is read.
    Result Status;
    // VersionError() when the version query failed; the read-back went on
    // with the version the configuration had before.
    QString VersionWarning;
    bool Cancelled = false;
    bool Lost = false;
    // After a complete read-back: the settings whose query got no frame of
    // its own, a refusal or a value that does not convert. Their values in
    // the configuration are what the described parse of an empty or wrong
    // reply gives; they are not known.
    QList<SettingRef> NotRead;
    // The settings whose query went out (NotRead among them): all of them
    // after a whole read-back, those of the scope after a partial one.
    QList<SettingRef> Read;
    // How the mixer took every query: the counts the outcome reads.
    TransferReport Report;
};

// The whole read-back: version, zones, groups, inputs, system. Only a
// complete read-back replaces `target`; when it stops, `target` is left as
// it was, apart from a DeviceVersion the mixer did report.
// `onTotalKnown` hears ExpectedCommandCount() once the version is known, and
// `onVersionWarning` the VersionWarning as soon as the version query failed;
// both on the thread that reads, while the read goes on.
// An early mixer's attenuation write is checked against its list before
// any query after the version goes out.
ReadAllResult ReadAll(CommandChannel &channel, DeviceConfig &target, const std::function<void(int)> &onTotalKnown = {},
                      const ReadOptions &options = {},
                      const std::function<void(const QString &)> &onVersionWarning = {});

// The version query, then only the queries `scope` needs, in the order a
// whole read-back asks them; the same stops and the same counts. A
// complete one changes in `target` only the settings in Read (and the
// version); one that stops changes nothing but a version the mixer
// reported. An early mixer's attenuation write goes out only when the
// scope wants that setting.
ReadAllResult ReadPartial(CommandChannel &channel, DeviceConfig &target, const ReadScope &scope,
                          const std::function<void(int)> &onTotalKnown = {}, const ReadOptions &options = {},
                          const std::function<void(const QString &)> &onVersionWarning = {});

} // namespace ReadBack
