#!/usr/bin/env bash
# Takes the pictures of the programs, docs/demo.png and docs/customer.png (the front page's and the
# host guide's): the demo and the customer example built by dev.sh run in a real xterm on a
# virtual X display, a person's keystrokes are sent to them, and the window is captured.
#
#   docs/capture.sh     (BUILD_DIR picks the build directory, as for dev.sh; OUT_DIR where the
#                        pictures go, docs by default)
#
# xterm is given the PC's sixteen colours and a UTF-8 locale, so the code page 437 glyphs and the
# colours look as they would on the PC screen.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build}
OUT_DIR=${OUT_DIR:-docs}
# Debian packages the capture needs: a virtual X server, the terminal, key injection, the
# screenshot, and the font.
PACKAGES=(xvfb xterm xdotool imagemagick x11-utils fonts-dejavu-core)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
fi

BUILD_DIR=$BUILD_DIR ./dev.sh build >/dev/null

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# A free display: Xvfb picks it and writes its number on fd 3.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 50); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
DISPLAY=:$(head -n1 "$work/display")
export DISPLAY

# The PC palette in xterm's order of colours (ANSI: black, red, green, yellow, blue, magenta,
# cyan, white, then the bright ones).
palette=(000000 AA0000 00AA00 AA5500 0000AA AA00AA 00AAAA AAAAAA
         555555 FF5555 55FF55 FFFF55 5555FF FF55FF 55FFFF FFFFFF)
resources=()
for i in "${!palette[@]}"; do resources+=(-xrm "XTerm*color$i: #${palette[$i]}"); done

# Starts `program` in a fresh xterm, sends it the keys of the function `keys`, and captures the
# window into `out`. 26 rows: the 25 of the screen and the line below it, where the cursor goes
# when the program ends.
capture() {
  local program=$1 keys=$2 out=$3 title
  title=capture-$RANDOM
  LANG=C.UTF-8 LC_ALL=C.UTF-8 xterm -geometry 80x26+0+0 -fa "DejaVu Sans Mono" -fs 13 \
    -bg black -fg "#AAAAAA" -cr "#FFFF55" -bw 0 +sb -xrm "XTerm*cursorBlink: false" "${resources[@]}" \
    -title "$title" -e sh -c "'$program'; sleep 600" &
  local xterm_pid=$!
  pids+=("$xterm_pid")
  local wid
  wid=$(xdotool search --sync --name "^$title\$" | head -n1)
  # Keyboard focus follows the pointer, as there is no window manager: move it into the window.
  xdotool mousemove --sync 1200 700 mousemove --sync 100 100
  sleep 1                            # the program paints its form
  "$keys"
  sleep 1
  import -window "$wid" "$out"
  kill "$xterm_pid"
  echo "wrote $out"
}

type_text() { xdotool type --delay 40 -- "$1"; }
press() { xdotool key --delay 80 "$@"; }

# The demonstration: every field typed into, and Enter on the last one ends the read, so the
# result line shows 272.
demo_keys() {
  type_text "Anything, even 1 + 1 = 2"
  press Return
  type_text "Letters0nly" # the digit 0 is refused
  press Return
  type_text "shouted in capitals"
  press Return
  type_text "1234567"
  press Return
  type_text "42"
  press Return
}

# The customer record, left in the middle of an edit: the name retyped, the cursor in the city.
customer_keys() {
  press Down ctrl+y
  type_text "Dorvane & Daughters"
  press Down Down ctrl+y
  type_text "oban"
}

capture "$PWD/$BUILD_DIR/demo/vellumix" demo_keys "$OUT_DIR/demo.png"
capture "$PWD/$BUILD_DIR/examples/customer/customer_form" customer_keys "$OUT_DIR/customer.png"
