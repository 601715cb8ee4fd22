#include "ClockSync.h"

#include "BuildDate.h"
#include "DaytimeReply.h"
#include "SecondsFromNow.h"
#include "SyncTexts.h"

#include "base/Placeholders.h"
#include "log/LongTimestamp.h"
#include "log/SyncLog.h"
#include "platform/VisibleTextUtf8.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace quellmoor::sync {

using Field = ui::DisplayFields::Field;
using Phase = platform::Connection::Phase;

namespace {
// The system record holds at most this many UTF-16 units of the zone name.
constexpr std::size_t ZoneNameUnits = 32;
constexpr std::int64_t MsPerSecond = 1000;

// The date-time as the clock showed it at the start of its second.
base::DateTime wholeSeconds(const base::DateTime& value) {
    return value.plus(-std::chrono::milliseconds(value.millisecond()));
}

// The whole second a moment lies in, counted from the epoch; rounds down before 1970 too.
std::int64_t secondOf(std::int64_t msSinceEpoch) {
    return msSinceEpoch >= 0 ? msSinceEpoch / MsPerSecond
                             : -((-msSinceEpoch + MsPerSecond - 1) / MsPerSecond);
}

// The name up to its NUL and at most ZoneNameUnits UTF-16 units long, cut only between
// characters. A byte that starts no character of UTF-8 is read as U+FFFD, one unit.
std::string zoneNameFromRecord(std::string_view record) {
    constexpr std::string_view Replacement{"\xEF\xBF\xBD"};
    std::string name;
    std::size_t units = 0;
    for (std::size_t at = 0; at < record.size();) {
        const auto decoded = platform::VisibleText::utf8::decodeAt(record, at);
        if (decoded.length > 0 && decoded.code == 0)
            break;
        const std::size_t width = decoded.code >= 0x10000 ? 2 : 1;
        if (units + width > ZoneNameUnits)
            break;
        units += width;
        if (decoded.length == 0) {
            name += Replacement;
            ++at;
            continue;
        }
        name += record.substr(at, decoded.length);
        at += decoded.length;
    }
    return name;
}
} // namespace

ClockSync::ClockSync(const SyncServices& services)
    : s_(services), servers_(ServerTable::builtIn()), earliestReplyDate_(BuildInfo::buildDate()) {
    subscriptions_ += s_.connection.hostFound.connect([this] { onHostFound(); });
    subscriptions_ += s_.connection.connectionUp.connect([this] { onConnectionUp(); });
    subscriptions_ += s_.connection.dataArrival.connect(
        [this](std::int64_t bytesTotal) { Winsock1_DataArrival(bytesTotal); });
    subscriptions_ += s_.connection.closedByPeer.connect([this] { onPeerClosed(); });
    subscriptions_ += s_.connection.failed.connect(
        [this](const std::string& reason) { onConnectionFailed(reason); });
    subscriptions_ += s_.deadlineTimer.timeout.connect([this] { onDeadline(); });
}

void ClockSync::setServers(const std::vector<ServerAddress>& servers) {
    servers_ = servers.empty() ? ServerTable::builtIn() : servers;
}

void ClockSync::cmdSync_Click() {
    syncCommand(true);
}

// Nobody may be there to answer a box when the schedule syncs: what such a sync finds goes
// into the status and the log alone.
void ClockSync::automaticSync() {
    syncCommand(false);
}

void ClockSync::syncCommand(bool showsBoxes) {
    // The system is being asked to set the clock and may be asking the user: that cannot be
    // taken back, so nothing starts or cancels until it has answered.
    if (abandoned_ || state_ == State::SettingClock)
        return;
    showsBoxes_ = showsBoxes;
    setText(Field::LastUpdated, uiText(SyncTexts::NoLastUpdate));
    setText(Field::Difference, uiText(SyncTexts::NoDifference));
    s_.display.setSyncCaption(std::string(base::tr(SyncTexts::CancelCaption)));
    setText(Field::Status, uiText(SyncTexts::Connecting));

    const bool connected = s_.connection.State() == Phase::Connected;
    const bool connecting = s_.connection.State() == Phase::Connecting;
    if (connected || connecting) {
        abortPath();
        return;
    }
    startSync();
}

