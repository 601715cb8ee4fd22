#include "PreciseSync.h"

#include "DaytimeReply.h"
#include "QtReplyText.h"
#include "QtSyncTexts.h"
#include "SyncTexts.h"

#include "base/QtTextBridge.h"
#include "base/QtTimeBridge.h"
#include "log/LongTimestamp.h"
#include "log/SyncLog.h"

#include <QPointer>

#include <cmath>
#include <cstdlib>

namespace quellmoor::sync {

using Field = ui::DisplayFields::Field;
using Phase = platform::Connection::Phase;

namespace {
constexpr int ConnectWaitMs = ClockSync::ConnectWaitSeconds * 1000;

// Seconds with a sign and three decimals: "+3.372".
QString signedSeconds(qint64 ms) {
    return (ms < 0 ? QStringLiteral("-") : QStringLiteral("+")) +
           QString::number(std::llabs(ms) / 1000.0, 'f', 3);
}

QString seconds(qint64 ms) {
    return QString::number(ms / 1000.0, 'f', 3);
}

// Milliseconds tell something of a clock a few seconds out; of one that is days or years out
// they would only push the field's text past its edge.
QString offsetSoFar(qint64 ms) {
    constexpr qint64 DayMs = 86'400'000;
    if (std::llabs(ms) < DayMs)
        return signedSeconds(ms);
    return (ms < 0 ? QStringLiteral("-") : QStringLiteral("+")) +
           QString::number(std::llround(std::llabs(ms) / 1000.0));
}
} // namespace

PreciseSync::PreciseSync(const SyncServices& services, const std::vector<ServerAddress>& servers,
                         const QDate& earliestReplyDate, QObject* parent)
    : QObject(parent), s_(services), servers_(servers.empty() ? ServerTable::builtIn() : servers),
      earliestReplyDate_(earliestReplyDate) {
    subscriptions_ += s_.connection.hostFound.connect([this] { onHostFound(); });
    subscriptions_ += s_.connection.connectionUp.connect([this] { onConnectionUp(); });
    subscriptions_ += s_.connection.dataArrival.connect([this](std::int64_t) { onData(); });
    subscriptions_ += s_.connection.closedByPeer.connect([this] { onPeerClosed(); });
    subscriptions_ += s_.connection.failed.connect(
        [this](const std::string& reason) { onConnectionFailed(QString::fromStdString(reason)); });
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
    server_ = QString::fromStdString(ServerTable::serverName(server));
    estimate_ = {};
    startToLatestMs_ = 0;
    startToReadSumMs_ = 0;
    confirming_ = false;
    s_.display.setSyncCaption(std::string(base::tr(SyncTexts::CancelCaption)));
    s_.display.setText(Field::LastUpdated, std::string(base::tr(SyncTexts::NoLastUpdate)));
    s_.display.setText(Field::Difference, std::string(base::tr(SyncTexts::NoDifference)));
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
            logText(SyncTexts::ConnectionFailedEntry) + base::fromUtf8(*error));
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
    const qint64 upMonoMs = s_.clock.monotonicMs();
    upWallMs_ = wallMs();
    setUpMs_ = std::max<qint64>(0, upMonoMs - lookupDoneMonoMs_);
    s_.deadlineTimer.start(std::chrono::milliseconds(ClockSync::ReplyWaitMs));
}

void PreciseSync::onData() {
    if (state_ != State::AwaitingReply)
        return;
    takeArrivingBytes();
    if (DaytimeReply::lineHasEnded(replyBytes(received_)) ||
        received_.size() >= ClockSync::MaxReplyBytes)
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
    // One character per byte: a reply is judged by its bytes.
    const std::string bytes = s_.connection.GetData();
    const QString data =
        QString::fromLatin1(bytes.data(), qsizetype(bytes.size()))
            .left(std::max<qsizetype>(0, ClockSync::MaxReplyBytes - received_.size()));
    if (data.isEmpty())
        return;
    received_ += data;
    lastBytesWallMs_ = wallMs();
    if (timeArrivedWallMs_ < 0 && received_.size() >= qsizetype(DaytimeReply::TimeOfDayEnd))
        timeArrivedWallMs_ = lastBytesWallMs_;
}

