#!/usr/bin/env python3
"""Start time as users feel it: from the start of CorvanFirmwareUpdater to its
first page drawn and saved (CORVAN_SNAPSHOT, up to the line that reports the
picture), with the maker's server reachable and with a server that refuses
connections, against a minimal Qt Widgets program that opens one window and
saves it the same way, in the same run.

  start-bench.py ROOT BIN WORK ROUNDS
Last line: "start: ratio X.XX (ours/minimal Qt) ...".
"""
import os
import shutil
import socket
import statistics
import subprocess
import sys
import time


def free_port():
    """A loopback port nobody listens on: connections to it are refused."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def timed(args, env, picture):
    """Seconds from the start to the line that reports the saved picture: what
    the program does after it (its teardown) is not part of its start."""
    if os.path.exists(picture):
        os.remove(picture)
    start = time.monotonic()
    child = subprocess.Popen(args, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True)
    seconds = None
    for line in child.stdout:
        if line.startswith("snapshot: "):
            seconds = time.monotonic() - start
            break
    rest, errors = child.communicate()
    if child.returncode != 0 or seconds is None or not os.path.exists(picture):
        sys.exit("%s did not save its window:\n%s%s" % (args[0], rest, errors))
    return seconds


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    root, bindir, work, rounds = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    os.makedirs(work, exist_ok=True)
    world = os.path.join(work, "world")
    shutil.rmtree(world, ignore_errors=True)
    shutil.copytree(os.path.join(root, "tools/demo"), world)
    server = os.path.join(work, "server")
    base = subprocess.run([os.path.join(root, "tools/demo/serve"), "start", server], check=True,
                          capture_output=True, text=True, env=dict(os.environ, CORVAN_DEMO_PROGRAMS=bindir)).stdout.strip()
    runtime = os.path.join(work, "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    picture = os.path.join(work, "first-page.png")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", LC_ALL="C.UTF-8", XDG_RUNTIME_DIR=runtime,
               XDG_CACHE_HOME=os.path.join(work, "cache"), XDG_CONFIG_HOME=os.path.join(work, "config"),
               XDG_DATA_HOME=os.path.join(work, "data"), CORVAN_WORLD=os.path.join(world, "world.json"),
               CORVAN_SNAPSHOT=picture)
    ours_args = [os.path.join(bindir, "CorvanFirmwareUpdater")]
    minimal_args = [os.path.join(bindir, "bench_minimal-window"), picture]
    cases = {"reachable": dict(env, CORVAN_WEB_SERVER=base),
             "refusing": dict(env, CORVAN_WEB_SERVER="http://127.0.0.1:%d" % free_port())}
    times = {name: [] for name in cases}
    minimal = []
    try:
        for i in range(rounds):
            for name, case_env in cases.items():
                times[name].append(timed(ours_args, case_env, picture))
            minimal.append(timed(minimal_args, env, picture))
            print("round %d: reachable %.3f s, refusing %.3f s, minimal Qt %.3f s"
                  % (i + 1, times["reachable"][-1], times["refusing"][-1], minimal[-1]), flush=True)
    finally:
        subprocess.run([os.path.join(root, "tools/demo/serve"), "stop", server], capture_output=True)
    # Each round's ratio compares runs made side by side: the machine's slow and
    # fast spells, which move whole rounds, then cancel out.
    def ratio(name):
        return statistics.median(ours / floor for ours, floor in zip(times[name], minimal))
    floor = statistics.median(minimal)
    reach, refuse = statistics.median(times["reachable"]), statistics.median(times["refusing"])
    print("start: ratio %.2f (ours/minimal Qt) server reachable %.3f s, refusing %.3f s (ratio %.2f), "
          "minimal Qt %.3f s, medians of %d rounds, each round's ratio from its own runs"
          % (ratio("reachable"), reach, refuse, ratio("refusing"), floor, rounds))


if __name__ == "__main__":
    main()