void ClockSync::startSync() {
    s_.random.reseedFromClock();
    const int entry = ServerTable::entryForDraw(s_.random.nextUnit(), int(servers_.size()));
    const ServerAddress& server = servers_.at(entry - 1);
    server_ = ServerTable::serverName(server);
    s_.connection.setRemoteHost(server.host);
    s_.connection.setRemotePort(server.port);
    const std::int64_t deadline = connectDeadlineMs();
    received_.clear();
    moments_ = {};
    moments_.connectStarted = s_.clock.monotonicMs();
    if (platform::MaybeError error = s_.connection.Connect()) {
        // Nothing is undone: the texts stay, and the next call decides by the connection.
        reportError(base::fillPlaceholders(uiText(SyncTexts::ConnectFailed),
                                           ServerTable::serverName(server), *error));
        return;
    }
    connectWaits_.push_back(deadline);
    state_ = State::Connecting;
    armDeadline();
}

// The deadline is the whole second SecondsFromNow(5) names; the wait compares the real time
// of day against it, carried onto the monotonic clock.
std::int64_t ClockSync::connectDeadlineMs() const {
    const base::DateTime now = s_.clock.localNow();
    const std::int64_t monotonicNow = s_.clock.monotonicMs();
    const double timeOfDay = timeOfDaySeconds(now);
    const int deadline = secondsFromTimeOfDay(timeOfDay, ConnectWaitSeconds);
    double unwrapped = deadline;
    if (deadline < std::nearbyint(timeOfDay))
        unwrapped += SecondsPerDay;
    return monotonicNow + std::llround((unwrapped - timeOfDay) * 1000.0);
}

// The newest connect wait is the one that runs; a wait ends once the time is past its
// deadline, not at it.
void ClockSync::armDeadline() {
    if (connectWaits_.empty()) {
        s_.deadlineTimer.stop();
        return;
    }
    const std::int64_t rest = connectWaits_.back() - s_.clock.monotonicMs() + 1;
    s_.deadlineTimer.start(std::chrono::milliseconds(std::max<std::int64_t>(0, rest)));
}

void ClockSync::onDeadline() {
    if (abandoned_)
        return;
    if (!connectWaits_.empty()) {
        if (s_.clock.monotonicMs() <= connectWaits_.back())
            armDeadline(); // a timer may fire a little early
        else
            endConnectWaits();
        return;
    }
    if (state_ != State::AwaitingReply)
        return;
    takeArrivingBytes();
    if (received_.empty()) {
        timeoutPath();
        return;
    }
    handleReply();
}

// The newest wait has ended: the connection is up, or its deadline has passed. A cancelled
// wait beneath it was cut short by the sync started on top of it and has not ended by its
// own test yet; it ends now, the same way, if the connection is up or its own deadline has
// passed too, and otherwise goes on waiting for the rest of its time. Each that ends writes
// what it found: "Connected" again, or a timeout of its own in the log.
void ClockSync::endConnectWaits() {
    while (!connectWaits_.empty()) {
        const bool up = s_.connection.State() == Phase::Connected;
        if (!up && s_.clock.monotonicMs() <= connectWaits_.back())
            break;
        connectWaits_.pop_back();
        if (up)
            connectedPath();
        else
            timeoutPath();
    }
    if (state_ == State::AwaitingReply)
        s_.deadlineTimer.start(std::chrono::milliseconds(ReplyWaitMs));
    else
        armDeadline();
}

// A cancel ends the sync at once, but not a wait it cuts short: that wait still runs out at
// its deadline and then logs a timeout as well, so the user sees "Connection Aborted" until
// then and the log holds the abort entry followed by the timeout entry.
void ClockSync::abortPath() {
    setText(Field::Status, uiText(SyncTexts::Aborted));
    s_.display.setSyncCaption(std::string(base::tr(SyncTexts::SyncCaption)));
    closeConnection();
    if (state_ == State::AwaitingReply)
        s_.deadlineTimer.stop();
    state_ = State::Idle;
    end(log::SyncOutcome::Aborted, logText(SyncTexts::AbortedEntry));
}

