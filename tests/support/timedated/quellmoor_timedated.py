'''A stand-in for systemd-timedated on a private bus, for tests of the clock setters.

It records every SetTime call so that a test can read the arguments back, and it refuses
SetTime the way timedated does while automatic time synchronisation is on.

Parameters (JSON, all optional):
  NTP           bool, default False: the NTP property; while it is true SetTime is refused
  Timezone      str, default "Etc/UTC"
  ErrorName     str: when set, every SetTime is refused with this D-Bus error name ...
  ErrorMessage  str: ... and this message (may be empty)
  SetTimeDelayMs int: SetTime answers only this long after the call, as when polkit asks first

Recorded calls: the method GetSetTimeCalls on the interface of QUELLMOOR_IFACE returns them
as a(xbb), oldest first; ClearSetTimeCalls empties the list.
'''

import time

import dbus

BUS_NAME = 'org.freedesktop.timedate1'
MAIN_OBJ = '/org/freedesktop/timedate1'
MAIN_IFACE = 'org.freedesktop.timedate1'
SYSTEM_BUS = True

QUELLMOOR_IFACE = 'org.quellmoor.TestRecorder'

AUTOMATIC_SYNC_ERROR = 'org.freedesktop.timedate1.AutomaticTimeSyncEnabled'
AUTOMATIC_SYNC_MESSAGE = 'Automatic time synchronization is enabled'


def set_time(self, usec, relative, interactive):
    self.quellmoor_calls.append((dbus.Int64(usec), dbus.Boolean(relative),
                                 dbus.Boolean(interactive)))
    # Told outside the bus as well: while the mock sleeps it answers nobody.
    if self.quellmoor_call_log:
        with open(self.quellmoor_call_log, 'a') as log:
            log.write('SetTime\n')
    if self.quellmoor_delay_ms:
        time.sleep(self.quellmoor_delay_ms / 1000.0)
    if self.quellmoor_error_name:
        raise dbus.exceptions.DBusException(self.quellmoor_error_message,
                                            name=self.quellmoor_error_name)
    if self.Get(MAIN_IFACE, 'NTP'):
        raise dbus.exceptions.DBusException(AUTOMATIC_SYNC_MESSAGE, name=AUTOMATIC_SYNC_ERROR)


def set_ntp(self, use_ntp, _interactive):
    self.Set(MAIN_IFACE, 'NTP', dbus.Boolean(use_ntp))
    self.Set(MAIN_IFACE, 'NTPSynchronized', dbus.Boolean(use_ntp))


def get_set_time_calls(self):
    return dbus.Array(self.quellmoor_calls, signature='(xbb)')


def clear_set_time_calls(self):
    self.quellmoor_calls.clear()


def load(mock, parameters):
    mock.quellmoor_calls = []
    mock.quellmoor_error_name = parameters.get('ErrorName', '')
    mock.quellmoor_error_message = parameters.get('ErrorMessage', '')
    mock.quellmoor_delay_ms = int(parameters.get('SetTimeDelayMs', 0))
    mock.quellmoor_call_log = parameters.get('CallLog', '')

    mock.AddMethods(MAIN_IFACE, [
        ('SetTime', 'xbb', '', set_time),
        ('SetNTP', 'bb', '', set_ntp),
    ])
    mock.AddMethods(QUELLMOOR_IFACE, [
        ('GetSetTimeCalls', '', 'a(xbb)', get_set_time_calls),
        ('ClearSetTimeCalls', '', '', clear_set_time_calls),
    ])

    ntp = bool(parameters.get('NTP', False))
    mock.AddProperties(MAIN_IFACE, dbus.Dictionary({
        'Timezone': parameters.get('Timezone', 'Etc/UTC'),
        'LocalRTC': False,
        'CanNTP': True,
        'NTP': dbus.Boolean(ntp),
        'NTPSynchronized': dbus.Boolean(ntp),
    }, signature='sv'))
