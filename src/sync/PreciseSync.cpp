#include "PreciseSync.h"

#include "DaytimeReply.h"
#include "SyncTexts.h"

#include "base/Placeholders.h"
#include "log/LongTimestamp.h"
#include "log/SyncLog.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace quellmoor::sync {

using Field = ui::DisplayFields::Field;
using Phase = platform::Connection::Phase;

namespace {
constexpr int ConnectWaitMs = ClockSync::ConnectWaitSeconds * 1000;

// Seconds with three decimals, rounded as written out in full: "3.372".
std::string seconds(std::int64_t ms) {
    char text[64];
    const auto written =
        std::to_chars(std::begin(text), std::end(text), ms / 1000.0, std::chars_format::fixed, 3);
    return std::string(text, written.ptr);
}

// Seconds with a sign and three decimals: "+3.372".
std::string signedSeconds(std::int64_t ms) {
    return (ms < 0 ? "-" : "+") + seconds(std::llabs(ms));
}

// Milliseconds tell something of a clock a few seconds out; of one that is days or years out
// they would only push the field's text past its edge.
std::string offsetSoFar(std::int64_t ms) {
    constexpr std::int64_t DayMs = 86'400'000;
    if (std::llabs(ms) < DayMs)
        return signedSeconds(ms);
    return (ms < 0 ? "-" : "+") + std::to_string(std::llround(std::llabs(ms) / 1000.0));
}
} // namespace

PreciseSync::PreciseSync(const SyncServices& services, const std::vector<ServerAddress>& servers,
                         const std::chrono::year_month_day& earliestReplyDate)
    : s_(services), servers_(servers.empty() ? ServerTable::builtIn() : servers),
      earliestReplyDate_(earliestReplyDate) {
    subscriptions_ += s_.connection.hostFound.connect([this] { onHostFound(); });
    subscriptions_ += s_.connection.connectionUp.connect([this] { onConnectionUp(); });
    subscriptions_ += s_.connection.dataArrival.connect([this](std::int64_t) { onData(); });
    subscriptions_ += s_.connection.closedByPeer.connect([this] { onPeerClosed(); });
    subscriptions_ += s_.connection.failed.connect(
        [this](const std::string& reason) { onConnectionFailed(reason); });
    subscriptions_ += s_.deadlineTimer.timeout.connect([this] { onTimer(); });
}

void PreciseSync::start() {
    if (state_ != State::Idle) {
        cancel();
        return;
    }
    s_.random.reseedFromClock();
    const int entry = ServerTable::entryForDraw(s_.random.nextUnit(), int(servers_.size()));
    const ServerAddress& server = servers_.at(entry - 1);
    s_.connection.setRemoteHost(server.host);
    s_.connection.setRemotePort(server.port);
    server_ = ServerTable::serverName(server);
    estimate_ = {};
    startToLatestMs_ = 0;
    startToReadSumMs_ = 0;
    confirming_ = false;
    s_.display.setSyncCaption(std::string(base::tr(SyncTexts::CancelCaption)));
    s_.display.setText(Field::LastUpdated, uiText(SyncTexts::NoLastUpdate));
    s_.display.setText(Field::Difference, uiText(SyncTexts::NoDifference));
    query();
}

// The clock is being set: that cannot be taken back, and the answer ends the sync.
void PreciseSync::cancel() {
    if (state_ == State::Idle || state_ == State::SettingClock)
        return;
    end(log::SyncOutcome::Aborted, uiText(SyncTexts::Aborted), logText(SyncTexts::AbortedEntry));
}

void PreciseSync::abandon() {
    abandoned_ = true;
    if (state_ == State::SettingClock)
        return;
    s_.deadlineTimer.stop();
    s_.connection.Close();
    state_ = State::Idle;
}

void PreciseSync::query() {
    state_ = State::Connecting;
    received_.clear();
    timeArrivedWallMs_ = -1;
    lastBytesWallMs_ = -1;
    queryStartWallMs_ = wallMs();
    lookupDoneMonoMs_ = s_.clock.monotonicMs();
    showProgress();
    if (platform::MaybeError error = s_.connection.Connect()) {
        end(log::SyncOutcome::ConnectionFailed, uiText(SyncTexts::ConnectionFailed),
            logText(SyncTexts::ConnectionFailedEntry) + *error);
        return;
    }
    s_.deadlineTimer.start(std::chrono::milliseconds(ConnectWaitMs));
}

// A name's lookup is no part of the round trip.
void PreciseSync::onHostFound() {
    if (state_ == State::Connecting)
        lookupDoneMonoMs_ = s_.clock.monotonicMs();
}

void PreciseSync::onConnectionUp() {
    if (state_ != State::Connecting)
        return;
    state_ = State::AwaitingReply;
    const std::int64_t upMonoMs = s_.clock.monotonicMs();
    upWallMs_ = wallMs();
    setUpMs_ = std::max<std::int64_t>(0, upMonoMs - lookupDoneMonoMs_);
    s_.deadlineTimer.start(std::chrono::milliseconds(ClockSync::ReplyWaitMs));
}

