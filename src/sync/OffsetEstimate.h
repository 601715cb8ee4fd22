#pragma once

#include <QtGlobal>

namespace quellmoor::sync {

// What Daytime replies tell of the offset between the server's clock and this one (server less
// local, in milliseconds). A reply names the whole second the server read its clock in, and
// the server read it at some local moment between two that this side saw (the connection up
// and the reply's first bytes, each less the one-way trip): so the offset lies in a half-open
// interval a second wide plus that window. Each further reply narrows the interval to what
// all of them allow; one timed so that the server's second turns, by the estimate so far, in
// the middle of its window halves it.
class OffsetEstimate {
public:
    static constexpr qint64 SecondMs = 1000;

    // One reply: the second it names (ms since the epoch, a whole second), read by the server
    // at a local moment (ms since the epoch) between earliestReadMs and latestReadMs.
    void add(qint64 namedSecondMs, qint64 earliestReadMs, qint64 latestReadMs);

    int replies() const { return replies_; }
    // The offset lies in [lowMs, highMs); meaningful once a reply was added.
    qint64 lowMs() const { return low_; }
    qint64 highMs() const { return high_; }
    qint64 widthMs() const { return high_ - low_; }
    qint64 middleMs() const;
    // Replies that contradict each other (the server's clock stepped between them, or a trip
    // far more uneven than assumed) leave no offset that fits them all.
    bool isConsistent() const { return replies_ == 0 || low_ < high_; }

    // The first local moment at or after earliestStartMs to start the next query, so that the
    // server, reading its clock startToReadMs after the start, would read it just as its second
    // turns if the offset were the middle of the interval.
    qint64 nextStartMs(qint64 earliestStartMs, qint64 startToReadMs) const;

private:
    int replies_ = 0;
    qint64 low_ = 0;
    qint64 high_ = 0;
};

} // namespace quellmoor::sync
