#!/usr/bin/env bash
# Starts Falbrix under a virtual display with the sample portfolio loaded and
# saves a picture of its main window (default: docs/main-window.png).
# Needs a built tree (./run or ./test); installs the screen tools it lacks.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/packages.sh"
falbrix_packages+=(imagemagick x11-utils)
falbrix_install_packages
out=${1:-$root/docs/main-window.png}
program=$root/build/shell/falbrix
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/examples/beispiel-dm.fbq" "$work/beispiel.fbq"
cd "$work"
xvfb-run -a -s "-screen 0 1280x960x24" bash -c '
  "$0" beispiel.fbq & pid=$!
  sleep 5
  id=$(xwininfo -root -tree | awk "/\"Falbrix/ {print \$1; exit}")
  if [ -n "$id" ]; then import -window "$id" "$1"; else import -window root "$1"; fi
  kill $pid' "$program" "$out"
echo "saved $out"
