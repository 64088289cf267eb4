#!/usr/bin/env bash
# Takes pictures of the windows "Wertentwicklung" (docs/wertentwicklung.png)
# and "Kursverlauf" of Coca-Cola (docs/kursverlauf.png) on the Euro sample
# portfolio under a virtual display, opened by keys and clicks as a user
# would. The folder gets the currency table in Euro and the price archive
# `falbrix-sample --archive` writes; the program sees 16.12.26 as today
# (faketime), the day the sample's other pictures show. Needs a built tree.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/packages.sh"
falbrix_packages+=(imagemagick x11-utils xdotool faketime)
falbrix_install_packages
build=$root/build
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/examples/beispiel.fbq" "$work/beispiel.fbq"
cd "$work"
# The folder's table changed over to the Euro, as the program offers at the load.
echo '[{"message": "yes"}]' > euro.json
"$build/tools/falbrix-cli" play beispiel.fbq euro.json --today 16.12.26 >/dev/null
"$build/tools/falbrix-sample" --archive Kursarchiv.db
xvfb-run -a -s "-screen 0 1280x960x24" bash -c '
  set -e
  docs=$1
  find_window() {  # window title
    for i in $(seq 20); do
      id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1) && [ -n "$id" ] && break
      sleep 0.5
    done
    echo "$id"
  }
  faketime "2026-12-16 12:00:00" "$0" beispiel.fbq & pid=$!
  sleep 5
  main=$(xdotool search --onlyvisible --name "^Falbrix" | head -1)
  xdotool windowfocus --sync "$main"
  eval "$(xdotool getwindowgeometry --shell "$main")"
  mw=$WIDTH; mh=$HEIGHT
  # Depot > Wertentwicklung, the last item of the menu; the window grows to show more.
  # "&Datei" and "&Depot" share their letter: from the first menu two to the right.
  xdotool key alt+d Right Right Up Return
  id=$(find_window "Wertentwicklung")
  xdotool windowmove --sync "$id" 0 0
  xdotool windowsize --sync "$id" 1100 640
  sleep 1.5
  import -window "$id" "$docs/wertentwicklung.png"
  xdotool key Escape; sleep 1
  # Coca-Cola (line 1 of the 344 x 215 dialog units below the menu bar), its
  # analysis, and there the button "Kursverlauf" at 227,188 of 332 x 204.
  xdotool mousemove --window "$main" $((mw * 60 / 344)) $((mh * 56 / 215 + 18)) click 1
  sleep 1
  xdotool key alt+w e Return
  id=$(find_window "Einzelposten-Analyse")
  sleep 1
  eval "$(xdotool getwindowgeometry --shell "$id")"
  xdotool mousemove --window "$id" $((WIDTH * 227 / 332)) $((HEIGHT * 188 / 204)) click 1
  id=$(find_window "Kursverlauf")
  xdotool windowmove --sync "$id" 0 0
  xdotool windowsize --sync "$id" 1000 560
  sleep 1.5
  import -window "$id" "$docs/kursverlauf.png"
  xdotool key Escape; sleep 0.5; xdotool key Escape
  kill $pid' "$build/shell/falbrix" "$root/docs"
echo "saved docs/wertentwicklung.png and docs/kursverlauf.png"
