#!/usr/bin/env bash
# Takes pictures of entry dialogs on the sample portfolio under a virtual
# display, driven by keys as a user would: KAUFEN (docs/kaufen.png) and the
# sale balance VAUSW (docs/vausw.png). Needs a built tree.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/packages.sh"
falbrix_packages+=(imagemagick x11-utils xdotool)
falbrix_install_packages
program=$root/build/shell/falbrix
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/examples/beispiel.fbq" "$work/"
cd "$work"
xvfb-run -a -s "-screen 0 1280x960x24" bash -c '
  set -e
  docs=$1
  shoot() {  # window title, picture
    for i in $(seq 20); do
      id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1) && [ -n "$id" ] && break
      sleep 0.5
    done
    sleep 1
    import -window "$id" "$2"
  }
  "$0" beispiel.fbq & pid=$!
  sleep 5
  main=$(xdotool search --onlyvisible --name "^Falbrix" | head -1)
  xdotool windowfocus --sync "$main"
  # Wertpapiere > Kaufen, a share in US-Dollar
  xdotool key alt+w k
  sleep 1
  xdotool type "Siemens"; xdotool key Tab Tab; xdotool type "723610"
  xdotool key Tab; xdotool type "Sparkasse"; xdotool key Tab; xdotool type "100"
  xdotool key Tab; sleep 1; xdotool key Down Return; sleep 1
  xdotool key Tab; xdotool type "650"; xdotool key Tab; xdotool type "25"
  xdotool key Tab Tab; xdotool type "700"
  shoot "Wertpapier-Daten eingeben" "$docs/kaufen.png"
  xdotool key Escape; sleep 1; xdotool key n; sleep 1
  # Wertpapiere > Verkaufen the first position, 0 fees
  xdotool key alt+w v
  sleep 1
  xdotool key Tab Tab Tab; xdotool type "0"; xdotool key Return; sleep 1; xdotool key j
  shoot "Verkaufsbilanz" "$docs/vausw.png"
  xdotool key Return
  kill $pid' "$program" "$root/docs"
echo "saved docs/kaufen.png and docs/vausw.png"
