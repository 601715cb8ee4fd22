#!/usr/bin/python3
"""Finds and drives the running program over the accessibility bus, which works the same
whatever window system its window is on.

usage: wayland_a11y.py shown CAPTION_PREFIX   waits for the window; prints its caption
       wayland_a11y.py press BUTTON           presses the window's push button of that name
Exits 1 when the window or the button is not found."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "x11"))

import pyatspi  # noqa: E402

from atspi_reader import application, check, find, press, wait_until  # noqa: E402


def window():
    app = wait_until(application, 20)
    check(app is not None, "the program is on the accessibility bus")
    frame = wait_until(lambda: find(app, pyatspi.ROLE_FRAME), 20)
    check(frame is not None, "the program has a window")
    return frame


command = sys.argv[1]
if command == "shown":
    frame = window()
    check(frame.name.startswith(sys.argv[2]), "the window reads as its caption: " + frame.name)
elif command == "press":
    button = find(window(), pyatspi.ROLE_PUSH_BUTTON, sys.argv[2])
    check(button is not None, "the window has the button " + sys.argv[2])
    done, _waited = press(button)
    check(done, "pressed " + sys.argv[2])
else:
    sys.exit("unknown command " + command)