void ClockSync::timeoutPath() {
    setText(Field::Status, uiText(SyncTexts::TimedOut));
    closeConnection();
    s_.display.setSyncCaption(std::string(base::tr(SyncTexts::SyncCaption)));
    state_ = State::Idle;
    end(log::SyncOutcome::TimedOut, logText(SyncTexts::TimedOutEntry));
}

void ClockSync::failedPath(const std::string& reason) {
    setText(Field::Status, uiText(SyncTexts::ConnectionFailed));
    closeConnection();
    s_.display.setSyncCaption(std::string(base::tr(SyncTexts::SyncCaption)));
    state_ = State::Idle;
    end(log::SyncOutcome::ConnectionFailed, logText(SyncTexts::ConnectionFailedEntry) + reason);
}

void ClockSync::connectedPath() {
    setText(Field::Status, uiText(SyncTexts::Connected));
    ConnectTime = wholeSeconds(s_.clock.localNow());
    refreshTimeZoneName();
    if (state_ != State::Connecting)
        return;
    state_ = State::AwaitingReply;
    moments_.connectionUp = s_.clock.monotonicMs();
    moments_.connectTime = moments_.connectionUp;
    moments_.timeArrived = -1;
    moments_.lastBytes = -1;
    received_.clear();
}

// A name's lookup is no part of the round trip: the set-up is measured from its end.
void ClockSync::onHostFound() {
    moments_.connectStarted = s_.clock.monotonicMs();
}

void ClockSync::onConnectionUp() {
    if (!abandoned_ && state_ == State::Connecting)
        endConnectWaits();
}

// A connection that has failed for good ends its wait at once, in the system's words, rather
// than as a timeout at the deadline. A cancelled wait beneath it goes on to its own deadline.
void ClockSync::onConnectionFailed(const std::string& reason) {
    if (abandoned_ || state_ != State::Connecting)
        return;
    connectWaits_.pop_back();
    failedPath(reason);
    endConnectWaits();
}

void ClockSync::Winsock1_DataArrival(std::int64_t /*bytesTotal*/) {
    if (state_ != State::AwaitingReply)
        return;
    takeArrivingBytes();
    // Judged only once the line has ended (or the peer has closed, or the reply wait has run
    // out): a field that has not come yet, such as a health digit, cannot be judged.
    if (!DaytimeReply::lineHasEnded(received_) && received_.size() < std::size_t(MaxReplyBytes))
        return;
    handleReply();
}

void ClockSync::onPeerClosed() {
    if (state_ != State::AwaitingReply)
        return;
    takeArrivingBytes();
    handleReply();
}

void ClockSync::handleReply() {
    s_.deadlineTimer.stop();
    const std::string NetTime = std::exchange(received_, {});
    // The reply is read: nothing more is wanted from the server while the clock is set.
    closeConnection();
    ReplyOutcome reading = FormatDateTime(NetTime);
    if (!reading.setsClock) {
        finishReply(reading);
        return;
    }
    state_ = State::SettingClock;
    if (s_.clockSetter.changesClock())
        setText(Field::Status, uiText(SyncTexts::SettingClock));
    s_.clockSetter.requestUtc(reading.clockValue,
                              [this, alive = std::weak_ptr<const bool>(alive_),
                               reading](const platform::ClockSetResult& result) {
                                  if (!alive.expired())
                                      finishReply(settled(reading, result));
                              });
}

void ClockSync::finishReply(const ReplyOutcome& outcome) {
    setText(Field::Difference, outcome.difference);
    setText(Field::Status, outcome.status);
    const platform::MaybeError logError = appendLog(outcome.message);
    if (outcome.readTheTime())
        setText(Field::LastUpdated, log::longTimestamp(s_.clock.localNow(), s_.locale));
    s_.display.setSyncCaption(std::string(base::tr(SyncTexts::SyncCaption)));
    state_ = State::Idle;
    record(outcome.outcome, outcome.message, logError, &outcome);
    finished(outcome.outcome, outcome.message);
    // Told only now, when the sync has ended: a box runs an event loop of its own. A program
    // that is ending shows none.
    if (abandoned_)
        return;
    if (!outcome.boxText.empty())
        tellRefusal(outcome);
    if (logError)
        reportError(*logError); // the log's own words name the file
}

