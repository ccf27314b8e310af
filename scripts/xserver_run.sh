#!/usr/bin/env bash
# Runs a command on an X server, as on a user's desktop: Xvfb with one screen
# of a common laptop's 1366 x 768 pixels and a window manager (openbox), with
# Qt's xcb platform. The window tests run here where focus, modality or the
# window manager decide what happens (a modal list over a cell editor, Tab
# between cells, a menu opened by keyboard).
#
#   scripts/xserver_run.sh COMMAND [ARGUMENTS...]
#       a server of the command's own, started before it and ended with it
#   scripts/xserver_run.sh --pool FOLDER COMMAND [ARGUMENTS...]
#       a server of the pool in FOLDER that no other command is using, started
#       when the pool has none free; it stays for the next command (the test
#       programs run by ctest), until `--end-pool FOLDER` or a minute unused
#   scripts/xserver_run.sh --end-pool FOLDER
#       ends the servers of the pool that no command is using
#
# A pooled server is handed on only with no window left on it, so that one
# command sees nothing of the one before (the tests' Qt start puts the
# pointer back where a new server has it). Listing a test program's tests (--gtest_list_tests)
# needs no server. The exit status is the command's. A server of the
# command's own ends with it, or with this script however it ends (a
# watchdog ends it when the script is killed).
set -uo pipefail

# How long the server and the window manager may take to start on a busy
# machine, in seconds, and how long an unused pooled server stays.
start_limit=120
idle_limit=60

