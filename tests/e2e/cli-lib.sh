# Shared by the corvan-update scripts, on top of e2e-lib.sh:
#   cli_run ARGS...   corvan-update with the same settings as the wizard's runs, stdin from
#                     $cli_input (default: none); stdout in $work/out.log, stderr in $work/err.log,
#                     the exit status in $cli_status and $work/status. Never fails itself.
#   cli_expect N ARGS...  cli_run, then fails unless the status is N.
. "$root/tests/e2e/e2e-lib.sh"

cli_run() {
  cli_status=0
  printf '%s' "${cli_input:-}" | XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config" \
    XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime" \
    CORVAN_WEB_SERVER="${cli_server:-$base}" CORVAN_WORLD="$world/world.json" \
    timeout 120 "$updater" "$@" > "$work/out.log" 2> "$work/err.log" || cli_status=$?
  echo "$cli_status" > "$work/status"   # for a run in the background
  echo "== corvan-update $* -> $cli_status"
  cat "$work/out.log" "$work/err.log"
}

cli_expect() {
  local want="$1"
  shift
  cli_run "$@"
  [ "$cli_status" -eq "$want" ] || { echo "expected exit status $want" >&2; return 1; }
}

# Not a terminal: plain lines only, never a redrawn one.
cli_plain_output() { ! grep -q $'\r' "$work/out.log"; }
