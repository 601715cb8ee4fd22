#pragma once

#include <cstdint>

namespace quellmoor::sync {

// A half-open interval of offsets, [lowMs, highMs), in milliseconds.
struct OffsetInterval {
    std::int64_t lowMs = 0;
    std::int64_t highMs = 0;

    std::int64_t widthMs() const { return highMs - lowMs; }
    bool isEmpty() const { return lowMs >= highMs; }
    std::int64_t middleMs() const;
    // Half the width, rounded up: the middle plus or minus this holds the whole interval.
    std::int64_t halfWidthMs() const { return (widthMs() + 1) / 2; }
};

// What Daytime replies tell of the offset between the server's clock and this one (server less
// local, in milliseconds). A reply names the whole second the server read its clock in, and
// the server read it at some local moment between two that this side saw (the connection up
// and the arrival of the reply's time of day): so the offset lies in a half-open interval a
// second wide plus that window. Each further reply narrows the interval to what all of them
// allow; one timed so that the server's second turns, by the estimate so far, in the middle
// of its window halves it.
//
// That holds only while the server's clock runs on evenly. A clock that steps by less than a
// second between two replies leaves them in agreement just the same, and the intersection
// then says nothing true of the offset after the step. What holds whatever the server's clock
// did before the last reply but one is what the last two replies allow together (proven()):
// narrow only when they bound the offset from either side.
class OffsetEstimate {
public:
    static constexpr std::int64_t SecondMs = 1000;

    // One reply: the second it names (ms since the epoch, a whole second), read by the server
    // at a local moment (ms since the epoch) between earliestReadMs and latestReadMs.
    void add(std::int64_t namedSecondMs, std::int64_t earliestReadMs, std::int64_t latestReadMs);

    int replies() const { return replies_; }
    // The offset lies in [lowMs, highMs) while the server's clock ran evenly; meaningful once
    // a reply was added.
    std::int64_t lowMs() const { return all_.lowMs; }
    std::int64_t highMs() const { return all_.highMs; }
    std::int64_t widthMs() const { return all_.widthMs(); }
    std::int64_t middleMs() const { return all_.middleMs(); }
    // Replies that contradict each other (the server's clock stepped between them) leave no
    // offset that fits them all.
    bool isConsistent() const { return replies_ == 0 || !all_.isEmpty(); }

    // What the last two replies allow together (the one reply, while there is one).
    OffsetInterval proven() const;
    // What is claimed: the middle of the interval (the best guess while the server's clock ran
    // evenly), within as much either way as takes in all that the last two replies allow.
    std::int64_t claimMs() const { return middleMs(); }
    std::int64_t claimUncertaintyMs() const;
    // The last two replies bound the offset from either side: two from the same side leave
    // most of a second between them.
    bool lastTwoBracket() const;
    // The last reply is the one that set the top of the interval (it said the offset lies
    // below its bound), rather than its bottom.
    bool lastSetTheTop() const { return last_.highMs == all_.highMs; }

    // The first local moment at or after earliestStartMs to start the next query, so that the
    // server, reading its clock startToReadMs after the start, would read it just as its second
    // turns if the offset were the middle of the interval.
    std::int64_t nextStartMs(std::int64_t earliestStartMs, std::int64_t startToReadMs) const;
    // The first local moment at or after earliestStartMs to start a query whose reply must
    // bound the offset from the side the last reply did not: it is timed so that, whatever
    // the offset within the interval, the server reads its clock after its second turned
    // (bounding the offset from below) or, with its time of day back within
    // startToLatestMs of the start, before (from above). Where the offset lies in the
    // interval, such a reply narrows nothing; a clock that stepped out of it contradicts.
    std::int64_t confirmingStartMs(std::int64_t earliestStartMs,
                                   std::int64_t startToLatestMs) const;

private:
    int replies_ = 0;
    OffsetInterval all_;
    OffsetInterval last_;
    OffsetInterval beforeLast_;
};

} // namespace quellmoor::sync
