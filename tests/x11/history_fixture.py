#!/usr/bin/python3
"""Writes three days of a history up to an hour ago, as the program appends it: hourly syncs
of a clock that gains 62 ms an hour, set once it is half a second off, and three failures."""
import datetime
import json
import sys

now = datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0)
start = now - datetime.timedelta(hours=73)
error_ms = 0
with open(sys.argv[1], "w") as history:
    for hour in range(72):
        when = start + datetime.timedelta(hours=hour, seconds=(hour * 7919) % 60)
        line = {"utc": when.strftime("%Y-%m-%dT%H:%M:%S.000Z"),
                "server": "time-%d.example.org" % (hour % 3)}
        error_ms += 62
        if hour in (17, 40, 55):
            line.update(outcome="timed-out", offset_ms=None, uncertainty_ms=0,
                        round_trip_ms=None, clock_set=False)
        else:
            trip = 40 + (hour * 37) % 80
            offset = -error_ms + (hour * 53) % 301 - 150
            line.update(outcome="completed", offset_ms=offset, uncertainty_ms=500 + trip // 2,
                        round_trip_ms=trip, clock_set=abs(offset) >= 500)
            if line["clock_set"]:
                error_ms = 0
        history.write(json.dumps(line, separators=(",", ":")) + "\n")