void PreciseSync::onData() {
    if (state_ != State::AwaitingReply)
        return;
    takeArrivingBytes();
    if (DaytimeReply::lineHasEnded(received_) ||
        received_.size() >= std::size_t(ClockSync::MaxReplyBytes))
        judgeReply();
}

void PreciseSync::onPeerClosed() {
    if (state_ != State::AwaitingReply)
        return;
    takeArrivingBytes();
    judgeReply();
}

// A server may send its first bytes before it reads its clock (NIST's leading line end, say):
// the latest it can have read it is when the bytes that complete the time of day left it.
void PreciseSync::takeArrivingBytes() {
    // A reply is judged by its bytes; those past MaxReplyBytes are not kept.
    std::string data = s_.connection.GetData();
    const std::size_t maxBytes = ClockSync::MaxReplyBytes;
    data.resize(
        std::min(data.size(), received_.size() < maxBytes ? maxBytes - received_.size() : 0));
    if (data.empty())
        return;
    received_ += data;
    lastBytesWallMs_ = wallMs();
    if (timeArrivedWallMs_ < 0 && received_.size() >= std::size_t(DaytimeReply::TimeOfDayEnd))
        timeArrivedWallMs_ = lastBytesWallMs_;
}

void PreciseSync::onConnectionFailed(const std::string& reason) {
    if (state_ == State::Connecting)
        end(log::SyncOutcome::ConnectionFailed, uiText(SyncTexts::ConnectionFailed),
            logText(SyncTexts::ConnectionFailedEntry) + reason);
}

void PreciseSync::onTimer() {
    switch (state_) {
    case State::Connecting:
        end(log::SyncOutcome::TimedOut, uiText(SyncTexts::TimedOut),
            logText(SyncTexts::TimedOutEntry));
        return;
    case State::AwaitingReply:
        takeArrivingBytes();
        if (received_.empty())
            end(log::SyncOutcome::TimedOut, uiText(SyncTexts::TimedOut),
                logText(SyncTexts::TimedOutEntry));
        else
            judgeReply();
        return;
    case State::Waiting:
        query();
        return;
    case State::Idle:
    case State::SettingClock:
        return;
    }
}

// The server read its clock after the connection reached it and before its time of day left
// it: after the connection was seen up here (the server takes it only once this side's part
// of the handshake has come) and before the time of day arrived. No guess at the trip's halves
// narrows that.
void PreciseSync::judgeReply() {
    s_.deadlineTimer.stop();
    s_.connection.Close();
    const std::string NetTime = std::exchange(received_, {});
    const std::optional<base::DateTime> value = DaytimeReply::readUtc(NetTime, earliestReplyDate_);
    if (!value) {
        end(log::SyncOutcome::InvalidReply, uiText(SyncTexts::InvalidReply),
            logText(SyncTexts::InvalidReplyEntry) + DaytimeReply::printable(NetTime));
        return;
    }
    const std::int64_t earliest = upWallMs_;
    const std::int64_t latest = std::max(
        earliest, timeArrivedWallMs_ >= 0 ? timeArrivedWallMs_
                                          : (lastBytesWallMs_ >= 0 ? lastBytesWallMs_ : wallMs()));
    estimate_.add(value->msSinceEpoch(), earliest, latest);
    if (!estimate_.isConsistent()) {
        end(log::SyncOutcome::InvalidReply, uiText(SyncTexts::ServerClockStepped),
            logText(SyncTexts::ServerClockSteppedEntry) + DaytimeReply::printable(NetTime));
        return;
    }
    // The mean over the queries so far: one query's jitter would put the next one's aim off.
    startToReadSumMs_ += (earliest + latest) / 2 - queryStartWallMs_;
    startToReadMs_ = startToReadSumMs_ / estimate_.replies();
    startToLatestMs_ = std::max(startToLatestMs_, latest - queryStartWallMs_);
    afterReply();
}

// Narrowed until the interval is no wider than the round trip, which no timing can cut
// further: done then once the last two replies bound the offset from either side, and
// otherwise the next is timed to bound it from the other side. The last query allowed always
// bounds it so, so that a step of the server's clock up to the last query but one is caught
// or held in what is claimed.
void PreciseSync::afterReply() {
    const int replies = estimate_.replies();
    const bool roundTripWide = estimate_.widthMs() <= std::max<std::int64_t>(1, setUpMs_);
    const bool bracketed = estimate_.lastTwoBracket();
    if (replies >= MaxQueries || (bracketed && (confirming_ || roundTripWide))) {
        setTheClock();
        return;
    }
    confirming_ = confirming_ || roundTripWide || replies >= MaxQueries - 1;
    const std::int64_t earliestStart = queryStartWallMs_ + MinSpacingMs;
    waitForNextQuery(
        confirming_
            ? estimate_.confirmingStartMs(earliestStart, 2 * startToLatestMs_ + 1)
            : estimate_.nextStartMs(earliestStart, std::max<std::int64_t>(0, startToReadMs_)));
}

