#pragma once

#include "ClockSync.h"
#include "OffsetEstimate.h"

#include "base/Signal.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quellmoor::sync {

// A sync of several queries to one server, drawn as the Sync command draws it, that narrows
// the one-second resolution of the Daytime protocol down to about the connection's round
// trip. Each query after the first is timed so that, by the estimate so far, the server's
// second turns in the middle of the moments it could have read its clock. A server's clock
// that steps by less than a second goes unseen by such queries, so the last two replies must
// bound the offset from either side: where they do not yet, the last query is timed to bound
// it from the other side, and replies that contradict each other set nothing. The clock is
// set once, to the middle of what the last two replies allow, and that is what is claimed.
// Queries are at least MinSpacingMs apart (public servers refuse clients that ask more
// often), so a precise sync takes up to about half a minute; the event loop runs throughout.
class PreciseSync {
public:
    static constexpr int MaxQueries = 8;
    static constexpr std::int64_t MinSpacingMs = 4000;

    enum class State { Idle, Connecting, AwaitingReply, Waiting, SettingClock };

    // The services are those of the one-query sync; the timer is this sync's own.
    PreciseSync(const SyncServices& services, const std::vector<ServerAddress>& servers,
                const std::chrono::year_month_day& earliestReplyDate);
    PreciseSync(const PreciseSync&) = delete;
    PreciseSync& operator=(const PreciseSync&) = delete;

    // Starts a precise sync, or cancels the one under way.
    void start();
    void cancel();
    // The window is going away: a query or wait ends without a word; a clock that is being
    // set is still answered for, and its outcome logged.
    void abandon();
    State state() const { return state_; }

    // As the one-query sync's, with the estimate in the message.
    base::Signal<const log::SyncRecord&> recorded;
    base::Signal<log::SyncOutcome, const std::string&> finished;

private:
    void query();
    void onHostFound();
    void onConnectionUp();
    void onData();
    void onPeerClosed();
    void onConnectionFailed(const std::string& reason);
    void onTimer();
    void takeArrivingBytes();
    void judgeReply();
    void afterReply();
    void waitForNextQuery(std::int64_t startMs);
    void setTheClock();
    // refusal, when not empty, is the box that tells why the system did not set the clock.
    void end(log::SyncOutcome outcome, const std::string& status, const std::string& message,
             bool clockSet = false, const std::string& refusal = {});
    static std::string refusalText(const platform::ClockSetResult& result);
    void showProgress();
    std::string estimateText() const;
    std::int64_t wallMs() const;

    SyncServices s_;
    std::vector<ServerAddress> servers_;
    std::chrono::year_month_day earliestReplyDate_;
    State state_ = State::Idle;
    bool abandoned_ = false;
    std::string server_;
    OffsetEstimate estimate_;

    std::string received_;
    std::int64_t queryStartWallMs_ = 0;
    std::int64_t lookupDoneMonoMs_ = 0;
    std::int64_t upWallMs_ = 0;
    // When the reply's time of day came in full, and its last bytes.
    std::int64_t timeArrivedWallMs_ = -1;
    std::int64_t lastBytesWallMs_ = -1;
    std::int64_t setUpMs_ = 0;
    // From a query's start to the middle of the moments the server could have read its clock,
    // on average (with its sum), and the longest any query took from its start to its time
    // of day.
    std::int64_t startToReadMs_ = 0;
    std::int64_t startToReadSumMs_ = 0;
    std::int64_t startToLatestMs_ = 0;
    // The query under way is timed to bound the offset from the side the last did not.
    bool confirming_ = false;
    // An answer of the clock setter that comes after the sync has gone finds this gone.
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
    // Last, so that no event reaches a half-destroyed sync.
    base::Subscriptions subscriptions_;
};

} // namespace quellmoor::sync
