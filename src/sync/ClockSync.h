#pragma once

#include "ServerTable.h"
#include "log/SyncRecord.h"

#include "platform/Clock.h"
#include "platform/ClockSetter.h"
#include "platform/Connection.h"
#include "platform/LocaleInfo.h"
#include "platform/RandomSource.h"
#include "platform/SingleShotTimer.h"
#include "platform/TimeZoneInfo.h"
#include "ui/DisplayFields.h"
#include "ui/MessageBox.h"

#include <QDateTime>
#include <QObject>
#include <optional>
#include <vector>

namespace quellmoor::log {
class SyncLog;
}

namespace quellmoor::sync {

struct SyncServices {
    platform::Connection& connection;
    platform::Clock& clock;
    platform::ClockSetter& clockSetter;
    // The one deadline of the sync: the connect wait's, then the reply wait's.
    platform::SingleShotTimer& deadlineTimer;
    platform::RandomSource& random;
    const platform::TimeZoneInfo& timeZone;
    const platform::LocaleInfo& locale;
    ui::MessageBox& messageBox;
    ui::DisplayFields& display;
    log::SyncLog& log;
};

// What a handled reply comes to: the texts it shows, the message of its log entry (without the
// entry's indent), the value handed to the clock, and what the user is to be told in a box.
// While setsClock is true the clock is still to be set, and the texts are those of a query.
struct ReplyOutcome {
    log::SyncOutcome outcome = log::SyncOutcome::InvalidReply;
    QString status;
    QString difference;
    QString message;
    QDateTime clockValue;
    QString boxText;
    ui::MessageBox::Icon boxIcon = ui::MessageBox::Icon::None;
    // When not empty, the user may be asked this instead: to switch automatic time off.
    QString offerText;
    bool setsClock = false;
    bool clockWasSet = false;
    // What the reply said of the two clocks (see SyncRecord).
    std::optional<qint64> offsetMs;
    qint64 uncertaintyMs = 0;

    bool readTheTime() const {
        return outcome == log::SyncOutcome::Completed || outcome == log::SyncOutcome::Queried;
    }
};

// One clock synchronisation: the Sync command, the wait for the connection, the reply and
// the setting of the clock. The command returns at once; the connection's signals and one
// deadline timer move the sync from state to state on the caller's thread. Whether a call
// starts or cancels is told by the state of the connection alone.
class ClockSync : public QObject {
    Q_OBJECT
public:
    enum class State { Idle, Connecting, AwaitingReply, SettingClock };
    Q_ENUM(State)

    static constexpr int ConnectWaitSeconds = 5;
    static constexpr int ReplyWaitMs = 5000;
    // More than any Daytime reply; a peer that keeps sending is not read further.
    static constexpr int MaxReplyBytes = 4096;
    // Half a second: a Daytime reply names the second it was read in, cut off.
    static constexpr qint64 HalfSecondMs = 500;

    explicit ClockSync(const SyncServices& services, QObject* parent = nullptr);

    void setServers(const std::vector<ServerAddress>& servers);
    const std::vector<ServerAddress>& servers() const { return servers_; }

    // A reply dated before this day cannot be true and is not used; the default is the day
    // this program was built.
    void setEarliestReplyDate(const QDate& date) { earliestReplyDate_ = date; }
    QDate earliestReplyDate() const { return earliestReplyDate_; }

    void cmdSync_Click();
    // The same command for the schedule: the sync it starts or cancels opens no box.
    void automaticSync();
    void Winsock1_DataArrival(qint64 bytesTotal);
    ReplyOutcome FormatDateTime(const QString& NetTime);

    // Reads the zone's standard-time name into TimeZoneName and shows it.
    void refreshTimeZoneName();

    // The window is going away: a wait ends at once and writes nothing more, and no box opens.
    // A clock that is being set is still answered for: its outcome is logged and finished comes
    // (state() is SettingClock until then).
    void abandon();

    State state() const { return state_; }
    // Connect waits that have not ended yet, cancelled ones included.
    int pendingConnectWaits() const { return int(connectWaits_.size()); }

    QString TimeZoneName;
    // The local date-time, in whole seconds, at which the last connection was seen up.
    QDateTime ConnectTime;

signals:
    // What the sync found, for the history; comes just before finished.
    void recorded(const log::SyncRecord& record);
    // message is the log entry's message line without its indent.
    void finished(log::SyncOutcome outcome, const QString& message);
    // An error was told: in a message box, unless the schedule started the sync.
    void errorShown(const QString& text);

private:
    void syncCommand(bool showsBoxes);
    void startSync();
    void onHostFound();
    void onConnectionUp();
    void onPeerClosed();
    void onConnectionFailed(const QString& reason);
    void onDeadline();
    void endConnectWaits();
    void armDeadline();
    void handleReply();
    void finishReply(const ReplyOutcome& outcome);
    ReplyOutcome settled(const ReplyOutcome& reading, const platform::ClockSetResult& result) const;
    qint64 secondsMoved() const;

    void connectedPath();
    void abortPath();
    void timeoutPath();
    void failedPath(const QString& reason);
    qint64 connectDeadlineMs() const;

    std::optional<QDateTime> usableTime(const QString& NetTime) const;
    void takeArrivingBytes();
    qint64 timeArrivedMs() const;
    qint64 replyAgeMs() const;
    qint64 setUpMs() const;
    qint64 uncertaintyMs() const;
    ReplyOutcome readTime(log::SyncOutcome outcome, qint64 differenceSeconds) const;
    ReplyOutcome invalidReply(const QString& NetTime) const;
    static ReplyOutcome refusedClockChange(const platform::ClockSetResult& result,
                                           const ReplyOutcome& reading);
    void tellRefusal(const ReplyOutcome& outcome);
    void switchAutomaticTimeOff();
    void end(log::SyncOutcome outcome, const QString& message);
    void record(log::SyncOutcome outcome, const QString& message,
                const platform::MaybeError& logError, const ReplyOutcome* reading = nullptr);
    platform::MaybeError appendLog(const QString& message);
    void reportError(const QString& text, ui::MessageBox::Icon icon = ui::MessageBox::Icon::None);
    void closeConnection();
    QString takeReceived();
    static QString differenceText(qint64 seconds);
    void setText(ui::DisplayFields::Field field, const QString& text);

    SyncServices s_;
    std::vector<ServerAddress> servers_;
    QString server_; // the one asked now, or last
    QDate earliestReplyDate_;
    State state_ = State::Idle;
    bool abandoned_ = false;
    bool showsBoxes_ = true;

    // The deadlines (monotonic ms) of the connect waits not yet ended, oldest first. The last
    // belongs to the sync now connecting, or to a cancelled one whose wait still runs out.
    QList<qint64> connectWaits_;

    // The reply of the connection now open, and the moments on the monotonic clock (which no
    // setting of the wall clock moves) that date it: connecting begun, the connection seen up,
    // the reply's time of day come in full, its last bytes come, and ConnectTime taken.
    QString received_;
    struct Moments {
        qint64 connectStarted = 0;
        qint64 connectionUp = 0;
        qint64 timeArrived = -1;
        qint64 lastBytes = -1;
        qint64 connectTime = 0; // when ConnectTime was taken
    } moments_;
    // Last, so that no event reaches a half-destroyed sync.
    base::Subscriptions subscriptions_;
};

} // namespace quellmoor::sync
