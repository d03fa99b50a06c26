#!/usr/bin/python3
"""A stand-in for udisks2 on a private bus: one block device backed by a FAT
image file. Format really runs mkfs.fat on the image; Unmount and Mount only
write their name to the log. Prints "ready" once it owns its name."""
import argparse
import os
import subprocess
import sys

import dbus
import dbus.service

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import mockbus  # noqa: E402

NAME = "org.freedesktop.UDisks2"
MANAGER = "org.freedesktop.UDisks2.Manager"
BLOCK_PATH = "/org/freedesktop/UDisks2/block_devices/corvan0"


class Failed(dbus.DBusException):
    def __init__(self, name, text):
        super().__init__(text, name=name)


class Logged(dbus.service.Object):
    def __init__(self, bus, path, opts):
        super().__init__(bus, path)
        self.opts = opts

    def log(self, line):
        with open(self.opts.log, "a") as f:
            f.write(line + "\n")


class Manager(Logged):
    @dbus.service.method(MANAGER, in_signature="a{sv}a{sv}", out_signature="ao")
    def ResolveDevice(self, devspec, options):
        self.log("ResolveDevice")
        return dbus.Array([BLOCK_PATH] if devspec.get("path") == self.opts.device else [], signature="o")

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, prop):
        if interface == MANAGER and prop == "Version":
            return dbus.String(self.opts.version, variant_level=1)
        raise Failed("org.freedesktop.DBus.Error.InvalidArgs", "no property " + prop)


class Block(Logged):
    @dbus.service.method("org.freedesktop.UDisks2.Filesystem", in_signature="a{sv}", out_signature="")
    def Unmount(self, options):
        self.log("Unmount")

    @dbus.service.method("org.freedesktop.UDisks2.Filesystem", in_signature="a{sv}", out_signature="s")
    def Mount(self, options):
        self.log("Mount")
        return "/media/corvan/PLAYER"

    @dbus.service.method("org.freedesktop.UDisks2.Block", in_signature="sa{sv}", out_signature="")
    def Format(self, fs_type, options):
        label = str(options.get("label", ""))
        args = [str(a) for a in options.get("mkfs-args", [])]
        self.log("Format %s label=%s args=%s" % (fs_type, label, " ".join(args)))
        if self.opts.fail_format:
            raise Failed(self.opts.fail_format, "refused by the mock")
        if fs_type != "vfat":
            raise Failed("org.freedesktop.UDisks2.Error.NotSupported", "type " + fs_type)
        env = dict(os.environ, PATH=os.environ.get("PATH", "") + ":/usr/sbin:/sbin")
        done = subprocess.run(["mkfs.fat", "-I", "-n", label] + args + [self.opts.image],
                              env=env, capture_output=True, text=True)
        if done.returncode != 0:
            raise Failed("org.freedesktop.UDisks2.Error.Failed", done.stdout + done.stderr)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--address", default=os.environ.get("DBUS_STARTER_ADDRESS"))
    parser.add_argument("--device", required=True)
    parser.add_argument("--image", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--version", default="2.10.1")
    parser.add_argument("--fail-format", default="")
    opts = parser.parse_args()

    def objects(bus):
        Manager(bus, "/org/freedesktop/UDisks2/Manager", opts)
        Block(bus, BLOCK_PATH, opts)

    mockbus.serve(opts.address, NAME, objects)


if __name__ == "__main__":
    sys.exit(main())
