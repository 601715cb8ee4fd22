#include "ClockSync.h"

#include "BuildDate.h"
#include "DaytimeReply.h"
#include "QtReplyText.h"
#include "QtSyncTexts.h"
#include "SecondsFromNow.h"
#include "SyncTexts.h"

#include "base/QtTextBridge.h"
#include "base/QtTimeBridge.h"
#include "log/LongTimestamp.h"
#include "log/SyncLog.h"

#include <QPointer>

#include <cmath>
#include <cstdlib>
#include <utility>

namespace quellmoor::sync {

using Field = ui::DisplayFields::Field;
using Phase = platform::Connection::Phase;

namespace {
// The system record holds at most this many UTF-16 units of the zone name.
constexpr int ZoneNameUnits = 32;
constexpr qint64 MsPerSecond = 1000;

QDateTime wholeSeconds(const QDateTime& value) {
    return value.addMSecs(-value.time().msec());
}

// The whole second a moment lies in, counted from the epoch; rounds down before 1970 too.
qint64 secondOf(qint64 msSinceEpoch) {
    return msSinceEpoch >= 0 ? msSinceEpoch / MsPerSecond
                             : -((-msSinceEpoch + MsPerSecond - 1) / MsPerSecond);
}

QString zoneNameFromRecord(const QString& record) {
    const qsizetype nul = record.indexOf(QChar(u'\0'));
    return record.left(nul < 0 ? ZoneNameUnits : std::min<qsizetype>(nul, ZoneNameUnits));
}
} // namespace

ClockSync::ClockSync(const SyncServices& services, QObject* parent)
    : QObject(parent), s_(services), servers_(ServerTable::builtIn()),
      earliestReplyDate_(base::toQDate(BuildInfo::buildDate())) {
    subscriptions_ += s_.connection.hostFound.connect([this] { onHostFound(); });
    subscriptions_ += s_.connection.connectionUp.connect([this] { onConnectionUp(); });
    subscriptions_ += s_.connection.dataArrival.connect(
        [this](std::int64_t bytesTotal) { Winsock1_DataArrival(bytesTotal); });
    subscriptions_ += s_.connection.closedByPeer.connect([this] { onPeerClosed(); });
    subscriptions_ += s_.connection.failed.connect(
        [this](const std::string& reason) { onConnectionFailed(QString::fromStdString(reason)); });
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
    server_ = QString::fromStdString(ServerTable::serverName(server));
    s_.connection.setRemoteHost(server.host);
    s_.connection.setRemotePort(server.port);
    const qint64 deadline = connectDeadlineMs();
    received_.clear();
    moments_ = {};
    moments_.connectStarted = s_.clock.monotonicMs();
    if (platform::MaybeError error = s_.connection.Connect()) {
        // Nothing is undone: the texts stay, and the next call decides by the connection.
        reportError(uiText(SyncTexts::ConnectFailed)
                        .arg(QString::fromStdString(ServerTable::serverName(server)),
                             base::fromUtf8(*error)));
        return;
    }
    connectWaits_.append(deadline);
    state_ = State::Connecting;
    armDeadline();
}

// The deadline is the whole second SecondsFromNow(5) names; the wait compares the real time
// of day against it, carried onto the monotonic clock.
qint64 ClockSync::connectDeadlineMs() const {
    const QDateTime now = base::toQDateTime(s_.clock.localNow());
    const qint64 monotonicNow = s_.clock.monotonicMs();
    const double timeOfDay = timeOfDaySeconds(base::toDateTime(now));
    const int deadline = secondsFromTimeOfDay(timeOfDay, ConnectWaitSeconds);
    double unwrapped = deadline;
    if (deadline < std::nearbyint(timeOfDay))
        unwrapped += SecondsPerDay;
    return monotonicNow + std::llround((unwrapped - timeOfDay) * 1000.0);
}

// The newest connect wait is the one that runs; a wait ends once the time is past its
// deadline, not at it.
void ClockSync::armDeadline() {
    if (connectWaits_.isEmpty()) {
        s_.deadlineTimer.stop();
        return;
    }
    const qint64 rest = connectWaits_.last() - s_.clock.monotonicMs() + 1;
    s_.deadlineTimer.start(std::chrono::milliseconds(std::max<qint64>(0, rest)));
}

void ClockSync::onDeadline() {
    if (abandoned_)
        return;
    if (!connectWaits_.isEmpty()) {
        if (s_.clock.monotonicMs() <= connectWaits_.last())
            armDeadline(); // a timer may fire a little early
        else
            endConnectWaits();
        return;
    }
    if (state_ != State::AwaitingReply)
        return;
    takeArrivingBytes();
    if (received_.isEmpty()) {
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
    while (!connectWaits_.isEmpty()) {
        const bool up = s_.connection.State() == Phase::Connected;
        if (!up && s_.clock.monotonicMs() <= connectWaits_.last())
            break;
        connectWaits_.removeLast();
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

void ClockSync::failedPath(const QString& reason) {
    setText(Field::Status, uiText(SyncTexts::ConnectionFailed));
    closeConnection();
    s_.display.setSyncCaption(std::string(base::tr(SyncTexts::SyncCaption)));
    state_ = State::Idle;
    end(log::SyncOutcome::ConnectionFailed, logText(SyncTexts::ConnectionFailedEntry) + reason);
}

void ClockSync::connectedPath() {
    setText(Field::Status, uiText(SyncTexts::Connected));
    ConnectTime = wholeSeconds(base::toQDateTime(s_.clock.localNow()));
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
void ClockSync::onConnectionFailed(const QString& reason) {
    if (abandoned_ || state_ != State::Connecting)
        return;
    connectWaits_.removeLast();
    failedPath(reason);
    endConnectWaits();
}

void ClockSync::Winsock1_DataArrival(qint64 /*bytesTotal*/) {
    if (state_ != State::AwaitingReply)
        return;
    takeArrivingBytes();
    // Judged only once the line has ended (or the peer has closed, or the reply wait has run
    // out): a field that has not come yet, such as a health digit, cannot be judged.
    if (!DaytimeReply::lineHasEnded(replyBytes(received_)) && received_.size() < MaxReplyBytes)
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
    const QString NetTime = std::exchange(received_, {});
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
    s_.clockSetter.requestUtc(
        base::toUtcTime(reading.clockValue),
        [self = QPointer<ClockSync>(this), reading](const platform::ClockSetResult& result) {
            if (self)
                self->finishReply(self->settled(reading, result));
        });
}

void ClockSync::finishReply(const ReplyOutcome& outcome) {
    setText(Field::Difference, outcome.difference);
    setText(Field::Status, outcome.status);
    const platform::MaybeError logError = appendLog(outcome.message);
    if (outcome.readTheTime())
        setText(Field::LastUpdated,
                base::fromUtf8(log::longTimestamp(s_.clock.localNow(), s_.locale)));
    s_.display.setSyncCaption(std::string(base::tr(SyncTexts::SyncCaption)));
    state_ = State::Idle;
    record(outcome.outcome, outcome.message, logError, &outcome);
    emit finished(outcome.outcome, outcome.message);
    // Told only now, when the sync has ended: a box runs an event loop of its own. A program
    // that is ending shows none.
    if (abandoned_)
        return;
    if (!outcome.boxText.isEmpty())
        tellRefusal(outcome);
    if (logError)
        reportError(base::fromUtf8(*logError)); // the log's own words name the file
}

// The clock being corrected has no say in how the reply is read: it may be decades off, as
// after a reset to the epoch. The earliest day a reply may name chooses the century.
std::optional<QDateTime> ClockSync::usableTime(const QString& NetTime) const {
    const std::optional<base::DateTime> value =
        DaytimeReply::readUtc(replyBytes(NetTime), base::toYearMonthDay(earliestReplyDate_));
    if (!value)
        return std::nullopt;
    return base::toQDateTime(value->utc());
}

// A server may send its first bytes before it reads its clock (NIST's leading line end, say):
// the latest it can have read it is when the bytes that complete the time of day left it.
void ClockSync::takeArrivingBytes() {
    const QString data = takeReceived();
    if (data.isEmpty())
        return;
    received_ += data;
    moments_.lastBytes = s_.clock.monotonicMs();
    if (moments_.timeArrived < 0 && received_.size() >= qsizetype(DaytimeReply::TimeOfDayEnd))
        moments_.timeArrived = moments_.lastBytes;
}

// When the reply's time of day came: with its 24th character, or, for a shorter reply, with
// its last bytes.
qint64 ClockSync::timeArrivedMs() const {
    if (moments_.timeArrived >= 0)
        return moments_.timeArrived;
    return moments_.lastBytes >= 0 ? moments_.lastBytes : s_.clock.monotonicMs();
}

// How long ago the server read its clock, as best it can be told: the one-way trip, half the
// connection's set-up time, plus what has passed since the time of day arrived.
qint64 ClockSync::replyAgeMs() const {
    return setUpMs() / 2 + std::max<qint64>(0, s_.clock.monotonicMs() - timeArrivedMs());
}

// The server read its clock after the connection reached it and before the time of day left
// it. Dated by the age above, the reading is off by at most the one-way trip one way and by
// the rest of the time from the connection up to the time's arrival the other, on top of
// the half second the reply cuts off.
qint64 ClockSync::uncertaintyMs() const {
    const qint64 oneWay = setUpMs() / 2;
    const qint64 upToTime = std::max<qint64>(0, timeArrivedMs() - moments_.connectionUp);
    return HalfSecondMs + std::max(oneWay, upToTime - oneWay);
}

qint64 ClockSync::setUpMs() const {
    return std::max<qint64>(0, moments_.connectionUp - moments_.connectStarted);
}

// What the reply comes to. When the clock is to be set, the outcome is not known before the
// system has answered: setsClock is true, and settled() makes the outcome from the answer.
ReplyOutcome ClockSync::FormatDateTime(const QString& NetTime) {
    const std::optional<QDateTime> value = usableTime(NetTime);
    if (!value)
        return invalidReply(NetTime);

    // The reply names the second the server read its clock in, cut off. The local clock
    // agrees with it when, at that moment, it read the same second: then it stays as it is.
    const qint64 ageMs = replyAgeMs();
    const qint64 localMs = s_.clock.utcNow().msSinceEpoch();
    const qint64 secondsOff = value->toSecsSinceEpoch() - secondOf(localMs - ageMs);
    // As best the reply tells: the middle of its second against this clock at that moment,
    // within the half second the reply cuts off and the time the reading may lie in.
    const qint64 offsetMs = value->toMSecsSinceEpoch() + HalfSecondMs - (localMs - ageMs);
    const qint64 uncertainty = uncertaintyMs();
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
    outcome.clockValue = value->addMSecs(HalfSecondMs + ageMs);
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
qint64 ClockSync::secondsMoved() const {
    const qint64 sinceConnectTime = s_.clock.monotonicMs() - moments_.connectTime;
    const QDateTime then =
        wholeSeconds(base::toQDateTime(s_.clock.localNow()).addMSecs(-sinceConnectTime));
    return std::llabs(ConnectTime.secsTo(then));
}

// The message is built from the outcome's own texts, as the window shows them.
ReplyOutcome ClockSync::readTime(log::SyncOutcome outcome, qint64 differenceSeconds) const {
    ReplyOutcome read;
    read.outcome = outcome;
    read.status = outcome == log::SyncOutcome::Queried ? uiText(SyncTexts::QueryComplete)
                                                       : uiText(SyncTexts::Complete);
    read.difference = differenceText(differenceSeconds);
    read.message = read.status + logText(SyncTexts::DifferenceWith) + read.difference +
                   logText(SyncTexts::DifferenceTail);
    return read;
}

ReplyOutcome ClockSync::invalidReply(const QString& NetTime) const {
    ReplyOutcome invalid;
    invalid.outcome = log::SyncOutcome::InvalidReply;
    invalid.status = uiText(SyncTexts::InvalidReply);
    invalid.difference = uiText(SyncTexts::NoDifference);
    invalid.message = logText(SyncTexts::InvalidReplyEntry) + shownReply(NetTime);
    return invalid;
}

ReplyOutcome ClockSync::refusedClockChange(const platform::ClockSetResult& result,
                                           const ReplyOutcome& reading) {
    ReplyOutcome refused;
    refused.outcome = log::SyncOutcome::Failed;
    refused.status = uiText(SyncTexts::SyncFailed);
    refused.difference = uiText(SyncTexts::NoDifference);
    refused.message = logText(SyncTexts::SyncFailedEntry) + result.reason;
    refused.boxText = result.cause == platform::ClockSetResult::Cause::AutomaticTimeSync
                          ? uiText(SyncTexts::ClockSyncedBySystem).arg(result.reason)
                          : uiText(SyncTexts::ClockNotSet).arg(result.reason);
    refused.boxIcon = ui::MessageBox::Icon::Warning;
    if (result.cause == platform::ClockSetResult::Cause::AutomaticTimeSync)
        refused.offerText =
            uiText(SyncTexts::AutomaticTimeOffer).arg(result.reason, reading.difference);
    return refused;
}

void ClockSync::refreshTimeZoneName() {
    TimeZoneName = QString();
    TimeZoneName = zoneNameFromRecord(base::fromUtf8(s_.timeZone.standardNameRecord()));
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
void ClockSync::end(log::SyncOutcome outcome, const QString& message) {
    const platform::MaybeError logError = appendLog(message);
    record(outcome, message, logError);
    emit finished(outcome, message);
    if (logError)
        reportError(base::fromUtf8(*logError)); // the log's own words name the file
}

void ClockSync::record(log::SyncOutcome outcome, const QString& message,
                       const platform::MaybeError& logError, const ReplyOutcome* reading) {
    log::SyncRecord found;
    found.utc = s_.clock.utcNow().utc();
    found.server = base::toUtf8(server_);
    found.outcome = outcome;
    found.message = base::toUtf8(message);
    found.logFailed = logError.has_value();
    if (moments_.connectionUp > 0)
        found.roundTripMs = moments_.connectionUp - moments_.connectStarted;
    if (reading) {
        found.offsetMs = reading->offsetMs;
        found.uncertaintyMs = reading->uncertaintyMs;
        found.clockSet = reading->clockWasSet;
    }
    emit recorded(found);
}

platform::MaybeError ClockSync::appendLog(const QString& message) {
    return s_.log.AppendLogEntry(base::toUtf8(logText(SyncTexts::EntryIndent) + message));
}

// Where the system keeps the clock in step itself, the user who asked for the sync may let
// this program switch that off and set the clock: only at the user's word, never for the
// schedule. Where nobody can be asked, the refusal is told as it is.
void ClockSync::tellRefusal(const ReplyOutcome& outcome) {
    if (outcome.offerText.isEmpty() || !showsBoxes_) {
        reportError(outcome.boxText, outcome.boxIcon);
        return;
    }
    emit errorShown(outcome.boxText);
    const std::optional<bool> agreed = s_.messageBox.ask(
        base::toUtf8(outcome.offerText), std::string(base::tr(SyncTexts::SwitchAutomaticTimeOff)),
        std::string(base::tr(SyncTexts::LeaveAutomaticTime)), outcome.boxIcon);
    if (!agreed)
        s_.messageBox.show(base::toUtf8(outcome.boxText), {}, outcome.boxIcon);
    else if (*agreed)
        switchAutomaticTimeOff();
}

// Once automatic time is off, a fresh sync sets the clock: the reply that was refused has
// aged meanwhile (the user read the box, the time service may have asked for a password).
void ClockSync::switchAutomaticTimeOff() {
    s_.clockSetter.requestAutomaticTimeOff(
        [self = QPointer<ClockSync>(this)](const platform::ClockSetResult& result) {
            if (!self || self->abandoned_)
                return;
            if (result.kind != platform::ClockSetResult::Set) {
                self->reportError(uiText(SyncTexts::AutomaticTimeNotOff).arg(result.reason),
                                  ui::MessageBox::Icon::Warning);
                return;
            }
            // A sync the user started meanwhile sets the clock itself.
            if (self->state_ == State::Idle && self->connectWaits_.isEmpty())
                self->cmdSync_Click();
        });
}

void ClockSync::reportError(const QString& text, ui::MessageBox::Icon icon) {
    emit errorShown(text);
    if (showsBoxes_)
        s_.messageBox.show(base::toUtf8(text), {}, icon);
}

void ClockSync::closeConnection() {
    s_.connection.Close();
    received_.clear();
}

QString ClockSync::takeReceived() {
    // One character per byte: a reply is judged by its bytes.
    const std::string bytes = s_.connection.GetData();
    const QString data = QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
    return data.left(std::max<qsizetype>(0, MaxReplyBytes - received_.size()));
}

QString ClockSync::differenceText(qint64 seconds) {
    return QString::number(seconds) + uiText(SyncTexts::SecondsSuffix);
}

void ClockSync::setText(Field field, const QString& text) {
    s_.display.setText(field, base::toUtf8(text));
}

} // namespace quellmoor::sync
