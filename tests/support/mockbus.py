"""The running of a mock D-Bus service on a private bus, shared by the mocks
the tests start (imported from their folder's ../../support)."""
import os

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib


def serve(address, name, make_objects):
    """Puts make_objects(bus) on the bus at `address`, owns `name`, prints
    "ready" and serves until the bus goes."""
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    loop = GLib.MainLoop()
    bus = dbus.bus.BusConnection(address)
    # Gone with the bus, so that a test that dies leaves no mock behind.
    bus.call_on_disconnection(lambda _: loop.quit())
    make_objects(bus)
    owned = dbus.service.BusName(name, bus, do_not_queue=True)  # owned while referenced
    print("ready", flush=True)
    loop.run()
    # No finalizers: releasing the name on a closed bus only raises.
    os._exit(0 if owned else 1)