void PreciseSync::waitForNextQuery(std::int64_t startMs) {
    state_ = State::Waiting;
    showProgress();
    s_.deadlineTimer.start(
        std::chrono::milliseconds(std::max<std::int64_t>(0, startMs - wallMs())));
}

void PreciseSync::setTheClock() {
    state_ = State::SettingClock;
    if (s_.clockSetter.changesClock())
        s_.display.setText(Field::Status, uiText(SyncTexts::SettingClock));
    const base::UtcTime target =
        s_.clock.utcNow().utc() + std::chrono::milliseconds(estimate_.claimMs());
    s_.clockSetter.requestUtc(target, [this, alive = std::weak_ptr<const bool>(alive_)](
                                          const platform::ClockSetResult& result) {
        if (alive.expired())
            return;
        const std::int64_t wholeSeconds = std::llround(std::llabs(estimate_.claimMs()) / 1000.0);
        const std::string difference =
            std::to_string(wholeSeconds) + uiText(SyncTexts::SecondsSuffix);
        const auto message = [&](const std::string& status) {
            return status + logText(SyncTexts::DifferenceWith) + difference +
                   logText(SyncTexts::DifferenceTail) + estimateText();
        };
        switch (result.kind) {
        case platform::ClockSetResult::Refused:
            end(log::SyncOutcome::Failed, uiText(SyncTexts::SyncFailed),
                logText(SyncTexts::SyncFailedEntry) + result.reason, false, refusalText(result));
            return;
        case platform::ClockSetResult::NotSet:
            s_.display.setText(Field::Difference, difference);
            end(log::SyncOutcome::Queried, uiText(SyncTexts::QueryComplete),
                message(uiText(SyncTexts::QueryComplete)));
            return;
        case platform::ClockSetResult::Set:
            s_.display.setText(Field::Difference, difference);
            end(log::SyncOutcome::Completed, uiText(SyncTexts::Complete),
                message(uiText(SyncTexts::Complete)), true);
            return;
        }
    });
}

// The refusal is said after the sync has ended, as the one-query sync says it: a box runs an
// event loop of its own, and a program that is ending shows none. What was measured is kept
// for the history all the same.
void PreciseSync::end(log::SyncOutcome outcome, const std::string& status,
                      const std::string& message, bool clockSet, const std::string& refusal) {
    const bool readTheTime =
        outcome == log::SyncOutcome::Completed || outcome == log::SyncOutcome::Queried;
    const bool measured = readTheTime || !refusal.empty();
    s_.deadlineTimer.stop();
    s_.connection.Close();
    state_ = State::Idle;
    s_.display.setText(Field::Status, status);
    s_.display.setSyncCaption(std::string(base::tr(SyncTexts::SyncCaption)));
    if (readTheTime) {
        s_.display.setText(Field::LastUpdated, log::longTimestamp(s_.clock.localNow(), s_.locale));
    } else {
        // The estimate shown while it ran is no outcome.
        s_.display.setText(Field::Difference, uiText(SyncTexts::NoDifference));
    }
    const platform::MaybeError logError =
        s_.log.AppendLogEntry(logText(SyncTexts::EntryIndent) + message);
    log::SyncRecord record;
    record.utc = s_.clock.utcNow().utc();
    record.server = server_;
    record.outcome = outcome;
    record.message = message;
    if (measured) {
        record.offsetMs = estimate_.claimMs();
        record.uncertaintyMs = estimate_.claimUncertaintyMs();
    }
    record.roundTripMs = setUpMs_;
    record.clockSet = clockSet;
    record.logFailed = logError.has_value();
    recorded(record);
    finished(outcome, message);
    if (abandoned_)
        return;
    if (!refusal.empty())
        s_.messageBox.show(refusal, {}, ui::MessageBox::Icon::Warning);
    if (logError)
        s_.messageBox.show(*logError);
}

std::string PreciseSync::refusalText(const platform::ClockSetResult& result) {
    return base::fillPlaceholders(
        uiText(result.cause == platform::ClockSetResult::Cause::AutomaticTimeSync
                   ? SyncTexts::ClockSyncedBySystem
                   : SyncTexts::ClockNotSet),
        result.reason);
}

// The count in the status and the estimate in the time difference: neither field holds more
// than one short line.
void PreciseSync::showProgress() {
    s_.display.setText(Field::Status, base::fillPlaceholders(uiText(SyncTexts::PreciseProgress),
                                                             estimate_.replies(), MaxQueries));
    if (estimate_.replies() == 0)
        return;
    s_.display.setText(Field::Difference, base::fillPlaceholders(uiText(SyncTexts::PreciseSoFar),
                                                                 offsetSoFar(estimate_.middleMs()),
                                                                 seconds(estimate_.widthMs() / 2)));
}

std::string PreciseSync::estimateText() const {
    return base::fillPlaceholders(logText(SyncTexts::PreciseEstimate),
                                  signedSeconds(estimate_.claimMs()),
                                  seconds(estimate_.claimUncertaintyMs()), estimate_.replies());
}

std::int64_t PreciseSync::wallMs() const {
    return s_.clock.utcNow().msSinceEpoch();
}

} // namespace quellmoor::sync
