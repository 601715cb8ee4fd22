#!/usr/bin/python3
"""Checks the automatic syncs in a log against the schedule that made them.

usage: schedule_spacing.py LOG FIRST_ENTRY COUNT MINUTES
       schedule_spacing.py --count LOG FIRST_ENTRY   (prints the number of syncs so far)

From entry FIRST_ENTRY on, the log must hold COUNT syncs, one every MINUTES minutes of the
program's clock. The schedule counts minute ticks on a grid that does not drift, so sync k falls
due k intervals after the first; a loaded machine delays a sync (its time stamp is written after
the outcome), and under an accelerated clock a few milliseconds of real delay are a minute or
more of the program's time. What the log can prove despite that:

- one sync for each interval: no gap is shorter or longer than the interval by half of it, which
  a lost, doubled or extra sync would break;
- the interval is MINUTES ticks, not one more or less: the interval measured over the whole run
  (the median of the slopes between every two syncs, which a few late syncs do not move) is
  within half a tick of MINUTES minutes.
"""
import datetime
import statistics
import sys

HALF_A_TICK = 30  # seconds


def entries_of(path):
    lines = open(path, encoding="utf-8", newline="").read().split("\r\n")
    return [(lines[i].strip(":"), lines[i + 1]) for i in range(0, len(lines) - 2, 3)]


def sync_times(entries):
    """The time of each sync, and how many entries of each outcome there were.

    One sync leaves one entry, or two a few seconds apart (a cancel or a reply inside the wait,
    then the timeout); its time is that of its first. On a busy machine the accelerated
    five-second waits can run out: that is the sync's outcome, not the schedule's concern."""
    stamps, outcomes, year, last = [], {}, datetime.date.today().year, None
    for stamp, message in entries:
        when = datetime.datetime.strptime("%d %s" % (year, stamp), "%Y %A %B %d %I:%M:%S %p")
        if last and when < last:  # the stamp has no year: a new year has begun
            year += 1
            when = when.replace(year=year)
        if not last or (when - last).total_seconds() > 30:
            stamps.append(when)
        last = when
        outcome = message.split(" with ")[0].strip()
        outcomes[outcome] = outcomes.get(outcome, 0) + 1
    return stamps, outcomes


def interval_over_the_run(stamps):
    """The median of the slopes between every two syncs, in seconds per sync."""
    slopes = [(stamps[j] - stamps[i]).total_seconds() / (j - i)
              for i in range(len(stamps)) for j in range(i + 1, len(stamps))]
    return statistics.median(slopes)


def problems(stamps, count, minutes):
    interval = minutes * 60
    found = []
    if len(stamps) != count:
        found.append("%d automatic syncs, want %d" % (len(stamps), count))
    gaps = [(b - a).total_seconds() for a, b in zip(stamps, stamps[1:])]
    uneven = [g for g in gaps if abs(g - interval) > interval / 2]
    if uneven:
        found.append("gaps not one interval: %s" % uneven)
    if len(stamps) > 1:
        measured = interval_over_the_run(stamps)
        if abs(measured - interval) > HALF_A_TICK:
            found.append("the interval is %.1f s, want %d s +- %d" % (measured, interval, HALF_A_TICK))
    return found


def main(path, first, count, minutes):
    stamps, outcomes = sync_times(entries_of(path)[first:])
    print("entries: %s" % ", ".join("%d %s" % (n, o) for o, n in sorted(outcomes.items())))
    print("%d syncs, %s to %s" % (len(stamps), stamps[0] if stamps else "-",
                                  stamps[-1] if stamps else "-"))
    gaps = [(b - a).total_seconds() for a, b in zip(stamps, stamps[1:])]
    if gaps:
        print("spacing: min %.0f s, max %.0f s; over the run %.1f s (want %d s +- %d)"
              % (min(gaps), max(gaps), interval_over_the_run(stamps), minutes * 60, HALF_A_TICK))
    found = problems(stamps, count, minutes)
    if found:
        sys.exit("; ".join(found))


def count(path, first):
    try:
        print(len(sync_times(entries_of(path)[first:])[0]))
    except (OSError, ValueError, IndexError):  # no log yet, or an entry half written
        print(0)


if __name__ == "__main__":
    if sys.argv[1] == "--count":
        count(sys.argv[2], int(sys.argv[3]))
    else:
        main(sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]))
