#pragma once

#include "ServerTable.h"

#include "platform/Clock.h"
#include "platform/ClockSetter.h"
#include "platform/Connection.h"
#include "platform/EventPump.h"
#include "platform/LocaleInfo.h"
#include "platform/MessageBox.h"
#include "platform/RandomSource.h"
#include "platform/SingleShotTimer.h"
#include "platform/TimeZoneInfo.h"
#include "view/DisplayFields.h"

#include <QDateTime>
#include <QObject>
#include <optional>

class SyncLog;

struct SyncServices {
    Connection& connection;
    Clock& clock;
    ClockSetter& clockSetter;
    EventPump& eventPump;
    SingleShotTimer& replyTimer;
    RandomSource& random;
    const TimeZoneInfo& timeZone;
    const LocaleInfo& locale;
    MessageBox& messageBox;
    DisplayFields& display;
    SyncLog& log;
};

// How one sync ended, for callers that need to know (the command-line run, the tests).
enum class SyncOutcome { Aborted, TimedOut, Completed, Queried, InvalidReply, Failed };

// One clock synchronisation: the Sync command, the wait for the connection, the reply and
// the setting of the clock. Everything runs on the caller's thread; the state of the
// connection is the only thing that tells a start from a cancel.
class ClockSync : public QObject {
    Q_OBJECT
public:
    static constexpr int ConnectWaitSeconds = 5;
    static constexpr int ReplyWaitMs = 5000;
    // More than any Daytime reply; a peer that keeps sending is not read further.
    static constexpr int MaxReplyBytes = 4096;

    explicit ClockSync(const SyncServices& services, QObject* parent = nullptr);

    void setServers(const QList<ServerAddress>& servers);
    const QList<ServerAddress>& servers() const { return servers_; }

    // A reply dated before this day cannot be true and is not used; the default is the day
    // this program was built.
    void setEarliestReplyDate(const QDate& date) { earliestReplyDate_ = date; }
    QDate earliestReplyDate() const { return earliestReplyDate_; }

    void cmdSync_Click();
    void Winsock1_DataArrival(qint64 bytesTotal);
    QDateTime FormatDateTime(const QString& NetTime);

    // Reads the zone's standard-time name into TimeZoneName and shows it.
    void refreshTimeZoneName();

    // The window is going away: a pending wait ends at once and writes nothing more.
    void abandon();

    QString TimeZoneName;
    // The local date-time, in whole seconds, at which the last connection was seen up.
    QDateTime ConnectTime;

    // Half a second: a Daytime reply names the second it was read in, cut off.
    static constexpr qint64 HalfSecondMs = 500;

signals:
    void finished(SyncOutcome outcome, const QString& logMessage);
    // An error was shown to the user in a message box.
    void errorShown(const QString& text);

private:
    void onHostFound();
    void onConnectionUp();
    void onPeerClosed();
    void onReplyDeadline();
    void handleReply();

    void abortPath();
    void timeoutPath();
    bool waitForConnection(qint64 deadlineMs);
    qint64 connectDeadlineMs() const;

    std::optional<QDateTime> usableTime(const QString& NetTime) const;
    qint64 replyAgeMs() const;
    void showCompleted(SyncOutcome outcome, qint64 differenceSeconds);
    void refuseClockChange(const ClockSetResult& result);
    void finishReply(SyncOutcome outcome, const QString& logMessage);
    void recordOutcome(SyncOutcome outcome, const QString& logMessage);
    void appendLog(const QString& message);
    void reportError(const QString& text, MessageBox::Icon icon = MessageBox::Icon::None);
    static QString serverName(const ServerAddress& server);
    void closeConnection();
    QString takeReceived();
    QString differenceText(qint64 seconds) const;
    void setText(DisplayFields::Field field, const QString& text);

    SyncServices s_;
    QList<ServerAddress> servers_;
    bool abandoned_ = false;

    // The reply of the connection now open.
    bool awaitingReply_ = false;
    bool peerClosed_ = false;
    QString received_;
    QDateTime connectionUpAt_;

    // Moments on the monotonic clock, which no setting of the wall clock moves: the
    // connection asked for, seen up and its first bytes come, and ConnectTime taken.
    qint64 connectStartedMs_ = 0;
    qint64 connectionUpMs_ = 0;
    qint64 replyArrivedMs_ = -1;
    qint64 connectTimeMs_ = -1;
    QDate earliestReplyDate_;

    // Set while the reply handler runs: what to tell the user once it has finished.
    struct PendingError {
        QString text;
        MessageBox::Icon icon;
    };
    QList<PendingError> pendingErrors_;
    SyncOutcome replyOutcome_ = SyncOutcome::Completed;
    QString replyLogMessage_;
};
