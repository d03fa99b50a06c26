# Shared by the end-to-end scripts: a served copy of the demo content and a
# copy of the demo world in $work, and one autopilot run of the updater.
#   e2e_begin ROOT UPDATER WORK [SCRAMBLER]   sets $base, $world (the copied world folder)
#   e2e_world PYTHON                          edits $world/world.json; `w` is the document
#   e2e_run                                   the updater to its end; the log is $work/run.log
#   e2e_run_until REGEX                       the updater until its log has a line matching REGEX
#   e2e_start, e2e_wait_for REGEX, e2e_finish  the same in steps, to act on the running updater:
#   e2e_send world|autopilot LINE              a control line ("fault ID NAME off", "press 1017")
set -euo pipefail

e2e_begin() {
  root="$1" updater="$2" work="$3"
  rm -rf "$work" && mkdir -p "$work"
  trap '"$root/tools/demo/serve" stop "$work/server" || true' EXIT
  if [ -n "${4:-}" ]; then export CORVAN_SCRAMBLE="$4"; fi
  base="$("$root/tools/demo/serve" start "$work/server")"
  world="$work/world"
  mkdir -p "$world" && cp -r "$root/tools/demo/." "$world/"
  for d in cache config data runtime; do mkdir -p "$work/$d"; done
  chmod 700 "$work/runtime"
}

e2e_world() {
  python3 - "$world/world.json" "$1" <<'PY'
import json, sys
path, code = sys.argv[1], sys.argv[2]
with open(path) as f:
    w = json.load(f)
exec(code)
with open(path, "w") as f:
    json.dump(w, f, indent=1)
PY
}

# Only the named player plugged: of each kind the demo world lists.
e2e_plug_only() {
  e2e_world "
for section in ('volumes', 'mtpPlayers', 'legacyPlayers', 'bulkPlayers'):
    for p in w.get(section, []):
        p['plugged'] = p['id'] == '$1'
"
}

e2e_updater() {
  CORVAN_WORLD_CONTROL="$work/world.fifo" CORVAN_AUTOPILOT_CONTROL="$work/autopilot.fifo" \
  XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime" \
  CORVAN_WEB_SERVER="$base" CORVAN_WORLD="$world/world.json" CORVAN_AUTOPILOT=1 QT_QPA_PLATFORM=offscreen \
    timeout 120 "$updater" > "$work/run.log" 2>&1
}

e2e_run() {
  local rc=0
  e2e_updater || rc=$?
  cat "$work/run.log"
  return $rc
}

e2e_start() {
  : > "$work/run.log"
  e2e_updater & e2e_pid=$!
}

# Fails when the updater ends, or two minutes pass, before its log matches.
e2e_wait_for() {
  for _ in $(seq 1200); do
    if grep -qE "$1" "$work/run.log"; then return 0; fi
    kill -0 "$e2e_pid" 2>/dev/null || break
    sleep 0.1
  done
  grep -qE "$1" "$work/run.log"
}

e2e_finish() {
  local rc=0
  wait "$e2e_pid" || rc=$?
  cat "$work/run.log"
  return $rc
}

e2e_send() {
  local fifo="$work/$1.fifo"
  for _ in $(seq 100); do [ -p "$fifo" ] && break; sleep 0.1; done
  [ -p "$fifo" ] && echo "$2" > "$fifo"
}

# For pages the autopilot does not leave: the program is ended once the page shows.
e2e_run_until() {
  local rc=0
  e2e_start
  e2e_wait_for "$1" || rc=1
  kill "$e2e_pid" 2>/dev/null || true
  e2e_finish || true
  return $rc
}

# The bytes the server holds for a package member.
e2e_member() {
  python3 -c 'import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))' \
    "$work/server/docroot/$1" "$2"
}
