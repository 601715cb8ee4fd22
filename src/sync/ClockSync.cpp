#include "ClockSync.h"

#include "BuildDate.h"
#include "DaytimeReply.h"
#include "SecondsFromNow.h"
#include "SyncTexts.h"

#include "log/LongTimestamp.h"
#include "log/SyncLog.h"

#include <cmath>
#include <cstdlib>
#include <utility>

using Field = DisplayFields::Field;

namespace {
// A Daytime reply this long holds both the date and the time fields.
constexpr int CompleteReplyLength = 24;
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
      earliestReplyDate_(BuildInfo::buildDate()) {
    connect(&s_.connection, &Connection::hostFound, this, &ClockSync::onHostFound);
    connect(&s_.connection, &Connection::connectionUp, this, &ClockSync::onConnectionUp);
    connect(&s_.connection, &Connection::dataArrival, this, &ClockSync::Winsock1_DataArrival);
    connect(&s_.connection, &Connection::closedByPeer, this, &ClockSync::onPeerClosed);
    connect(&s_.replyTimer, &SingleShotTimer::timeout, this, &ClockSync::onReplyDeadline);
}

void ClockSync::setServers(const QList<ServerAddress>& servers) {
    servers_ = servers.isEmpty() ? ServerTable::builtIn() : servers;
}

void ClockSync::cmdSync_Click() {
    if (abandoned_)
        return;
    setText(Field::LastUpdated, SyncTexts::NoLastUpdate);
    setText(Field::Difference, SyncTexts::NoDifference);
    s_.display.setSyncCaption(SyncTexts::CancelCaption);
    setText(Field::Status, SyncTexts::Connecting);

    const bool connected = s_.connection.State() == Connection::StateConnected;
    const bool connecting = s_.connection.State() == Connection::StateConnecting;
    if (connected || connecting) {
        abortPath();
        return;
    }

    s_.random.reseedFromClock();
    const int entry = ServerTable::entryForDraw(s_.random.nextUnit(), int(servers_.size()));
    const ServerAddress& server = servers_.at(entry - 1);
    s_.connection.setRemoteHost(server.host);
    s_.connection.setRemotePort(server.port);
    const qint64 deadline = connectDeadlineMs();
    received_.clear();
    connectStartedMs_ = s_.clock.monotonicMs();
    if (MaybeError error = s_.connection.Connect()) {
        reportError(SyncTexts::ConnectFailed.arg(serverName(server), *error));
        return;
    }
    if (!waitForConnection(deadline))
        return;

    if (s_.connection.State() == Connection::StateConnected) {
        setText(Field::Status, SyncTexts::Connected);
        ConnectTime = wholeSeconds(s_.clock.localNow());
        connectTimeMs_ = s_.clock.monotonicMs();
        refreshTimeZoneName();
        return;
    }
    timeoutPath();
}

// The deadline is the whole second SecondsFromNow(5) names; the wait compares the real time
// of day against it, carried onto the monotonic clock.
qint64 ClockSync::connectDeadlineMs() const {
    const QDateTime now = s_.clock.localNow();
    const qint64 monotonicNow = s_.clock.monotonicMs();
    const double timeOfDay = QuellmoorModule::timeOfDaySeconds(now);
    const int deadline = QuellmoorModule::secondsFromTimeOfDay(timeOfDay, ConnectWaitSeconds);
    double unwrapped = deadline;
    if (deadline < std::nearbyint(timeOfDay))
        unwrapped += QuellmoorModule::SecondsPerDay;
    return monotonicNow + std::llround((unwrapped - timeOfDay) * 1000.0);
}

// Returns false when the wait was abandoned because the program is ending.
bool ClockSync::waitForConnection(qint64 deadlineMs) {
    for (;;) {
        if (abandoned_)
            return false;
        const qint64 now = s_.clock.monotonicMs();
        const int state = s_.connection.State();
        if (now > deadlineMs || state == Connection::StateConnected)
            return true;
        s_.eventPump.processEvents(int(deadlineMs - now + 1));
    }
}

void ClockSync::abortPath() {
    setText(Field::Status, SyncTexts::Aborted);
    s_.display.setSyncCaption(SyncTexts::SyncCaption);
    closeConnection();
    appendLog(SyncTexts::AbortedEntry);
    recordOutcome(SyncOutcome::Aborted, SyncTexts::AbortedEntry);
}

void ClockSync::timeoutPath() {
    setText(Field::Status, SyncTexts::TimedOut);
    closeConnection();
    s_.display.setSyncCaption(SyncTexts::SyncCaption);
    appendLog(SyncTexts::TimedOutEntry);
    recordOutcome(SyncOutcome::TimedOut, SyncTexts::TimedOutEntry);
}

// A name's lookup is no part of the round trip: the set-up is measured from its end.
void ClockSync::onHostFound() {
    connectStartedMs_ = s_.clock.monotonicMs();
}

void ClockSync::onConnectionUp() {
    if (abandoned_)
        return;
    awaitingReply_ = true;
    peerClosed_ = false;
    connectionUpAt_ = wholeSeconds(s_.clock.localNow());
    connectionUpMs_ = s_.clock.monotonicMs();
    replyArrivedMs_ = -1;
    s_.replyTimer.start(ReplyWaitMs);
}

void ClockSync::Winsock1_DataArrival(qint64 /*bytesTotal*/) {
    if (!awaitingReply_)
        return;
    if (replyArrivedMs_ < 0)
        replyArrivedMs_ = s_.clock.monotonicMs();
    received_ += takeReceived();
    if (received_.size() < CompleteReplyLength && !peerClosed_)
        return;
    handleReply();
}

void ClockSync::onPeerClosed() {
    if (!awaitingReply_)
        return;
    peerClosed_ = true;
    received_ += takeReceived();
    handleReply();
}

void ClockSync::onReplyDeadline() {
    if (!awaitingReply_)
        return;
    received_ += takeReceived();
    if (received_.isEmpty()) {
        timeoutPath();
        return;
    }
    handleReply();
}

void ClockSync::handleReply() {
    awaitingReply_ = false;
    s_.replyTimer.stop();
    pendingErrors_.clear();
    if (replyArrivedMs_ < 0)
        replyArrivedMs_ = s_.clock.monotonicMs();
    const QString NetTime = received_;

    FormatDateTime(NetTime);
    if (replyOutcome_ == SyncOutcome::Completed || replyOutcome_ == SyncOutcome::Queried)
        setText(Field::LastUpdated, longTimestamp(s_.clock.localNow(), s_.locale));
    closeConnection();
    s_.display.setSyncCaption(SyncTexts::SyncCaption);

    // Shown only now, so that the handler itself never runs a nested event loop.
    const QList<PendingError> errors = std::exchange(pendingErrors_, {});
    for (const PendingError& error : errors)
        reportError(error.text, error.icon);
    recordOutcome(replyOutcome_, replyLogMessage_);
}

// The clock being corrected has no say in how the reply is read: it may be decades off, as
// after a reset to the epoch. The earliest day a reply may name chooses the century.
std::optional<QDateTime> ClockSync::usableTime(const QString& NetTime) const {
    return DaytimeReply::readUtc(NetTime, earliestReplyDate_);
}

// How long ago the server read its clock: the one-way trip, half the connection's set-up
// time, plus what has passed since the reply arrived.
qint64 ClockSync::replyAgeMs() const {
    const qint64 now = s_.clock.monotonicMs();
    const qint64 setUp = std::max<qint64>(0, connectionUpMs_ - connectStartedMs_);
    const qint64 arrived = replyArrivedMs_ >= 0 ? replyArrivedMs_ : now;
    return setUp / 2 + std::max<qint64>(0, now - arrived);
}

QDateTime ClockSync::FormatDateTime(const QString& NetTime) {
    const std::optional<QDateTime> value = usableTime(NetTime);
    if (!value) {
        setText(Field::Difference, SyncTexts::NoDifference);
        setText(Field::Status, SyncTexts::InvalidReply);
        finishReply(SyncOutcome::InvalidReply,
                    SyncTexts::InvalidReplyEntry + DaytimeReply::printable(NetTime));
        return {};
    }

    // The reply names the second the server read its clock in, cut off. The local clock
    // agrees with it when, at that moment, it read the same second: then it stays as it is.
    const qint64 ageMs = replyAgeMs();
    const qint64 localMs = s_.clock.utcNow().toMSecsSinceEpoch();
    const qint64 secondsOff = value->toSecsSinceEpoch() - secondOf(localMs - ageMs);
    const SyncOutcome done =
        s_.clockSetter.changesClock() ? SyncOutcome::Completed : SyncOutcome::Queried;
    if (secondsOff == 0) {
        showCompleted(done, 0);
        return *value;
    }

    // The middle of the named second is the best guess at the server's reading; the time
    // since then is added, so the clock is off by at most half a second either way.
    const QDateTime target = value->addMSecs(HalfSecondMs + ageMs);
    const ClockSetResult result = s_.clockSetter.setUtc(target);
    if (result.kind == ClockSetResult::Refused) {
        refuseClockChange(result);
        return {};
    }
    if (result.kind == ClockSetResult::NotSet) {
        showCompleted(SyncOutcome::Queried, std::llabs(secondsOff));
        return target;
    }
    const QDateTime now = wholeSeconds(s_.clock.localNow());
    // A reply handled inside the wait, before the wait saw its connection up, finds no
    // ConnectTime yet, or one left by an earlier sync: then the moment this connection
    // came up is the one to measure from. Which came first is told by the monotonic clock,
    // as an earlier sync may have set the wall clock back past it.
    const bool connectTimeIsOurs = ConnectTime.isValid() && connectTimeMs_ >= connectionUpMs_;
    const QDateTime from = connectTimeIsOurs ? ConnectTime : connectionUpAt_;
    showCompleted(SyncOutcome::Completed, std::llabs(from.secsTo(now)));
    return target;
}

void ClockSync::showCompleted(SyncOutcome outcome, qint64 differenceSeconds) {
    setText(Field::Difference, differenceText(differenceSeconds));
    setText(Field::Status, outcome == SyncOutcome::Queried ? QString(SyncTexts::QueryComplete)
                                                           : QString(SyncTexts::Complete));
    finishReply(outcome, SyncTexts::EntryIndent + s_.display.text(Field::Status) +
                             SyncTexts::DifferenceWith + s_.display.text(Field::Difference) +
                             SyncTexts::DifferenceTail);
}

void ClockSync::refuseClockChange(const ClockSetResult& result) {
    setText(Field::Difference, SyncTexts::NoDifference);
    setText(Field::Status, SyncTexts::SyncFailed);
    const QString box = result.cause == ClockSetResult::Cause::AutomaticTimeSync
                            ? SyncTexts::ClockSyncedBySystem.arg(result.reason)
                            : SyncTexts::ClockNotSet.arg(result.reason);
    pendingErrors_.append({box, MessageBox::Icon::Warning});
    finishReply(SyncOutcome::Failed, SyncTexts::SyncFailedEntry + result.reason);
}

void ClockSync::finishReply(SyncOutcome outcome, const QString& logMessage) {
    replyOutcome_ = outcome;
    replyLogMessage_ = logMessage;
    if (MaybeError error = s_.log.AppendLogEntry(logMessage))
        pendingErrors_.append({*error, MessageBox::Icon::None});
}

void ClockSync::refreshTimeZoneName() {
    TimeZoneName = QString();
    TimeZoneName = zoneNameFromRecord(s_.timeZone.standardNameRecord());
    setText(Field::TimeZone, TimeZoneName);
}

void ClockSync::abandon() {
    abandoned_ = true;
    closeConnection();
}

void ClockSync::recordOutcome(SyncOutcome outcome, const QString& logMessage) {
    emit finished(outcome, logMessage);
}

void ClockSync::appendLog(const QString& message) {
    if (MaybeError error = s_.log.AppendLogEntry(message))
        reportError(*error); // the log's own words name the file
}

void ClockSync::reportError(const QString& text, MessageBox::Icon icon) {
    emit errorShown(text);
    s_.messageBox.show(text, {}, icon);
}

void ClockSync::closeConnection() {
    awaitingReply_ = false;
    s_.replyTimer.stop();
    s_.connection.Close();
    received_.clear();
}

QString ClockSync::takeReceived() {
    const QString data = s_.connection.GetData();
    return data.left(std::max<qsizetype>(0, MaxReplyBytes - received_.size()));
}

// The server as the user would name it: "HOST", or "HOST:PORT" ("[V6]:PORT") off port 13.
QString ClockSync::serverName(const ServerAddress& server) {
    if (server.port == ServerTable::DaytimePort)
        return server.host;
    const QString host = server.host.contains(u':') ? u'[' + server.host + u']' : server.host;
    return host + u':' + QString::number(server.port);
}

QString ClockSync::differenceText(qint64 seconds) const {
    return QString::number(seconds) + SyncTexts::SecondsSuffix;
}

void ClockSync::setText(Field field, const QString& text) {
    s_.display.setText(field, text);
}
