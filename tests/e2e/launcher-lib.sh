# Shared by the launcher's end-to-end scripts: the demo server with the built
# programs offered one version higher, and an install folder holding the
# current ones, as a user's machine has them.
#   launcher_begin ROOT LAUNCHER WORK   sets $install, $offered (the served folder), $base, $port
#   fw_launcher [ARGS]                  the installed launcher; its output is in $work/run.log
#   md5 FILE
. "$(dirname "${BASH_SOURCE[0]}")/e2e-lib.sh"

launcher_begin() {
  local root="$1" launcher="$2"
  work="$3"
  bin="$(dirname "$launcher")"
  export CORVAN_DEMO_PROGRAMS="$bin"
  e2e_begin "$root" "$bin/CorvanFirmwareUpdater" "$work"
  port="${base##*:}"
  offered="$work/server/docroot/update/firmwareupdater/xp/eng"
  export CORVAN_SIGNING_KEY="$("$root/tools/demo/serve" key "$work/server")"
  install="$work/install"
  "$root/tools/demo/install-programs" "$bin" "$install"
  e2e_world "
w['folders'] = dict(w.get('folders', {}), install='$install')
w['registry'][0]['values']['ProgramPath'] = '$install/CorvanFirmwareUpdater'
"
}

fw_launcher() {
  XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime" \
  CORVAN_WORLD="$world/world.json" CORVAN_UPDATE_HOST="${update_host:-127.0.0.1:$port}" QT_QPA_PLATFORM=offscreen \
    timeout 120 "$install/FwLauncher" "$@" > "$work/run.log" 2>&1
}

md5() { md5sum < "$1" | cut -d' ' -f1; }
