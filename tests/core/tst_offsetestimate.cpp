// The offset between a server's clock and this one, narrowed reply by reply, and the moment
// to start each next query so that the server's second turns in the middle of its window.

#include "sync/OffsetEstimate.h"

#include <doctest/doctest.h>

#include <array>
#include <cstdint>
#include <cstdlib>

using namespace quellmoor::sync;

namespace {
// A loopback-like network: the server reads its clock this long after the query starts, within
// a window this wide (connection up to first bytes).
constexpr std::int64_t StartToReadMs = 3;
constexpr std::int64_t WindowMs = 2;

// The second a server whose clock runs offsetMs from ours names when it reads at local t.
std::int64_t namedSecond(std::int64_t localMs, std::int64_t offsetMs) {
    const std::int64_t server = localMs + offsetMs;
    const std::int64_t second = server >= 0 ? server / 1000 : -((-server + 999) / 1000);
    return second * 1000;
}

// Queries a simulated server 4 s apart at the moments the estimate asks for, and returns the
// estimate after `queries` replies.
OffsetEstimate converge(std::int64_t offsetMs, int queries,
                        std::int64_t startMs = 1'797'000'000'123) {
    OffsetEstimate estimate;
    std::int64_t start = startMs;
    for (int query = 0; query < queries; ++query) {
        if (query > 0)
            start = estimate.nextStartMs(start + 4000, StartToReadMs + WindowMs / 2);
        const std::int64_t read = start + StartToReadMs + (query * 7919) % (WindowMs + 1);
        estimate.add(namedSecond(read, offsetMs), start + StartToReadMs,
                     start + StartToReadMs + WindowMs);
    }
    return estimate;
}
} // namespace

// One reply: the offset lies in a second-wide interval, widened by the window.
TEST_CASE("one reply gives a second-wide interval") {
    OffsetEstimate estimate;
    CHECK(estimate.isConsistent());
    // Named 10:00:03, read between local 10:00:00.200 and 10:00:00.260.
    estimate.add(36'003'000, 36'000'200, 36'000'260);
    CHECK(estimate.replies() == 1);
    CHECK(estimate.lowMs() == 2'740);
    CHECK(estimate.highMs() == 3'800);
    CHECK(estimate.widthMs() == 1'060);
    CHECK(estimate.middleMs() == 3'270);
}

// A second reply keeps what both allow; contradicting ones leave nothing.
TEST_CASE("replies narrow the interval") {
    struct Row {
        const char* name;
        std::int64_t secondNamed, readFrom, low, high;
        bool consistent;
    };
    // The first reply: named 3 s, read in [0, 10] -> [2990, 4000).
    constexpr std::array Rows{
        Row{"the second turned before the read", 8'000, 4'500, 3'490, 4'000, true},
        Row{"the second had not turned at the read", 7'000, 4'500, 2'990, 3'500, true},
        Row{"a server that stepped back", 5'000, 4'000, 2'990, 2'000, false},
    };
    for (const Row& row : Rows) {
        CAPTURE(row.name);
        OffsetEstimate estimate;
        estimate.add(3'000, 0, 10);
        estimate.add(row.secondNamed, row.readFrom, row.readFrom + 10);
        CHECK(estimate.isConsistent() == row.consistent);
        CHECK(estimate.lowMs() == row.low);
        CHECK(estimate.highMs() == row.high);
    }
}

// The next start puts the server's reading, by the estimate, just on a second's turn.
TEST_CASE("the next start aims at the turn of the server's second") {
    struct Row {
        const char* name;
        std::int64_t offset; // the middle of the estimate
        std::int64_t earliest, startToRead, start;
    };
    constexpr std::array Rows{
        Row{"server 3.27 s ahead", 3'270, 10'000, 5, 10'725},
        Row{"already on the turn", 0, 10'000, 0, 10'000},
        Row{"server 0.8 s behind", -800, 10'000, 5, 10'795},
        Row{"before the epoch", -300, -10'000, 0, -9'700},
    };
    for (const Row& row : Rows) {
        CAPTURE(row.name);
        OffsetEstimate estimate;
        // [offset - 500, offset + 500): a reply of second 0 read at 500 - offset.
        estimate.add(0, 500 - row.offset, 500 - row.offset);
        CHECK(estimate.middleMs() == row.offset);
        const std::int64_t next = estimate.nextStartMs(row.earliest, row.startToRead);
        CHECK(next == row.start);
        CHECK((next >= row.earliest && next < row.earliest + 1'000));
    }
}

// Queries timed by the estimate halve the interval each time: after seven, the middle is
// within a few milliseconds of the true offset, whatever it is, under a second included.
TEST_CASE("timed queries converge on the offset") {
    for (const std::int64_t offset : {3'372, 490, -800, 0, 999, -4'999, 1, 2'500}) {
        CAPTURE(offset);
        const OffsetEstimate estimate = converge(offset, 7);
        CHECK(estimate.isConsistent());
        INFO("[" << estimate.lowMs() << ", " << estimate.highMs() << ")");
        CHECK((estimate.lowMs() <= offset && offset < estimate.highMs()));
        CHECK(estimate.widthMs() <= 1'000 / 64 + 2 * WindowMs);
        CHECK(std::llabs(estimate.middleMs() - offset) <= 8);
    }
}

// After the halving queries, one timed to bound the offset from the side the last reply
// did not: wherever the offset lies in the interval, it agrees with all before it, and
// the last two replies together hold the offset within a few milliseconds of the
// interval.
TEST_CASE("a confirming query bounds the other side") {
    for (const std::int64_t offset : {3'372, 490, -800, 0, 999, -4'999, 1, 2'500, 7, -13}) {
        CAPTURE(offset);
        constexpr std::int64_t StartMs = 1'797'000'000'123;
        OffsetEstimate estimate = converge(offset, 7, StartMs);
        const std::int64_t low = estimate.lowMs();
        const std::int64_t high = estimate.highMs();
        const std::int64_t start =
            estimate.confirmingStartMs(StartMs + 40'000, StartToReadMs + WindowMs);
        CHECK((start >= StartMs + 40'000 && start < StartMs + 41'000));
        const std::int64_t read = start + StartToReadMs + WindowMs / 2;
        estimate.add(namedSecond(read, offset), start + StartToReadMs,
                     start + StartToReadMs + WindowMs);
        CHECK(estimate.isConsistent());
        CHECK(estimate.lowMs() == low);
        CHECK(estimate.highMs() == high);
        CHECK(estimate.lastTwoBracket());
        const OffsetInterval proven = estimate.proven();
        INFO("[" << proven.lowMs << ", " << proven.highMs << ")");
        CHECK((proven.lowMs <= offset && offset < proven.highMs));
        CHECK(proven.widthMs() <= estimate.widthMs() + 10);
        CHECK(estimate.claimUncertaintyMs() >= proven.halfWidthMs());
    }
}

// Two replies from the same side of the offset leave most of a second between them.
TEST_CASE("two replies from one side do not bracket") {
    OffsetEstimate estimate;
    estimate.add(3'000, 0, 10);        // [2990, 4000)
    estimate.add(7'000, 4'500, 4'510); // [2490, 3500): both below 4000 and 3500
    CHECK(estimate.isConsistent());
    CHECK(!estimate.lastTwoBracket());
    estimate.add(11'000, 7'700, 7'710); // [3290, 4300): from below
    CHECK(estimate.lastTwoBracket());
    CHECK(estimate.proven().lowMs == 3'290);
    CHECK(estimate.proven().highMs == 3'500);
}