pool=""
if [ "${1:-}" = "--pool" ] || [ "${1:-}" = "--end-pool" ]; then
  if [ $# -lt 2 ]; then
    echo "xserver_run: $1 needs a folder" >&2
    exit 2
  fi
  mode=$1
  pool=$2
  shift 2
  if [ "$mode" = "--end-pool" ]; then
    [ -d "$pool" ] || exit 0
    for lockfile in "$pool"/*.lock; do
      [ -e "$lockfile" ] || continue
      slot=${lockfile%.lock}
      (
        # A server still in use (another run of the same tests) is left to
        # its keeper, which ends it once unused.
        flock -n 9 || exit 0
        if [ -f "$slot.server" ]; then
          read -r _ xvfb wm keeper <"$slot.server"
          kill "$keeper" "$wm" "$xvfb" 2>/dev/null
          rm -rf "$slot.server" "$slot.used" "$slot.work"
        fi
      ) 9>>"$lockfile"
    done
    exit 0
  fi
fi

if [ $# -eq 0 ]; then
  echo "usage: xserver_run.sh [--pool FOLDER] COMMAND [ARGUMENTS...]" >&2
  exit 2
fi

for arg in "$@"; do
  if [ "$arg" = "--gtest_list_tests" ]; then
    exec "$@"
  fi
done

for tool in Xvfb openbox xprop flock; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "xserver_run: $tool is missing (scripts/setup.sh installs it)" >&2
    exit 1
  fi
done

# start_server FOLDER: Xvfb and openbox, with their logs and the window
# manager's settings in FOLDER; sets display, xvfb and wm. The lock file
# descriptor of a pooled slot (9) is not passed on to them.
start_server() {
  local work=$1 display_file="$1/display" number="" deadline
  rm -f "$display_file"
  Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp -noreset -nolock \
       3>"$display_file" >"$work/xvfb.log" 2>&1 </dev/null 9>&- &
  xvfb=$!
  # Xvfb writes its display number, then a new line, once it takes clients.
  deadline=$((SECONDS + start_limit))
  while [ $SECONDS -lt $deadline ]; do
    if grep -q . "$display_file" 2>/dev/null && [ "$(tail -c 1 "$display_file" | od -An -c | tr -d ' ')" = '\n' ]; then
      number=$(tr -d '\n' <"$display_file")
      break
    fi
    if ! kill -0 "$xvfb" 2>/dev/null; then break; fi
    sleep 0.025
  done
  if [ -z "$number" ]; then
    echo "xserver_run: Xvfb did not start within ${start_limit} s:" >&2
    cat "$work/xvfb.log" >&2
    kill "$xvfb" 2>/dev/null
    return 1
  fi
  display=":$number"

  # A window manager with no session, no menu and no start-up programs.
  mkdir -p "$work/config/openbox"
  cat >"$work/config/openbox/rc.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number></desktops>
</openbox_config>
EOF
  DISPLAY=$display XDG_CONFIG_HOME="$work/config" \
    openbox --sm-disable --config-file "$work/config/openbox/rc.xml" \
    >"$work/openbox.log" 2>&1 </dev/null 9>&- &
  wm=$!
  # The window manager is up once it has named itself on the root window;
  # the tests need it, so a server without it is a failure, not a start.
  while [ $SECONDS -lt $deadline ]; do
    if DISPLAY=$display xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
      return 0
    fi
    if ! kill -0 "$wm" 2>/dev/null; then break; fi
    sleep 0.025
  done
  echo "xserver_run: openbox did not start within ${start_limit} s:" >&2
  cat "$work/openbox.log" >&2
  kill "$wm" "$xvfb" 2>/dev/null
  return 1
}

# ---- A server of the command's own -------------------------------------------------------

if [ -z "$pool" ]; then
  work=$(mktemp -d "${TMPDIR:-/tmp}/zw-xserver.XXXXXX")
  if ! start_server "$work"; then
    rm -rf "$work"
    exit 1
  fi
  cleanup() {
    kill "$wm" "$xvfb" 2>/dev/null
    wait "$wm" "$xvfb" 2>/dev/null
    rm -rf "$work"
  }
  # Killed without a chance to clean up (a test's time limit), the watchdog
  # still ends the server and the window manager.
  parent=$$
  ( trap '' HUP INT TERM
    while kill -0 "$parent" 2>/dev/null; do sleep 1; done
    kill "$wm" "$xvfb" 2>/dev/null
    rm -rf "$work" ) >/dev/null 2>&1 </dev/null &
  trap 'cleanup; exit 130' INT
  trap 'cleanup; exit 143' TERM

  DISPLAY=$display QT_QPA_PLATFORM=xcb "$@"
  status=$?
  cleanup
  exit "$status"
fi

# ---- A server of the pool -----------------------------------------------------------------

mkdir -p "$pool" || exit 1
pool=$(cd "$pool" && pwd)

# clean DISPLAY: the server answers, its window manager is up and no window
# of an earlier command is left on it.
clean() {
  local clients deadline=$((SECONDS + 10))
  DISPLAY=$1 xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' || return 1
  # The windows of a client that has just ended go as the server notices.
  while :; do
    clients=$(DISPLAY=$1 xprop -root _NET_CLIENT_LIST 2>/dev/null) || return 1
    case "$clients" in
      *0x*) ;;
      *) return 0 ;;
    esac
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.05
  done
}

# The first slot no other command holds; its lock (descriptor 9) is held
# until this script and the command end.
slot=""
for n in $(seq 0 255); do
  exec 9>>"$pool/$n.lock" || exit 1
  if flock -n 9; then
    slot="$pool/$n"
    break
  fi
  exec 9>&-
done
if [ -z "$slot" ]; then
  echo "xserver_run: no free slot in $pool" >&2
  exit 1
fi

display=""
if [ -f "$slot.server" ]; then
  read -r display xvfb wm keeper <"$slot.server"
  if ! kill -0 "$xvfb" "$wm" 2>/dev/null || ! clean "$display"; then
    kill "$keeper" "$wm" "$xvfb" 2>/dev/null
    rm -f "$slot.server"
    display=""
  fi
fi
if [ -z "$display" ]; then
  rm -rf "$slot.work"
  mkdir -p "$slot.work" || exit 1
  start_server "$slot.work" || exit 1
  touch "$slot.used"
  # The keeper ends the server once nobody has used it for a while, or the
  # pool's folder is gone; it takes the slot's lock to do so, so that no
  # command starts on a server being ended.
  ( trap '' HUP INT
    trap 'kill "$wm" "$xvfb" 2>/dev/null; exit 0' TERM
    while sleep 1; do
      if ! kill -0 "$xvfb" "$wm" 2>/dev/null || [ ! -d "$pool" ]; then
        kill "$wm" "$xvfb" 2>/dev/null
        exit 0
      fi
      (
        flock -n 8 || exit 1
        used=$(stat -c %Y "$slot.used" 2>/dev/null || echo 0)
        [ $(( $(date +%s) - used )) -lt "$idle_limit" ] && exit 1
        kill "$wm" "$xvfb" 2>/dev/null
        rm -rf "$slot.server" "$slot.used" "$slot.work"
        exit 0
      ) 8>>"$slot.lock" && exit 0
    done ) >/dev/null 2>&1 </dev/null 9>&- &
  keeper=$!
  disown "$keeper" 2>/dev/null
  disown "$wm" 2>/dev/null
  disown "$xvfb" 2>/dev/null
  echo "$display $xvfb $wm $keeper" >"$slot.server"
fi

touch "$slot.used"
DISPLAY=$display QT_QPA_PLATFORM=xcb "$@"
status=$?
touch "$slot.used"
exit "$status"
