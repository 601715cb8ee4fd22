#!/usr/bin/python3
"""Reads and drives the tray menu of the running program over the accessibility bus, once a
right click on its icon has opened it: its items by name, the mark of 1 Hour, Sync pressed
while the server holds the connection back; or Open.

usage: a11y_tray_check.py sync LOG_FILE STALL_FILE | a11y_tray_check.py open
prints one line per check and exits 1 at the first failure."""
import os
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

import pyatspi  # noqa: E402

from atspi_reader import application, check, children, find, press, pump, wait_until  # noqa: E402


def named(items):
    return [i.name for i in items if i.getRole() != pyatspi.ROLE_SEPARATOR]


def tray_menu_by_focus():
    """The menu as a screen reader meets it: the parent of the item that the Down key
    focuses. The menu is a pop-up, which is not among the program's top-level nodes."""
    focused = []

    def on_focus(event):
        if event.detail1 == 1:
            focused.append(event.source)

    listener = Atspi.EventListener.new(on_focus)
    listener.register("object:state-changed:focused")
    pump(0.5)
    item = None
    for _ in range(5):  # a key that comes before the menu has the keyboard is lost
        subprocess.run(["xdotool", "key", "Down"], check=True)
        item = wait_until(lambda: focused and focused[-1], 2)
        if item is not None:
            break
    listener.deregister("object:state-changed:focused")
    return item.parent if item is not None else None


def synced_entries(log_file):
    try:
        with open(log_file, encoding="latin-1") as log:
            return log.read().count("Query Complete with")
    except FileNotFoundError:
        return 0


app = wait_until(application, 20)
check(app is not None, "the program is on the accessibility bus")
menu = tray_menu_by_focus()
check(menu is not None and menu.getRole() == pyatspi.ROLE_POPUP_MENU,
      "the focused item is in a pop-up menu: %r" % (menu and menu.name))
items = children(menu)
check(named(items) == ["Open", "Sync", "Auto-Update", "Close"],
      "the tray menu reads %s" % named(items))
by_name = {i.name: i for i in items}

if sys.argv[1] == "sync":
    log_file, stall_file = sys.argv[2:4]
    auto_update = by_name["Auto-Update"]
    submenus = children(auto_update)
    check([m.getRole() for m in submenus] == [pyatspi.ROLE_POPUP_MENU],
          "Auto-Update opens a pop-up menu")
    hours = children(submenus[0])
    check(named(hours) == ["1 Hour", "2 Hours"], "Auto-Update reads %s" % named(hours))
    # The tray's 1 Hour and its twin in the window's Tools menu carry the one mark.
    one_hour = hours[0]
    twin = find(find(app, pyatspi.ROLE_MENU_BAR), pyatspi.ROLE_CHECK_BOX, "1 Hour")
    for expected in (True, False):
        marked = one_hour.getState().contains(pyatspi.STATE_CHECKED)
        check(marked != expected, "1 Hour reads as %s" % ("checked" if marked else "not checked"))
        done, waited = press(one_hour)
        check(done and waited < 2, "1 Hour is pressed")
        check(wait_until(lambda: one_hour.getState().contains(pyatspi.STATE_CHECKED) == expected,
                         5), "1 Hour now reads as %s" % ("checked" if expected else "not checked"))
        check(twin.getState().contains(pyatspi.STATE_CHECKED) == expected,
              "its twin in the Tools menu reads the same")

    before = synced_entries(log_file)
    open(stall_file, "w").close()
    time.sleep(0.3)
    done, waited = press(by_name["Sync"])
    check(done and waited < 2, "Sync returns while the connection waits (%.2f s)" % waited)
    time.sleep(1)
    os.remove(stall_file)
    check(wait_until(lambda: synced_entries(log_file) > before, 15),
          "the tray Sync wrote its log entry")
else:
    done, waited = press(by_name["Open"])
    check(done and waited < 2, "Open returns at once (%.2f s)" % waited)
print("all checks passed")
