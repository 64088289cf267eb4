#!/usr/bin/env bash
# Takes pictures of the window "Grafiken" on the DM sample portfolio under a
# virtual display, one per chart, chosen by clicks on its radio buttons as a
# user would: docs/grafik-posten.png, -gattung, -waehrung, -gewinn and
# -spanne. Needs a built tree.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/packages.sh"
falbrix_packages+=(imagemagick x11-utils xdotool)
falbrix_install_packages
program=$root/build/shell/falbrix
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/examples/beispiel-dm.fbq" "$work/beispiel.fbq"
cd "$work"
xvfb-run -a -s "-screen 0 1280x960x24" bash -c '
  set -e
  docs=$1
  "$0" beispiel.fbq & pid=$!
  sleep 5
  main=$(xdotool search --onlyvisible --name "^Falbrix" | head -1)
  xdotool windowfocus --sync "$main"
  eval "$(xdotool getwindowgeometry --shell "$main")"
  # The picture button with the pie, 222,5 in the 344 x 215 dialog units
  # of the main window below its menu bar.
  xdotool mousemove --window "$main" $((WIDTH * 232 / 344)) $((HEIGHT * 15 / 215 + 18)) click 1
  for i in $(seq 20); do
    id=$(xdotool search --onlyvisible --name "^Grafiken\$" 2>/dev/null | head -1) && [ -n "$id" ] && break
    sleep 0.5
  done
  sleep 1
  # The window opens at its template size, 440 x 260 dialog units; the
  # radio buttons keep their places when it grows.
  eval "$(xdotool getwindowgeometry --shell "$id")"
  w0=$WIDTH; h0=$HEIGHT
  xdotool windowsize --sync "$id" 1000 640
  sleep 1
  for chart in "posten 25" "gattung 39" "waehrung 53" "gewinn 71" "spanne 85"; do
    set -- $chart
    xdotool mousemove --window "$id" $((w0 * 14 / 440)) $((h0 * $2 / 260)) click 1
    sleep 1.5
    import -window "$id" "$docs/grafik-$1.png"
  done
  kill $pid' "$program" "$root/docs"
echo "saved $root/docs/grafik-*.png"
