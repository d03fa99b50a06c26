#!/usr/bin/env python3
"""Builds the demo server's content into a folder: the head catalogue, the
player picture, read-me texts and a firmware package (zip with firmware.inf,
.mi4 images and Readme.txt), all from sources in this folder."""
import os
import random
import shutil
import sys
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


def put(out, rel, data=None, source=None):
    target = os.path.join(out, rel)
    os.makedirs(os.path.dirname(target), exist_ok=True)
    if source:
        shutil.copyfile(source, target)
    else:
        with open(target, "wb") as f:
            f.write(data)
    return target


def main(out):
    shutil.copytree(os.path.join(HERE, "www"), out, dirs_exist_ok=True)
    put(out, "images/a20.gif", source=os.path.join(ROOT, "updater/res/pictures/default.gif"))
    for name in ("a20_pre_eng.txt", "a20_post_eng.txt"):
        put(out, "readme/" + name, crlf(os.path.join(HERE, "content", name)))
    a20_package(put(out, "fw/a20/A20_ENG_UMS_EU_1024_v112.zip", b""))


if __name__ == "__main__":
    main(sys.argv[1])
