#pragma once

#include "ServerTable.h"
#include "base/DateTime.h"
#include "base/Signal.h"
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

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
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
    std::string status;
    std::string difference;
    std::string message;
    base::UtcTime clockValue;
    std::string boxText;
    ui::MessageBox::Icon boxIcon = ui::MessageBox::Icon::None;
    // When not empty, the user may be asked this instead: to switch automatic time off.
    std::string offerText;
    bool setsClock = false;
    bool clockWasSet = false;
    // What the reply said of the two clocks (see SyncRecord).
    std::optional<std::int64_t> offsetMs;
    std::int64_t uncertaintyMs = 0;

    bool readTheTime() const {
        return outcome == log::SyncOutcome::Completed || outcome == log::SyncOutcome::Queried;
    }
};

// One clock synchronisation: the Sync command, the wait for the connection, the reply and
// the setting of the clock. The command returns at once; the connection's signals and one
// deadline timer move the sync from state to state on the caller's thread. Whether a call
// starts or cancels is told by the state of the connection alone.
class ClockSync {
public:
    enum class State { Idle, Connecting, AwaitingReply, SettingClock };

    static constexpr int ConnectWaitSeconds = 5;
    static constexpr int ReplyWaitMs = 5000;
    // More than any Daytime reply; a peer that keeps sending is not read further.
    static constexpr int MaxReplyBytes = 4096;
    // Half a second: a Daytime reply names the second it was read in, cut off.
    static constexpr std::int64_t HalfSecondMs = 500;

    explicit ClockSync(const SyncServices& services);
    ClockSync(const ClockSync&) = delete;
    ClockSync& operator=(const ClockSync&) = delete;

    void setServers(const std::vector<ServerAddress>& servers);
    const std::vector<ServerAddress>& servers() const { return servers_; }

    // A reply dated before this day cannot be true and is not used; the default is the day
    // this program was built.
    void setEarliestReplyDate(const std::chrono::year_month_day& date) {
        earliestReplyDate_ = date;
    }
    std::chrono::year_month_day earliestReplyDate() const { return earliestReplyDate_; }

    void cmdSync_Click();
    // The same command for the schedule: the sync it starts or cancels opens no box.
    void automaticSync();
    void Winsock1_DataArrival(std::int64_t bytesTotal);
    // NetTime holds the reply's bytes as they came.
    ReplyOutcome FormatDateTime(const std::string& NetTime);

    // Reads the zone's standard-time name into TimeZoneName and shows it.
    void refreshTimeZoneName();

    // The window is going away: a wait ends at once and writes nothing more, and no box opens.
    // A clock that is being set is still answered for: its outcome is logged and finished comes
    // (state() is SettingClock until then).
    void abandon();

    State state() const { return state_; }
    // Connect waits that have not ended yet, cancelled ones included.
    int pendingConnectWaits() const { return int(connectWaits_.size()); }

    // UTF-8.
    std::string TimeZoneName;
    // The local date-time, in whole seconds, at which the last connection was seen up.
    base::DateTime ConnectTime;

    // What the sync found, for the history; comes just before finished.
    base::Signal<const log::SyncRecord&> recorded;
    // message is the log entry's message line without its indent.
    base::Signal<log::SyncOutcome, const std::string&> finished;
    // An error was told: in a message box, unless the schedule started the sync.
    base::Signal<const std::string&> errorShown;

private:
    void syncCommand(bool showsBoxes);
    void startSync();
    void onHostFound();
    void onConnectionUp();
    void onPeerClosed();
    void onConnectionFailed(const std::string& reason);
    void onDeadline();
    void endConnectWaits();
    void armDeadline();
    void handleReply();
    void finishReply(const ReplyOutcome& outcome);
    ReplyOutcome settled(const ReplyOutcome& reading, const platform::ClockSetResult& result) const;
    std::int64_t secondsMoved() const;

    void connectedPath();
    void abortPath();
    void timeoutPath();
    void failedPath(const std::string& reason);
    std::int64_t connectDeadlineMs() const;

    std::optional<base::UtcTime> usableTime(const std::string& NetTime) const;
    void takeArrivingBytes();
    std::int64_t timeArrivedMs() const;
    std::int64_t replyAgeMs() const;
    std::int64_t setUpMs() const;
    std::int64_t uncertaintyMs() const;
    ReplyOutcome readTime(log::SyncOutcome outcome, std::int64_t differenceSeconds) const;
    ReplyOutcome invalidReply(const std::string& NetTime) const;
    static ReplyOutcome refusedClockChange(const platform::ClockSetResult& result,
                                           const ReplyOutcome& reading);
    void tellRefusal(const ReplyOutcome& outcome);
    void switchAutomaticTimeOff();
    void end(log::SyncOutcome outcome, const std::string& message);
    void record(log::SyncOutcome outcome, const std::string& message,
                const platform::MaybeError& logError, const ReplyOutcome* reading = nullptr);
    platform::MaybeError appendLog(const std::string& message);
    void reportError(const std::string& text,
                     ui::MessageBox::Icon icon = ui::MessageBox::Icon::None);
    void closeConnection();
    std::string takeReceived();
    static std::string differenceText(std::int64_t seconds);
    void setText(ui::DisplayFields::Field field, const std::string& text);

    SyncServices s_;
    std::vector<ServerAddress> servers_;
    std::string server_; // the one asked now, or last
    std::chrono::year_month_day earliestReplyDate_;
    State state_ = State::Idle;
    bool abandoned_ = false;
    bool showsBoxes_ = true;

    // The deadlines (monotonic ms) of the connect waits not yet ended, oldest first. The last
    // belongs to the sync now connecting, or to a cancelled one whose wait still runs out.
    std::vector<std::int64_t> connectWaits_;

    // The reply of the connection now open, and the moments on the monotonic clock (which no
    // setting of the wall clock moves) that date it: connecting begun, the connection seen up,
    // the reply's time of day come in full, its last bytes come, and ConnectTime taken.
    std::string received_;
    struct Moments {
        std::int64_t connectStarted = 0;
        std::int64_t connectionUp = 0;
        std::int64_t timeArrived = -1;
        std::int64_t lastBytes = -1;
        std::int64_t connectTime = 0; // when ConnectTime was taken
    } moments_;
    // An answer of the clock setter that comes after the sync has gone finds this gone.
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
    // Last, so that no event reaches a half-destroyed sync.
    base::Subscriptions subscriptions_;
};

} // namespace quellmoor::sync
