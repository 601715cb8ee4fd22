"""What the accessibility checks share: finding the program and its nodes on the
accessibility bus, waiting for them, and pressing them."""
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import GLib  # noqa: E402

import pyatspi  # noqa: E402


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)
    print("ok: " + message, flush=True)


def pump(seconds):
    """Runs the main loop for a while, so that events arrive."""
    deadline = time.monotonic() + seconds
    context = GLib.MainContext.default()
    while time.monotonic() < deadline:
        while context.pending():
            context.iteration(False)
        time.sleep(0.02)


def wait_until(what, seconds=10):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            found = what()
        except GLib.Error:
            found = None
        if found:
            return found
        pump(0.1)
    return None


def children(node):
    return [node.getChildAtIndex(i) for i in range(node.childCount)]


def descendants(node):
    for child in children(node):
        if child is None:
            continue
        yield child
        yield from descendants(child)


def find(node, role, name=None):
    for candidate in descendants(node):
        if candidate.getRole() == role and (name is None or candidate.name == name):
            return candidate
    return None


def labelled_by(node):
    targets = []
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            targets += [relation.getTarget(i) for i in range(relation.getNTargets())]
    return targets


def press(node):
    """Presses through the Action interface and says how long the caller waited."""
    action = node.queryAction()
    started = time.monotonic()
    done = action.doAction(0)
    return done, time.monotonic() - started


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in children(desktop):
        if app is not None and app.name == "quellmoor":
            return app
    return None
