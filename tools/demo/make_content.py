#!/usr/bin/env python3
"""Builds the demo server's content into a folder: the head catalogue, the
player picture, read-me texts and a firmware package per demo player (zip with
firmware.inf and images), all from sources in this folder; and the
launcher's update server, which offers the programs of the folder
CORVAN_DEMO_PROGRAMS one version higher, signed with the key CORVAN_DEMO_KEY.

    make_content.py OUT [SCRAMBLER]

The legacy player's package holds a container made by SCRAMBLER (the
corvan_scramble tool); without it that package is left out."""
import hashlib
import os
import random
import re
import struct
import shutil
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def image(name, size):
    rng = random.Random(name)   # the same bytes every run
    return bytes(rng.getrandbits(8) for _ in range(size))


def crlf(path):
    with open(path, "rb") as f:
        return f.read().replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")


def a20_package(path):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("firmware.inf", crlf(os.path.join(HERE, "content", "a20-firmware.inf")))
        z.writestr("a20boot.mi4", image("a20boot", 64 * 1024))
        z.writestr("a20sys.mi4", image("a20sys", 512 * 1024))
        z.writestr("a20burn.mi4", image("a20burn", 16 * 1024))
        z.writestr("version.inf", crlf(os.path.join(HERE, "content", "a20-version.inf")))
        z.writestr("Readme.txt", crlf(os.path.join(HERE, "content", "a20_post_eng.txt")))


def mtp_package(path, inf="z30-firmware.inf", members=(("z30fw", 96), ("z30res", 32))):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("firmware.inf", crlf(os.path.join(HERE, "content", inf)))
        for name, kib in members:
            z.writestr(name + ".bin", image(name, kib * 1024))


# Whole 500-byte units, so the image the player receives is the image itself.
R10_IMAGE_BYTES = 64 * 500


def legacy_package(path, scrambler):
    with tempfile.TemporaryDirectory() as tmp:
        plain, container = os.path.join(tmp, "r10.img"), os.path.join(tmp, "r10.ovx")
        with open(plain, "wb") as f:
            f.write(image("r10", R10_IMAGE_BYTES))
        subprocess.run([scrambler, plain, container], check=True)
        with open(container, "rb") as f:
            scrambled = f.read()
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("firmware.inf", crlf(os.path.join(HERE, "content", "r10-firmware.inf")))
        z.writestr("r10_v107.ovx", scrambled)


def bulk_package(path):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("firmware.inf", crlf(os.path.join(HERE, "content", "t10-firmware.inf")))
        z.writestr("t10_v110.bin", image("t10", 24 * 1024 + 17))


def put(out, rel, data=None, source=None):
    target = os.path.join(out, rel)
    os.makedirs(os.path.dirname(target), exist_ok=True)
    if source:
        shutil.copyfile(source, target)
    else:
        with open(target, "wb") as f:
            f.write(data)
    return target


def build_version():
    with open(os.path.join(ROOT, "CMakeLists.txt")) as f:
        return [int(p) for p in re.search(r"project\(Corvan VERSION ([0-9.]+)", f.read()).group(1).split(".")]


def version_note(parts):
    """The programs' version note (owner "Corvan", type 1, four 16-bit parts)."""
    return struct.pack("<III", 7, 8, 1) + b"Corvan\0\0" + struct.pack("<4H", *parts)


def raised_program(source, target, old, new):
    """A copy of a built program whose version note says `new`: the newer build the server offers."""
    with open(source, "rb") as f:
        data = f.read()
    if data.count(version_note(old)) != 1:
        sys.exit("make_content: no single version note in " + source)
    with open(target, "wb") as f:
        f.write(data.replace(version_note(old), version_note(new)))


def signed(path, signer, key):
    subprocess.run([signer, "sign", key, path], check=True, stdout=subprocess.DEVNULL)
    with open(path, "rb") as f:
        return f.read()


def list_line(name, version, mode, data):
    md5 = hashlib.md5(data).hexdigest().upper()
    return "0|%s|%s|0|$INSTDIR|./|%d|0|0|%s||0|%d\r\n" % (name, version, mode, md5, len(data))


def launcher_content(out, programs, key):
    """The self-update server: its host list and, given the built programs
    and a signing key, an update list offering them one version higher,
    signed, with a "registry.update" that records the new version."""
    put(out, "update/dock/host/dock3.inf", crlf(os.path.join(HERE, "content", "dock3.inf")))
    folder = "update/firmwareupdater/xp/eng/"
    signer = os.path.join(programs or "", "corvan-sign")
    if not (programs and key and os.path.isfile(signer)):
        put(out, folder + "update.inf", b"")
        return
    old = build_version()
    new = old[:3] + [old[3] + 1]
    version = ".".join(map(str, new))
    lines = ""
    for name in ("CorvanFirmwareUpdater", "FwLauncher"):
        target = put(out, folder + name + ".exe", b"")
        raised_program(os.path.join(programs, name), target, old, new)
        lines += list_line(name + ".exe", version, 0, signed(target, signer, key))
    registry = put(out, folder + "registry.update",
                   ("1|registry.update|1|Software\\Corvan\\Corvan Firmware Updater|0|version|%s|0\r\n" % version).encode())
    lines += list_line("registry.update", "1.0.0.0", 2, signed(registry, signer, key))
    put(out, folder + "update.inf", lines.encode())


def main(out, scrambler=None):
    shutil.copytree(os.path.join(HERE, "www"), out, dirs_exist_ok=True)
    put(out, "images/a20.gif", source=os.path.join(HERE, "content", "a20.gif"))
    for name in ("a20_pre_eng.txt", "a20_post_eng.txt"):
        put(out, "readme/" + name, crlf(os.path.join(HERE, "content", name)))
    a20_package(put(out, "fw/a20/A20_ENG_UMS_EU_1024_v112.zip", b""))
    mtp_package(put(out, "fw/z30/Z30_MTP_EU_v302.zip", b""))
    # The Z30's mode changes: to MSC(UMS) and to MTP(PFD).
    mtp_package(put(out, "fw/z30/Z30_MSC_EU_v301.zip", b""), "z30-msc-firmware.inf", (("z30msc", 64),))
    mtp_package(put(out, "fw/z30/Z30_PFD_EU_v302.zip", b""), "z30-pfd-firmware.inf", (("z30pfd", 64),))
    bulk_package(put(out, "fw/t10/T10_v110.zip", b""))
    launcher_content(out, os.environ.get("CORVAN_DEMO_PROGRAMS"), os.environ.get("CORVAN_DEMO_KEY"))
    if scrambler:
        target = put(out, "fw/r10/R10_v107.zip", b"")
        try:
            legacy_package(target, scrambler)
        except (OSError, subprocess.CalledProcessError):
            os.remove(target)   # an empty zip would be served as the package
            raise
    else:
        print("make_content: no scrambler given, the R10 package is left out", file=sys.stderr)


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        sys.exit("usage: make_content.py OUT [SCRAMBLER]")
    main(*sys.argv[1:])
