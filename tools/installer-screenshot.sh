#!/usr/bin/env bash
# Runs the installer from a copy of the distribution folder under a virtual
# display, with a temporary home, and saves a picture of the copy dialog in
# the middle of its work (default: docs/installer-copy.png). One source file
# is a named pipe that holds the copy until the picture is taken.
# Needs a built tree (./run or ./test); installs the screen tools it lacks.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/packages.sh"
falbrix_packages+=(imagemagick x11-utils xdotool)
falbrix_install_packages
out=${1:-$root/docs/installer-copy.png}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"
cp -a "$root/build/dist" "$work/dist"
for i in $(seq -w 1 14); do head -c 4096 /dev/urandom > "$work/dist/DATEN$i.DAT"; done
# The pipe should come about two thirds into the folder's order.
for i in $(seq 1 200); do
  mkfifo "$work/dist/WARTE$i.DAT"
  position=$(ls -U "$work/dist" | grep -n "^WARTE$i.DAT$" | cut -d: -f1)
  total=$(ls -U "$work/dist" | wc -l)
  if [ $((position * 100 / total)) -ge 55 ] && [ $((position * 100 / total)) -le 80 ]; then
    pipe="$work/dist/WARTE$i.DAT"
    break
  fi
  rm "$work/dist/WARTE$i.DAT"
done
export HOME=$work/home XDG_DATA_HOME=$work/home/.local/share XDG_CONFIG_HOME=$work/home/.config
# Without a window manager nothing gives the keyboard focus: each window gets
# it by name before its keys.
timeout 120 xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  set -e
  keys() { id=$(xdotool search --sync --name "$1" | head -1); xdotool windowfocus --sync "$id"; sleep 0.5; xdotool key "$2"; sleep 1; }
  "$0/install" & pid=$!
  keys "^Automatische Installation" alt+i   # "&Installation starten"
  keys "^Falbrix 1.0$" Return                # "Quellaufwerk" A:\
  keys "^Falbrix 1.0$" Return                # "Zielverzeichnis" C:\FALBRIX\
  keys "^Kopieren$" Return; sleep 1          # Start: the copy waits at the pipe
  import -window "$(xdotool search --name "^Kopieren$" | head -1)" "$1"
  echo > "$2"; sleep 2                       # the rest is copied
  kill $pid 2>/dev/null || true' "$work/dist" "$out" "$pipe"
echo "saved $out"
