'''A stand-in for systemd's manager on a private bus, just enough for the real
systemd-timedated to learn whether an NTP service runs.

timedated reads the NTP units from its ntp-units.d lists and asks the manager for each
one's properties (GetAll on the unit's object). While one of them reads ActiveState
"active", it refuses SetTime with org.freedesktop.timedate1.AutomaticTimeSyncEnabled.

SetNTP(false) on timedated disables and stops the units: the stand-in then reports them
disabled and "inactive" and tells the stop job done (JobRemoved), after which timedated reads
them again and no longer refuses SetTime for them.

Parameters (JSON):
  Units        list of unit names to answer for, default ["systemd-timesyncd.service"]
  ActiveState  str, default "active": the state every unit reports
'''

import dbus
from dbusmock import mockobject
from gi.repository import GLib

BUS_NAME = 'org.freedesktop.systemd1'
MAIN_OBJ = '/org/freedesktop/systemd1'
MAIN_IFACE = 'org.freedesktop.systemd1.Manager'
SYSTEM_BUS = True

UNIT_IFACE = 'org.freedesktop.systemd1.Unit'


def unit_path(name):
    '''The manager's object path of a unit: every byte but letters and digits as _xx.'''
    escaped = ''.join(c if c.isascii() and c.isalnum() else '_%02x' % ord(c) for c in name)
    return MAIN_OBJ + '/unit/' + escaped


def stop_unit(self, name, _mode):
    path = self.quellmoor_units[name]
    unit = mockobject.objects[path]
    unit.Set(UNIT_IFACE, 'ActiveState', dbus.String('inactive'))
    unit.Set(UNIT_IFACE, 'SubState', dbus.String('dead'))
    job = dbus.ObjectPath('/org/freedesktop/systemd1/job/1')
    # The job is done at once: told after the reply, as systemd tells it.
    GLib.idle_add(lambda: self.EmitSignal(MAIN_IFACE, 'JobRemoved', 'uoss',
                                          [dbus.UInt32(1), job, name, 'done']) and False)
    return job


def disable_unit_files(self, names, _runtime):
    for name in names:
        mockobject.objects[self.quellmoor_units[name]].Set(UNIT_IFACE, 'UnitFileState',
                                                           dbus.String('disabled'))
    return dbus.Array([], signature='(sss)')


def load(mock, parameters):
    units = parameters.get('Units', ['systemd-timesyncd.service'])
    active_state = parameters.get('ActiveState', 'active')
    mock.quellmoor_units = {name: unit_path(name) for name in units}

    mock.AddProperties(MAIN_IFACE, {'Version': dbus.String('252')})
    mock.AddMethods(MAIN_IFACE, [
        ('GetUnit', 's', 'o', 'ret = dbus.ObjectPath(self.quellmoor_units[args[0]])'),
        ('LoadUnit', 's', 'o', 'ret = dbus.ObjectPath(self.quellmoor_units[args[0]])'),
        ('StopUnit', 'ss', 'o', stop_unit),
        ('StartUnit', 'ss', 'o', 'ret = dbus.ObjectPath("/org/freedesktop/systemd1/job/2")'),
        ('DisableUnitFiles', 'asb', 'a(sss)', disable_unit_files),
        ('DisableUnitFilesWithFlags', 'ast', 'a(sss)', 'ret = dbus.Array([], signature="(sss)")'),
        ('EnableUnitFiles', 'asbb', 'ba(sss)', 'ret = (True, dbus.Array([], signature="(sss)"))'),
        ('Reload', '', '', ''),
    ])
    for name, path in mock.quellmoor_units.items():
        mock.AddObject(path, UNIT_IFACE, {
            'Id': dbus.String(name),
            'LoadState': dbus.String('loaded'),
            'ActiveState': dbus.String(active_state),
            'SubState': dbus.String('running' if active_state == 'active' else 'dead'),
            'UnitFileState': dbus.String('enabled'),
            'Job': dbus.Struct((dbus.UInt32(0), dbus.ObjectPath('/')), signature='uo'),
        }, [])