void PreciseSync::onConnectionFailed(const QString& reason) {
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
        if (received_.isEmpty())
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
    const QString NetTime = std::exchange(received_, {});
    const std::optional<base::DateTime> value =
        DaytimeReply::readUtc(replyBytes(NetTime), base::toYearMonthDay(earliestReplyDate_));
    if (!value) {
        end(log::SyncOutcome::InvalidReply, uiText(SyncTexts::InvalidReply),
            logText(SyncTexts::InvalidReplyEntry) + shownReply(NetTime));
        return;
    }
    const qint64 earliest = upWallMs_;
    const qint64 latest = std::max(
        earliest, timeArrivedWallMs_ >= 0 ? timeArrivedWallMs_
                                          : (lastBytesWallMs_ >= 0 ? lastBytesWallMs_ : wallMs()));
    estimate_.add(value->msSinceEpoch(), earliest, latest);
    if (!estimate_.isConsistent()) {
        end(log::SyncOutcome::InvalidReply, uiText(SyncTexts::ServerClockStepped),
            logText(SyncTexts::ServerClockSteppedEntry) + shownReply(NetTime));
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
    const bool roundTripWide = estimate_.widthMs() <= std::max<qint64>(1, setUpMs_);
    const bool bracketed = estimate_.lastTwoBracket();
    if (replies >= MaxQueries || (bracketed && (confirming_ || roundTripWide))) {
        setTheClock();
        return;
    }
    confirming_ = confirming_ || roundTripWide || replies >= MaxQueries - 1;
    const qint64 earliestStart = queryStartWallMs_ + MinSpacingMs;
    waitForNextQuery(
        confirming_ ? estimate_.confirmingStartMs(earliestStart, 2 * startToLatestMs_ + 1)
                    : estimate_.nextStartMs(earliestStart, std::max<qint64>(0, startToReadMs_)));
}

void PreciseSync::waitForNextQuery(qint64 startMs) {
    state_ = State::Waiting;
    showProgress();
    s_.deadlineTimer.start(std::chrono::milliseconds(std::max<qint64>(0, startMs - wallMs())));
}

void PreciseSync::setTheClock() {
    state_ = State::SettingClock;
    if (s_.clockSetter.changesClock())
        s_.display.setText(Field::Status, std::string(base::tr(SyncTexts::SettingClock)));
    const base::UtcTime target =
        s_.clock.utcNow().utc() + std::chrono::milliseconds(estimate_.claimMs());
    s_.clockSetter.requestUtc(target, [self = QPointer<PreciseSync>(this)](
                                          const platform::ClockSetResult& result) {
        if (!self)
            return;
        const qint64 wholeSeconds = std::llround(std::llabs(self->estimate_.claimMs()) / 1000.0);
        const QString difference = QString::number(wholeSeconds) + uiText(SyncTexts::SecondsSuffix);
        const auto message = [&](const QString& status) {
            return status + logText(SyncTexts::DifferenceWith) + difference +
                   logText(SyncTexts::DifferenceTail) + self->estimateText();
        };
        switch (result.kind) {
        case platform::ClockSetResult::Refused:
            self->end(log::SyncOutcome::Failed, uiText(SyncTexts::SyncFailed),
                      logText(SyncTexts::SyncFailedEntry) + result.reason, false,
                      refusalText(result));
            return;
        case platform::ClockSetResult::NotSet:
            self->s_.display.setText(Field::Difference, base::toUtf8(difference));
            self->end(log::SyncOutcome::Queried, uiText(SyncTexts::QueryComplete),
                      message(uiText(SyncTexts::QueryComplete)));
            return;
        case platform::ClockSetResult::Set:
            self->s_.display.setText(Field::Difference, base::toUtf8(difference));
            self->end(log::SyncOutcome::Completed, uiText(SyncTexts::Complete),
                      message(uiText(SyncTexts::Complete)), true);
            return;
        }
    });
}

// The refusal is said after the sync has ended, as the one-query sync says it: a box runs an
// event loop of its own, and a program that is ending shows none. What was measured is kept
// for the history all the same.
void PreciseSync::end(log::SyncOutcome outcome, const QString& status, const QString& message,
                      bool clockSet, const QString& refusal) {
    const bool readTheTime =
        outcome == log::SyncOutcome::Completed || outcome == log::SyncOutcome::Queried;
    const bool measured = readTheTime || !refusal.isEmpty();
    s_.deadlineTimer.stop();
    s_.connection.Close();
    state_ = State::Idle;
    s_.display.setText(Field::Status, base::toUtf8(status));
    s_.display.setSyncCaption(std::string(base::tr(SyncTexts::SyncCaption)));
    if (readTheTime) {
        s_.display.setText(Field::LastUpdated, log::longTimestamp(s_.clock.localNow(), s_.locale));
    } else {
        // The estimate shown while it ran is no outcome.
        s_.display.setText(Field::Difference, std::string(base::tr(SyncTexts::NoDifference)));
    }
    const platform::MaybeError logError =
        s_.log.AppendLogEntry(base::toUtf8(logText(SyncTexts::EntryIndent) + message));
    log::SyncRecord record;
    record.utc = s_.clock.utcNow().utc();
    record.server = base::toUtf8(server_);
    record.outcome = outcome;
    record.message = base::toUtf8(message);
    if (measured) {
        record.offsetMs = estimate_.claimMs();
        record.uncertaintyMs = estimate_.claimUncertaintyMs();
    }
    record.roundTripMs = setUpMs_;
    record.clockSet = clockSet;
    record.logFailed = logError.has_value();
    emit recorded(record);
    emit finished(outcome, message);
    if (abandoned_)
        return;
    if (!refusal.isEmpty())
        s_.messageBox.show(base::toUtf8(refusal), {}, ui::MessageBox::Icon::Warning);
    if (logError)
        s_.messageBox.show(*logError);
}

QString PreciseSync::refusalText(const platform::ClockSetResult& result) {
    return result.cause == platform::ClockSetResult::Cause::AutomaticTimeSync
               ? uiText(SyncTexts::ClockSyncedBySystem).arg(result.reason)
               : uiText(SyncTexts::ClockNotSet).arg(result.reason);
}

// The count in the status and the estimate in the time difference: neither field holds more
// than one short line.
void PreciseSync::showProgress() {
    s_.display.setText(
        Field::Status,
        base::toUtf8(uiText(SyncTexts::PreciseProgress).arg(estimate_.replies()).arg(MaxQueries)));
    if (estimate_.replies() == 0)
        return;
    s_.display.setText(Field::Difference, base::toUtf8(uiText(SyncTexts::PreciseSoFar)
                                                           .arg(offsetSoFar(estimate_.middleMs()),
                                                                seconds(estimate_.widthMs() / 2))));
}

QString PreciseSync::estimateText() const {
    return logText(SyncTexts::PreciseEstimate)
        .arg(signedSeconds(estimate_.claimMs()), seconds(estimate_.claimUncertaintyMs()))
        .arg(estimate_.replies());
}

qint64 PreciseSync::wallMs() const {
    return s_.clock.utcNow().msSinceEpoch();
}

} // namespace quellmoor::sync