// The clock being corrected has no say in how the reply is read: it may be decades off, as
// after a reset to the epoch. The earliest day a reply may name chooses the century.
std::optional<base::UtcTime> ClockSync::usableTime(const std::string& NetTime) const {
    const std::optional<base::DateTime> value = DaytimeReply::readUtc(NetTime, earliestReplyDate_);
    if (!value)
        return std::nullopt;
    return value->utc();
}

// A server may send its first bytes before it reads its clock (NIST's leading line end, say):
// the latest it can have read it is when the bytes that complete the time of day left it.
void ClockSync::takeArrivingBytes() {
    const std::string data = takeReceived();
    if (data.empty())
        return;
    received_ += data;
    moments_.lastBytes = s_.clock.monotonicMs();
    if (moments_.timeArrived < 0 && received_.size() >= std::size_t(DaytimeReply::TimeOfDayEnd))
        moments_.timeArrived = moments_.lastBytes;
}

// When the reply's time of day came: with its 24th character, or, for a shorter reply, with
// its last bytes.
std::int64_t ClockSync::timeArrivedMs() const {
    if (moments_.timeArrived >= 0)
        return moments_.timeArrived;
    return moments_.lastBytes >= 0 ? moments_.lastBytes : s_.clock.monotonicMs();
}

// How long ago the server read its clock, as best it can be told: the one-way trip, half the
// connection's set-up time, plus what has passed since the time of day arrived.
std::int64_t ClockSync::replyAgeMs() const {
    return setUpMs() / 2 + std::max<std::int64_t>(0, s_.clock.monotonicMs() - timeArrivedMs());
}

// The server read its clock after the connection reached it and before the time of day left
// it. Dated by the age above, the reading is off by at most the one-way trip one way and by
// the rest of the time from the connection up to the time's arrival the other, on top of
// the half second the reply cuts off.
std::int64_t ClockSync::uncertaintyMs() const {
    const std::int64_t oneWay = setUpMs() / 2;
    const std::int64_t upToTime =
        std::max<std::int64_t>(0, timeArrivedMs() - moments_.connectionUp);
    return HalfSecondMs + std::max(oneWay, upToTime - oneWay);
}

std::int64_t ClockSync::setUpMs() const {
    return std::max<std::int64_t>(0, moments_.connectionUp - moments_.connectStarted);
}

// What the reply comes to. When the clock is to be set, the outcome is not known before the
// system has answered: setsClock is true, and settled() makes the outcome from the answer.
ReplyOutcome ClockSync::FormatDateTime(const std::string& NetTime) {
    const std::optional<base::UtcTime> value = usableTime(NetTime);
    if (!value)
        return invalidReply(NetTime);

    // The reply names the second the server read its clock in, cut off. The local clock
    // agrees with it when, at that moment, it read the same second: then it stays as it is.
    const std::int64_t ageMs = replyAgeMs();
    const std::int64_t localMs = s_.clock.utcNow().msSinceEpoch();
    const std::int64_t valueMs = value->time_since_epoch().count();
    const std::int64_t secondsOff = valueMs / MsPerSecond - secondOf(localMs - ageMs);
    // As best the reply tells: the middle of its second against this clock at that moment,
    // within the half second the reply cuts off and the time the reading may lie in.
    const std::int64_t offsetMs = valueMs + HalfSecondMs - (localMs - ageMs);
    const std::int64_t uncertainty = uncertaintyMs();
    if (secondsOff == 0) {
        ReplyOutcome outcome = readTime(s_.clockSetter.changesClock() ? log::SyncOutcome::Completed
                                                                      : log::SyncOutcome::Queried,
                                        0);
        outcome.clockValue = *value;
        outcome.offsetMs = offsetMs;
        outcome.uncertaintyMs = uncertainty;
        return outcome;
    }

    // The middle of the named second is the best guess at the server's reading; the time
    // since then is added, so the clock is off by at most half a second either way.
    ReplyOutcome outcome = readTime(log::SyncOutcome::Queried, std::llabs(secondsOff));
    outcome.clockValue = *value + std::chrono::milliseconds(HalfSecondMs + ageMs);
    outcome.setsClock = true;
    outcome.offsetMs = offsetMs;
    outcome.uncertaintyMs = uncertainty;
    return outcome;
}

