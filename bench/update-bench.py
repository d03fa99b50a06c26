#!/usr/bin/env python3
"""The whole mass-storage update of the demo world, as users feel it.

  update-bench.py update ROOT BIN WORK SIZE_MB ROUNDS
      corvan-update updates the demo's A20 with a SIZE_MB package from nginx on
      loopback (download, room check, extraction, install onto the simulated
      player), against the same steps done by the tools in the same run:
      curl -o, unzip -o, cp of the files to the player's folder, one sync.
      Last line: "update: ratio X.XX (ours/tools) ...".
  update-bench.py memory ROOT BIN WORK SIZE_MB[,SIZE_MB...] ROUNDS
      The updater's peak resident memory over the same run, from the kernel's
      accounting of the finished process, for each package size.
      Last line: "memory: peak X MB ...".

The command line has no page pacing; the wizard paces each install step
(kInstallPacingMs), which is reported apart and never part of the ratio.
"""
import os
import shutil
import statistics
import subprocess
import sys
import time
import zipfile

INSTALL_PACING_S = 0.2
PACKAGE = "fw/a20/A20_ENG_UMS_EU_1024_v112.zip"
# Where the package's files go on the player (its firmware.inf, COPY_FILES).
PLACED = {"a20boot.mi4": "SYSTEM/a20boot.mi4", "a20sys.mi4": "SYSTEM/DATA/a20sys.mi4",
          "version.inf": "SYSTEM/version.inf"}
PROGRAM_FOLDERS = ("/usr/lib/x86_64-linux-gnu", "/usr/lib", "/usr/bin")


def crlf(path):
    with open(path, "rb") as f:
        return f.read().replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")


def program_data(size):
    """This machine's programs and libraries, in a fixed order: real, compressible firmware-like data."""
    out, total = [], 0
    for folder in PROGRAM_FOLDERS:
        for dirpath, dirnames, filenames in sorted(os.walk(folder)):
            dirnames.sort()
            for name in sorted(filenames):
                path = os.path.join(dirpath, name)
                if os.path.islink(path) or not os.path.isfile(path):
                    continue
                try:
                    with open(path, "rb") as f:
                        data = f.read(size - total)
                except OSError:
                    continue
                out.append(data)
                total += len(data)
                if total >= size:
                    return b"".join(out)
    sys.exit("not enough program data on this machine")


def make_package(root, path, size_mb):
    demo = os.path.join(root, "tools/demo/content")
    with zipfile.ZipFile(path + ".part", "w", zipfile.ZIP_DEFLATED, compresslevel=6) as z:
        z.writestr("firmware.inf", crlf(os.path.join(demo, "a20-firmware.inf")))
        z.writestr("a20boot.mi4", program_data(64 * 1024))
        z.writestr("a20sys.mi4", program_data(size_mb << 20))
        z.writestr("version.inf", crlf(os.path.join(demo, "a20-version.inf")))
    os.rename(path + ".part", path)


class Setup:
    """The demo server with the big package, and a pristine copy of the demo world."""

    def __init__(self, root, bindir, work):
        self.root, self.bindir, self.work = root, bindir, work
        self.server = os.path.join(work, "server")
        env = dict(os.environ, CORVAN_DEMO_PROGRAMS=bindir)
        self.base = subprocess.run([os.path.join(root, "tools/demo/serve"), "start", self.server], env=env,
                                   check=True, capture_output=True, text=True).stdout.strip()
        self.pristine = os.path.join(work, "world-pristine")
        shutil.rmtree(self.pristine, ignore_errors=True)
        shutil.copytree(os.path.join(root, "tools/demo"), self.pristine)
        self.world = os.path.join(work, "world")

    def serve_package(self, size_mb):
        package = os.path.join(self.work, "package-%d.zip" % size_mb)
        # Made by a process of its own: a child forked from a big parent would
        # inherit its resident size in the kernel's peak figure.
        if not os.path.exists(package):
            subprocess.run([sys.executable, __file__, "package", self.root, package, str(size_mb)], check=True)
        served = os.path.join(self.server, "docroot", PACKAGE)
        shutil.copyfile(package, served)   # not a link: the next server start rewrites the served file
        return package

    def fresh_world(self):
        shutil.rmtree(self.world, ignore_errors=True)
        shutil.copytree(self.pristine, self.world)
        for name in ("cache", "config", "data"):
            shutil.rmtree(os.path.join(self.work, name), ignore_errors=True)
        return os.path.join(self.world, "volumes/a20")

    def stop(self):
        subprocess.run([os.path.join(self.root, "tools/demo/serve"), "stop", self.server], capture_output=True)


