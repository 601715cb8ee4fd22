#!/usr/bin/python3
"""Reads and drives the running program the way a screen reader does, over the accessibility
bus: the labels by their frames, in the order of the screen; Sync and its outcome; Logging and
the event that tells its new mark; File > Open Log without a log; Help > About.

usage: a11y_check.py CAPTION_PREFIX; prints one line per check and exits 1 at the first
failure."""
import re
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

import pyatspi  # noqa: E402

from atspi_reader import (application, check, children, find, labelled_by, press,  # noqa: E402
                          pump, wait_until)

caption = sys.argv[1]
app = wait_until(application, 20)
check(app is not None, "the program is on the accessibility bus")
frame = wait_until(lambda: find(app, pyatspi.ROLE_FRAME))
check(frame.name == caption, "the window reads as its caption: " + frame.name)

# The client area: the left column top to bottom, then the right one.
client = [c for c in children(frame) if c.getRole() == pyatspi.ROLE_FILLER][0]
order = [c.name for c in children(client) if c.getRole() != pyatspi.ROLE_FILLER]
check(order == ["System Time Zone", "System Time", "Last Updated", "Time Difference", "Status",
                "Sync", "Quit"], "reading order follows the screen: %s" % order)

frames = {c.name: c for c in children(client) if c.getRole() == pyatspi.ROLE_PANEL}


def label_of(title):
    panel = frames[title]
    labels = [c for c in children(panel) if c.getRole() == pyatspi.ROLE_LABEL]
    return labels[0] if len(labels) == 1 else None


expected_at_start = {
    "System Time Zone": r"^UTC$|Coordinated Universal Time",
    "System Time": r"^\d\d:\d\d:\d\d( [AP]M)?$",
    "Last Updated": r"^_$",
    "Time Difference": r"^--$",
    "Status": r"^$",
}
for title, pattern in expected_at_start.items():
    label = label_of(title)
    check(label is not None, "frame %r holds one label" % title)
    check([t.name for t in labelled_by(label)] == [title],
          "the label in %r is labelled by its frame" % title)
    check(re.search(pattern, label.name) is not None,
          "the label in %r reads %r" % (title, label.name))

# File > Open Log with no log: the call returns while the box is open.
open_log = find(frame, pyatspi.ROLE_MENU_ITEM, "Open Log")
done, waited = press(open_log)
check(done and waited < 2, "Open Log returns at once (%.2f s)" % waited)
box = wait_until(lambda: find(app, pyatspi.ROLE_ALERT))
check(box is not None, "Open Log shows a box")
check(find(box, pyatspi.ROLE_LABEL, "This file does not exist") is not None,
      "the box reads 'This file does not exist'")
done, waited = press(find(box, pyatspi.ROLE_PUSH_BUTTON, "OK"))
check(done, "OK on the box is pressed")
check(wait_until(lambda: find(app, pyatspi.ROLE_ALERT) is None, 5), "the box is gone")

# Logging: its mark, and the event that tells of each change.
events = []


def on_checked(event):
    events.append((event.source.name, event.detail1))


listener = Atspi.EventListener.new(on_checked)
listener.register("object:state-changed:checked")
pump(0.5)
logging = find(frame, pyatspi.ROLE_CHECK_BOX, "Logging")
check(logging.getState().contains(pyatspi.STATE_CHECKED), "Logging reads as checked")
for expected in (0, 1):
    del events[:]
    done, waited = press(logging)
    check(done and waited < 2, "Logging is pressed")
    check(wait_until(lambda: ("Logging", expected) in events, 5),
          "the change to %s is announced: %s" % (bool(expected), events))
    check(logging.getState().contains(pyatspi.STATE_CHECKED) == bool(expected),
          "Logging now reads as %s" % ("checked" if expected else "not checked"))
    check(len(events) == 1, "one event for one change")

# Sync: the outcome is read from the labels.
done, waited = press(find(client, pyatspi.ROLE_PUSH_BUTTON, "Sync"))
check(done and waited < 2, "Sync is pressed")
status = label_of("Status")
check(wait_until(lambda: status.name == "Query Complete", 15),
      "the Status label reads %r" % status.name)
difference = label_of("Time Difference").name
check(re.search(r"^-?\d+ seconds$", difference) is not None,
      "the Time Difference label reads %r" % difference)
updated = label_of("Last Updated").name
check(re.search(r"^\w+ \w+ \d\d \d\d:\d\d:\d\d [AP]M$", updated) is not None,
      "the Last Updated label reads %r" % updated)

# Help > About: returns at once; the dialog reads as the caption, with its labels.
done, waited = press(find(frame, pyatspi.ROLE_MENU_ITEM, "About"))
check(done and waited < 2, "About returns at once (%.2f s)" % waited)
about = wait_until(lambda: find(app, pyatspi.ROLE_DIALOG))
check(about is not None and about.name == frame.name, "the About window reads as the caption")
info = find(about, pyatspi.ROLE_PANEL, "information...")
labels = [c for c in children(info) if c.getRole() == pyatspi.ROLE_LABEL]
check([l.name for l in labels][:1] == [frame.name], "Label1 reads the caption")
check(len(labels) == 2 and labels[1].name.startswith("Using all new API controls")
      and labels[1].name.endswith("    Enjoy!"), "Label3 reads the About text")
ok = find(about, pyatspi.ROLE_PUSH_BUTTON, "OK")
check(ok.getState().contains(pyatspi.STATE_FOCUSED), "OK holds the focus")
done, waited = press(ok)
check(done, "OK is pressed")
check(wait_until(lambda: find(app, pyatspi.ROLE_DIALOG) is None, 5), "the About window is gone")
print("all checks passed")
