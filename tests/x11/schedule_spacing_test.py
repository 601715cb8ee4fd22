#!/usr/bin/python3
"""The check of the schedule's log (schedule_spacing.py) over logs made up for it: it must pass
a schedule that keeps its interval on a loaded machine, whose syncs come late, and fail one
that syncs a tick too early or too late, loses a sync or makes one too many.

usage: schedule_spacing_test.py [CHECKER]"""
import datetime
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CHECKER = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(HERE, "schedule_spacing.py")
SEPARATOR = "-" * 64
# Mid-year, so that a run of a day never crosses into the next year.
START = datetime.datetime(datetime.date.today().year, 6, 3, 9, 41, 7)
DAY_NAMES = ["Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"]
MONTH_NAMES = ["January", "February", "March", "April", "May", "June", "July", "August",
               "September", "October", "November", "December"]


def stamp(when):
    hour = when.hour % 12 or 12
    return "%s %s %02d %02d:%02d:%02d %s" % (
        DAY_NAMES[when.weekday()], MONTH_NAMES[when.month - 1], when.day, hour, when.minute,
        when.second, "AM" if when.hour < 12 else "PM")


def log_of(offsets):
    """A log with one completed query at each offset, in seconds after START."""
    text = ""
    for offset in offsets:
        when = START + datetime.timedelta(seconds=offset)
        text += "::%s::\r\n    Query Complete with 0 seconds time difference\r\n%s\r\n" % (
            stamp(when), SEPARATOR)
    return text


def grid(count, minutes, late=None, every=None):
    """Offsets of `count` syncs `every` seconds apart (`minutes` by default), with some late:
    late maps a sync's index to its delay in seconds."""
    step = every if every is not None else minutes * 60
    late = late or {}
    return [k * step + late.get(k, 0) for k in range(count)]


# name, offsets of the syncs, count and minutes the check is told, whether it must pass.
CASES = [
    ("hourly, on the grid", grid(24, 60), 24, 60, True),
    # A loaded machine, as seen once: one gap of 3687 s.
    ("hourly, one sync 87 s late", grid(24, 60, {7: 87}), 24, 60, True),
    ("hourly, many syncs late by up to 4 minutes",
     grid(24, 60, {k: (k * 37) % 240 for k in range(24)}), 24, 60, True),
    ("hourly, one sync held up 20 minutes", grid(24, 60, {12: 1200}), 24, 60, True),
    ("hourly, the last sync 3 minutes late", grid(24, 60, {23: 180}), 24, 60, True),
    ("two-hourly, syncs late", grid(12, 120, {3: 150, 4: 20, 9: 400}), 12, 120, True),
    ("every 59 minutes", grid(24, 60, every=59 * 60), 24, 60, False),
    ("every 61 minutes", grid(24, 60, every=61 * 60), 24, 60, False),
    ("every 61 minutes, syncs late",
     grid(24, 60, {k: (k * 53) % 90 for k in range(24)}, every=61 * 60), 24, 60, False),
    ("every 119 minutes", grid(12, 120, every=119 * 60), 12, 120, False),
    ("one sync lost", [o for k, o in enumerate(grid(25, 60)) if k != 10], 24, 60, False),
    ("one sync too many", sorted(grid(24, 60) + [10 * 3600 + 1500]), 24, 60, False),
    ("one sync short", grid(23, 60), 24, 60, False),
]


class ScheduleSpacingCheck(unittest.TestCase):
    def test_cases(self):
        for name, offsets, count, minutes, passes in CASES:
            with self.subTest(name), tempfile.NamedTemporaryFile("w", newline="",
                                                                 encoding="utf-8") as log:
                log.write(log_of(offsets))
                log.flush()
                run = subprocess.run([sys.executable, CHECKER, log.name, "0", str(count),
                                      str(minutes)], capture_output=True, text=True, timeout=60)
                self.assertEqual(run.returncode == 0, passes, run.stdout + run.stderr)

    def test_a_cancel_and_its_timeout_are_one_sync(self):
        offsets = grid(24, 60)
        offsets.insert(5, offsets[4] + 5)
        with tempfile.NamedTemporaryFile("w", newline="", encoding="utf-8") as log:
            log.write(log_of(offsets))
            log.flush()
            run = subprocess.run([sys.executable, CHECKER, log.name, "0", "24", "60"],
                                 capture_output=True, text=True, timeout=60)
            self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
            counted = subprocess.run([sys.executable, CHECKER, "--count", log.name, "0"],
                                     capture_output=True, text=True, timeout=60)
            self.assertEqual(counted.stdout.strip(), "24", counted.stderr)


if __name__ == "__main__":
    unittest.main()
