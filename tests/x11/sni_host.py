#!/usr/bin/python3
'''A stand-in for a panel that shows StatusNotifierItems, apart from its watcher: it owns the
name org.kde.StatusNotifierHost-PID, as a panel does while it runs, registers itself with the
watcher, prints "ready" and stays until it is ended. Nothing tells the watcher when it goes,
so the watcher goes on saying that a host is registered.'''
import os
import signal
import sys

import dbus

bus = dbus.SessionBus()
name = 'org.kde.StatusNotifierHost-%d' % os.getpid()
bus.request_name(name)
watcher = bus.get_object('org.kde.StatusNotifierWatcher', '/StatusNotifierWatcher')
watcher.RegisterStatusNotifierHost(name, dbus_interface='org.kde.StatusNotifierWatcher')
print('ready', flush=True)
signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
while True:
    signal.pause()
