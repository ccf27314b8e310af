#!/usr/bin/env bash
# Installs what is missing, builds Zentawin and starts it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bash "$here/scripts/setup.sh"
build="$here/build/release"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZW_TESTS=OFF -DZW_BENCH=OFF >/dev/null
cmake --build "$build" --target zentawin

# The program keeps its working tables and settings in the folder it starts
# in (its start folder), so that a school's whole installation is one folder
# it can back up or move; that folder is ~/Zentawin unless ZENTAWIN_HOME says
# otherwise. The files the program ships are copied there once, and never
# over the user's own copies (a language file the user has edited stays as
# it is). Beside each language file goes its pristine copy, with the
# extension INI, from which the language editor recovers a line as shipped;
# that copy follows every new version of the program.
home="${ZENTAWIN_HOME:-$HOME/Zentawin}"
mkdir -p "$home"
if [ -d "$here/data/start" ]; then
  cp -rn "$here/data/start/." "$home/"
  for language in "$here"/data/start/*.IDI; do
    [ -e "$language" ] || continue
    name=$(basename "$language" .IDI)
    cp "$language" "$home/$name.INI.tmp" && mv "$home/$name.INI.tmp" "$home/$name.INI"
  done
fi
cd "$home"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Zentawin is a desktop program and needs a graphical display (X11 or Wayland)."
  echo "No display was found, so it is started briefly on Qt's offscreen platform"
  echo "to show that it comes up; run this again from a desktop session to use it."
  QT_QPA_PLATFORM=offscreen ZENTAWIN_QUIT_AFTER_MS=1500 "$build/app/zentawin"
  exit 0
fi
exec "$build/app/zentawin"
