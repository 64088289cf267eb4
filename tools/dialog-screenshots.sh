#!/usr/bin/env bash
# Takes pictures of dialogs on the sample portfolio under a virtual display,
# driven by keys and clicks as a user would: the balance BILANZ
# (docs/bilanz.png), the analysis EPANALYSE of the bond (docs/epanalyse.png),
# the transactions view DISPLAY2 (docs/display2.png), KAUFEN
# (docs/kaufen.png) and the sale balance VAUSW (docs/vausw.png). The
# program sees 16.12.26 as today (faketime), the day of the other examples.
# Needs a built tree.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/packages.sh"
falbrix_packages+=(imagemagick x11-utils xdotool faketime)
falbrix_install_packages
program=$root/build/shell/falbrix
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/examples/beispiel-dm.fbq" "$work/beispiel.fbq"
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
  faketime "2026-12-16 12:00:00" "$0" beispiel.fbq & pid=$!
  sleep 5
  main=$(xdotool search --onlyvisible --name "^Falbrix" | head -1)
  xdotool windowfocus --sync "$main"
  eval "$(xdotool getwindowgeometry --shell "$main")"
  # The main window is 344 x 215 dialog units below its menu bar.
  click() {  # x and y in dialog units of the main window
    xdotool mousemove --window "$main" $((WIDTH * $1 / 344)) $((HEIGHT * $2 / 215 + 18)) click 1
    sleep 1
  }
  # The bar chart: the balance
  click 150 15
  shoot "Depot-Bilanz" "$docs/bilanz.png"
  xdotool key Return; sleep 1
  # Wertpapiere > Einzelposten-Analyse on the bond (line 3)
  click 60 70
  xdotool key alt+w e Return
  shoot "Einzelposten-Analyse" "$docs/epanalyse.png"
  xdotool key Escape; sleep 1
  # Transaktionen > Ansehen
  xdotool key alt+t a
  shoot "Transaktionen anzeigen" "$docs/display2.png"
  xdotool key Escape; sleep 1
  click 60 45  # line 0 again, for the sale below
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
echo "saved docs/bilanz.png, epanalyse.png, display2.png, kaufen.png and vausw.png"