ReplyOutcome ClockSync::settled(const ReplyOutcome& reading,
                                const platform::ClockSetResult& result) const {
    ReplyOutcome outcome = reading;
    if (result.kind == platform::ClockSetResult::Refused)
        outcome = refusedClockChange(result, reading);
    else if (result.kind == platform::ClockSetResult::Set)
        outcome = readTime(log::SyncOutcome::Completed, secondsMoved());
    outcome.clockValue = reading.clockValue;
    outcome.offsetMs = reading.offsetMs;
    outcome.uncertaintyMs = reading.uncertaintyMs;
    outcome.clockWasSet = result.kind == platform::ClockSetResult::Set;
    return outcome;
}

// How far the clock moved: the seconds from ConnectTime to what the clock, as it reads now,
// read at that moment. The time since then (the reply's pieces, a time service that asked the
// user first) is no part of the move.
std::int64_t ClockSync::secondsMoved() const {
    const std::int64_t sinceConnectTime = s_.clock.monotonicMs() - moments_.connectTime;
    const base::DateTime then =
        wholeSeconds(s_.clock.localNow().plus(-std::chrono::milliseconds(sinceConnectTime)));
    return std::llabs((then.msSinceEpoch() - ConnectTime.msSinceEpoch()) / MsPerSecond);
}

// The message is built from the outcome's own texts, as the window shows them.
ReplyOutcome ClockSync::readTime(log::SyncOutcome outcome, std::int64_t differenceSeconds) const {
    ReplyOutcome read;
    read.outcome = outcome;
    read.status = outcome == log::SyncOutcome::Queried ? uiText(SyncTexts::QueryComplete)
                                                       : uiText(SyncTexts::Complete);
    read.difference = differenceText(differenceSeconds);
    read.message = read.status + logText(SyncTexts::DifferenceWith) + read.difference +
                   logText(SyncTexts::DifferenceTail);
    return read;
}

ReplyOutcome ClockSync::invalidReply(const std::string& NetTime) const {
    ReplyOutcome invalid;
    invalid.outcome = log::SyncOutcome::InvalidReply;
    invalid.status = uiText(SyncTexts::InvalidReply);
    invalid.difference = uiText(SyncTexts::NoDifference);
    invalid.message = logText(SyncTexts::InvalidReplyEntry) + DaytimeReply::printable(NetTime);
    return invalid;
}

ReplyOutcome ClockSync::refusedClockChange(const platform::ClockSetResult& result,
                                           const ReplyOutcome& reading) {
    ReplyOutcome refused;
    refused.outcome = log::SyncOutcome::Failed;
    refused.status = uiText(SyncTexts::SyncFailed);
    refused.difference = uiText(SyncTexts::NoDifference);
    refused.message = logText(SyncTexts::SyncFailedEntry) + result.reason;
    refused.boxText = base::fillPlaceholders(
        uiText(result.cause == platform::ClockSetResult::Cause::AutomaticTimeSync
                   ? SyncTexts::ClockSyncedBySystem
                   : SyncTexts::ClockNotSet),
        result.reason);
    refused.boxIcon = ui::MessageBox::Icon::Warning;
    if (result.cause == platform::ClockSetResult::Cause::AutomaticTimeSync)
        refused.offerText = base::fillPlaceholders(uiText(SyncTexts::AutomaticTimeOffer),
                                                   result.reason, reading.difference);
    return refused;
}

void ClockSync::refreshTimeZoneName() {
    TimeZoneName.clear();
    TimeZoneName = zoneNameFromRecord(s_.timeZone.standardNameRecord());
    setText(Field::TimeZone, TimeZoneName);
}