def run_ours(setup):
    """Seconds, peak resident kB, install steps of one corvan-update run."""
    setup.fresh_world()
    runtime = os.path.join(setup.work, "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    env = dict(os.environ, XDG_CACHE_HOME=os.path.join(setup.work, "cache"),
               XDG_CONFIG_HOME=os.path.join(setup.work, "config"), XDG_DATA_HOME=os.path.join(setup.work, "data"),
               XDG_RUNTIME_DIR=runtime, CORVAN_WEB_SERVER=setup.base,
               CORVAN_WORLD=os.path.join(setup.world, "world.json"), LC_ALL="C.UTF-8")
    log = os.path.join(setup.work, "ours.log")
    with open(log, "w") as out:
        start = time.monotonic()
        child = subprocess.Popen([os.path.join(setup.bindir, "corvan-update"), "update"], stdin=subprocess.DEVNULL,
                                 stdout=out, stderr=subprocess.STDOUT, env=env)
        _, status, usage = os.wait4(child.pid, 0)
        seconds = time.monotonic() - start
    text = open(log).read()
    if os.waitstatus_to_exitcode(status) != 0 or "Updated Corvan A20" not in text:
        sys.exit("corvan-update failed:\n" + text)
    steps = sum(1 for line in text.splitlines() if line.startswith("install: step "))
    return seconds, usage.ru_maxrss, steps


def run_tools(setup, url):
    """Seconds of the same steps done by the tools."""
    player = setup.fresh_world()
    download = os.path.join(setup.work, "tools.zip")
    unpacked = os.path.join(setup.work, "tools-unpacked")
    shutil.rmtree(unpacked, ignore_errors=True)
    start = time.monotonic()
    subprocess.run(["curl", "-s", "-f", "-o", download, url], check=True)
    subprocess.run(["unzip", "-o", "-q", download, "-d", unpacked], check=True)
    for member, target in PLACED.items():
        os.makedirs(os.path.dirname(os.path.join(player, target)), exist_ok=True)
        subprocess.run(["cp", os.path.join(unpacked, member), os.path.join(player, target)], check=True)
    subprocess.run(["sync"], check=True)
    seconds = time.monotonic() - start
    os.remove(download)
    shutil.rmtree(unpacked)
    return seconds


def check_placed(setup, package):
    player = os.path.join(setup.world, "volumes/a20")
    with zipfile.ZipFile(package) as z:
        for member, target in PLACED.items():
            if z.getinfo(member).file_size != os.path.getsize(os.path.join(player, target)):
                sys.exit("the player's %s is not the package's" % target)


def update(setup, size_mb, rounds):
    package = setup.serve_package(size_mb)
    ours, tools, steps = [], [], 0
    for i in range(rounds):
        seconds, _, steps = run_ours(setup)
        check_placed(setup, package)
        ours.append(seconds)
        tools.append(run_tools(setup, setup.base + "/" + PACKAGE))
        print("round %d: ours %.3f s, tools %.3f s" % (i + 1, ours[-1], tools[-1]), flush=True)
    a, b = statistics.median(ours), statistics.median(tools)
    print("update: ratio %.2f (ours/tools) ours %.3f s, tools %.3f s (curl, unzip, cp, sync), median of %d rounds, "
          "%d MB package; the wizard's pacing would add %.1f s (%d install steps of %d ms), not counted"
          % (a / b, a, b, rounds, size_mb, steps * INSTALL_PACING_S, steps, INSTALL_PACING_S * 1000))


def memory(setup, sizes, rounds):
    peaks = []
    for size_mb in sizes:
        setup.serve_package(size_mb)
        kb = statistics.median(run_ours(setup)[1] for _ in range(rounds))
        peaks.append((size_mb, kb / 1024))
        print("package %d MB: peak resident memory %.1f MB" % (size_mb, kb / 1024), flush=True)
    print("memory: peak %.1f MB (goal 64 MB) %s, median of %d runs each"
          % (max(p for _, p in peaks), ", ".join("%.1f MB with a %d MB package" % (p, s) for s, p in peaks), rounds))


def main():
    if sys.argv[1:2] == ["package"]:
        return make_package(sys.argv[2], sys.argv[3], int(sys.argv[4]))
    if len(sys.argv) != 7 or sys.argv[1] not in ("update", "memory"):
        sys.exit(__doc__)
    mode, root, bindir, work, sizes, rounds = sys.argv[1:]
    os.makedirs(work, exist_ok=True)
    setup = Setup(root, bindir, work)
    try:
        if mode == "update":
            update(setup, int(sizes), int(rounds))
        else:
            memory(setup, [int(s) for s in sizes.split(",")], int(rounds))
    finally:
        setup.stop()


if __name__ == "__main__":
    main()
