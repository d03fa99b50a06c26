#!/usr/bin/python3
"""A stand-in for systemd-logind on a private bus: Reboot writes its argument
to the log and, with --refuse NAME, answers with that D-Bus error. Prints
"ready" once it owns its name."""
import argparse
import os
import sys

import dbus
import dbus.service

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import mockbus  # noqa: E402

NAME = "org.freedesktop.login1"
MANAGER = "org.freedesktop.login1.Manager"


class Refused(dbus.DBusException):
    def __init__(self, name):
        super().__init__("refused by the mock", name=name)


class Manager(dbus.service.Object):
    def __init__(self, bus, opts):
        super().__init__(bus, "/org/freedesktop/login1")
        self.opts = opts

    @dbus.service.method(MANAGER, in_signature="b", out_signature="")
    def Reboot(self, interactive):
        with open(self.opts.log, "a") as f:
            f.write("Reboot %s\n" % ("true" if interactive else "false"))
        if self.opts.refuse:
            raise Refused(self.opts.refuse)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--address", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--refuse", default="")
    opts = parser.parse_args()

    mockbus.serve(opts.address, NAME, lambda bus: Manager(bus, opts))


if __name__ == "__main__":
    sys.exit(main())