void ClockSync::abandon() {
    abandoned_ = true;
    connectWaits_.clear();
    s_.deadlineTimer.stop();
    closeConnection();
    // A clock that is being set may still be set: the answer is waited for and logged.
    if (state_ != State::SettingClock)
        state_ = State::Idle;
}

// The outcome is told before any box about it opens: a box runs an event loop of its own.
void ClockSync::end(log::SyncOutcome outcome, const std::string& message) {
    const platform::MaybeError logError = appendLog(message);
    record(outcome, message, logError);
    finished(outcome, message);
    if (logError)
        reportError(*logError); // the log's own words name the file
}

void ClockSync::record(log::SyncOutcome outcome, const std::string& message,
                       const platform::MaybeError& logError, const ReplyOutcome* reading) {
    log::SyncRecord found;
    found.utc = s_.clock.utcNow().utc();
    found.server = server_;
    found.outcome = outcome;
    found.message = message;
    found.logFailed = logError.has_value();
    if (moments_.connectionUp > 0)
        found.roundTripMs = moments_.connectionUp - moments_.connectStarted;
    if (reading) {
        found.offsetMs = reading->offsetMs;
        found.uncertaintyMs = reading->uncertaintyMs;
        found.clockSet = reading->clockWasSet;
    }
    recorded(found);
}

platform::MaybeError ClockSync::appendLog(const std::string& message) {
    return s_.log.AppendLogEntry(logText(SyncTexts::EntryIndent) + message);
}

// Where the system keeps the clock in step itself, the user who asked for the sync may let
// this program switch that off and set the clock: only at the user's word, never for the
// schedule. Where nobody can be asked, the refusal is told as it is.
void ClockSync::tellRefusal(const ReplyOutcome& outcome) {
    if (outcome.offerText.empty() || !showsBoxes_) {
        reportError(outcome.boxText, outcome.boxIcon);
        return;
    }
    errorShown(outcome.boxText);
    const std::optional<bool> agreed =
        s_.messageBox.ask(outcome.offerText, uiText(SyncTexts::SwitchAutomaticTimeOff),
                          uiText(SyncTexts::LeaveAutomaticTime), outcome.boxIcon);
    if (!agreed)
        s_.messageBox.show(outcome.boxText, {}, outcome.boxIcon);
    else if (*agreed)
        switchAutomaticTimeOff();
}

// Once automatic time is off, a fresh sync sets the clock: the reply that was refused has
// aged meanwhile (the user read the box, the time service may have asked for a password).
void ClockSync::switchAutomaticTimeOff() {
    s_.clockSetter.requestAutomaticTimeOff(
        [this, alive = std::weak_ptr<const bool>(alive_)](const platform::ClockSetResult& result) {
            if (alive.expired() || abandoned_)
                return;
            if (result.kind != platform::ClockSetResult::Set) {
                reportError(
                    base::fillPlaceholders(uiText(SyncTexts::AutomaticTimeNotOff), result.reason),
                    ui::MessageBox::Icon::Warning);
                return;
            }
            // A sync the user started meanwhile sets the clock itself.
            if (state_ == State::Idle && connectWaits_.empty())
                cmdSync_Click();
        });
}

void ClockSync::reportError(const std::string& text, ui::MessageBox::Icon icon) {
    errorShown(text);
    if (showsBoxes_)
        s_.messageBox.show(text, {}, icon);
}

void ClockSync::closeConnection() {
    s_.connection.Close();
    received_.clear();
}

// A reply is judged by its bytes; those past MaxReplyBytes are not kept.
std::string ClockSync::takeReceived() {
    std::string bytes = s_.connection.GetData();
    const std::size_t room =
        received_.size() < std::size_t(MaxReplyBytes) ? MaxReplyBytes - received_.size() : 0;
    if (bytes.size() > room)
        bytes.resize(room);
    return bytes;
}

std::string ClockSync::differenceText(std::int64_t seconds) {
    return std::to_string(seconds) + uiText(SyncTexts::SecondsSuffix);
}

void ClockSync::setText(Field field, const std::string& text) {
    s_.display.setText(field, text);
}

} // namespace quellmoor::sync
