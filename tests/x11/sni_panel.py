#!/usr/bin/python3
'''Does on the session bus what a panel showing StatusNotifierItems does.

usage: sni_panel.py items                  the registered items, one a line
       sni_panel.py tooltip SERVICE        the item's tooltip title
       sni_panel.py activate SERVICE       a left click on the item
       sni_panel.py click SERVICE LABEL    picks the menu item with this label
       sni_panel.py present SERVICE        exits 0 while the item's service is on the bus
'''
import sys
import time

import dbus

ITEM_PATH = '/StatusNotifierItem'
ITEM_IFACE = 'org.kde.StatusNotifierItem'
MENU_IFACE = 'com.canonical.dbusmenu'

bus = dbus.SessionBus()


def items():
    watcher = bus.get_object('org.kde.StatusNotifierWatcher', '/StatusNotifierWatcher')
    return watcher.Get('org.kde.StatusNotifierWatcher', 'RegisteredStatusNotifierItems',
                       dbus_interface=dbus.PROPERTIES_IFACE)


def item(service):
    return bus.get_object(service, ITEM_PATH)


def item_property(service, name):
    return item(service).Get(ITEM_IFACE, name, dbus_interface=dbus.PROPERTIES_IFACE)


def find_label(layout, label):
    item_id, properties, children = layout
    if properties.get('label', '').replace('&', '') == label:
        return item_id
    for child in children:
        found = find_label(child, label)
        if found is not None:
            return found
    return None


def click(service, label):
    menu = bus.get_object(service, item_property(service, 'Menu'))
    menu.AboutToShow(0, dbus_interface=MENU_IFACE)
    _revision, layout = menu.GetLayout(0, -1, dbus.Array([], signature='s'),
                                       dbus_interface=MENU_IFACE)
    item_id = find_label(layout, label)
    if item_id is None:
        sys.exit('no menu item labelled %r' % label)
    menu.Event(item_id, 'clicked', dbus.Int32(0, variant_level=1), dbus.UInt32(int(time.time())),
               dbus_interface=MENU_IFACE)
    menu.Event(0, 'closed', dbus.Int32(0, variant_level=1), dbus.UInt32(int(time.time())),
               dbus_interface=MENU_IFACE)


command = sys.argv[1]
if command == 'items':
    for name in items():
        print(name)
elif command == 'tooltip':
    print(item_property(sys.argv[2], 'ToolTip')[2])
elif command == 'activate':
    item(sys.argv[2]).Activate(0, 0, dbus_interface=ITEM_IFACE)
elif command == 'click':
    click(sys.argv[2], sys.argv[3])
elif command == 'present':
    sys.exit(0 if bus.name_has_owner(sys.argv[2]) else 1)
else:
    sys.exit(__doc__)
