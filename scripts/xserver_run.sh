#!/usr/bin/env bash
# Runs a command on an X server of its own, as on a user's desktop: Xvfb with
# one screen of a common laptop's 1366 x 768 pixels and a window manager
# (openbox), with Qt's xcb platform. The window tests run here where focus,
# modality or the window manager decide what happens (a modal list over a
# cell editor, Tab between cells, a menu opened by keyboard); each run has
# its own display, so that test programs still run side by side.
#
#   scripts/xserver_run.sh COMMAND [ARGUMENTS...]
#
# The exit status is the command's. The server and the window manager end
# with the command, or with this script however it ends (a watchdog ends
# them when the script is killed).
set -uo pipefail

for tool in Xvfb openbox xprop; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "xserver_run: $tool is missing (scripts/setup.sh installs it)" >&2
    exit 1
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/zw-xserver.XXXXXX")
display_file="$work/display"

Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp -noreset -nolock \
     3>"$display_file" >"$work/xvfb.log" 2>&1 &
xvfb=$!

# Xvfb writes its display number, then a new line, once it takes clients.
number=""
for _ in $(seq 1 400); do
  if grep -q . "$display_file" 2>/dev/null && [ "$(tail -c 1 "$display_file" | od -An -c | tr -d ' ')" = '\n' ]; then
    number=$(tr -d '\n' <"$display_file")
    break
  fi
  if ! kill -0 "$xvfb" 2>/dev/null; then break; fi
  sleep 0.025
done
if [ -z "$number" ]; then
  echo "xserver_run: Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  kill "$xvfb" 2>/dev/null
  rm -rf "$work"
  exit 1
fi
export DISPLAY=":$number"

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
XDG_CONFIG_HOME="$work/config" openbox --sm-disable --config-file "$work/config/openbox/rc.xml" \
  >"$work/openbox.log" 2>&1 &
wm=$!

# The window manager is up once it has named itself on the root window.
for _ in $(seq 1 400); do
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then break; fi
  if ! kill -0 "$wm" 2>/dev/null; then break; fi
  sleep 0.025
done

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
  rm -rf "$work" ) >/dev/null 2>&1 &
trap 'cleanup; exit 130' INT
trap 'cleanup; exit 143' TERM

QT_QPA_PLATFORM=xcb "$@"
status=$?
cleanup
exit "$status"
