# shellcheck shell=bash
# picture-session.sh: sourced by the tools/*-picture.sh scripts. Each takes a
# picture of a window of the console for the README under a virtual X display
# (Xvfb, no window manager), on a program folder of its own staged from
# build-release, in a network of its own (run as root). A script defines
# picture_steps, which drives the program with xdotool and ends with
# crop_window, then calls take_picture FILE: outside the display it stages the
# folder and runs the script once more inside a new display and network, where
# take_picture starts the program and runs the steps.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

take_picture() {
  if [ -n "${PICTURE_PROGRAM:-}" ]; then
    picture_inside_display
    return
  fi
  source "$root/tools/packages.sh"
  install_packages_if_missing xvfb xauth x11-utils xdotool imagemagick
  local picture program
  picture=$(realpath -m "$1")
  picture_work=$(mktemp -d "${TMPDIR:-/tmp}/console-picture.XXXXXX")
  # The folder goes with the picture's run, also when it fails.
  trap 'rm -rf "$picture_work"' EXIT
  program=$("$root/tools/stage-folder.sh" "${BUILD_DIR:-$root/build-release}" "$picture_work/server" 2>/dev/null |
    tail -n 1)
  PICTURE_PROGRAM=$program PICTURE_FILE=$picture \
    unshare -n xvfb-run -a -s "-screen 0 1024x768x24" bash "$(realpath "$0")"
  echo "$picture"
}

picture_inside_display() {
  ip link set lo up
  QT_NO_GLIB=1 "$PICTURE_PROGRAM" > "$(dirname "$PICTURE_PROGRAM")/program.out" 2>&1 &
  picture_server=$!
  # The program ends (and writes its files) before the folder is removed.
  trap 'kill "$picture_server" 2>/dev/null; wait "$picture_server" 2>/dev/null || true' EXIT
  picture_steps
}

# Prints the id of the visible window whose caption matches the pattern, once
# it shows (at most 30 seconds).
await_window() {
  local id
  if ! id=$(timeout 30 xdotool search --sync --onlyvisible --name "$1" | head -n 1) || [ -z "$id" ]; then
    echo "picture: no window \"$1\" showed; the program wrote:" >&2
    cat "$(dirname "$PICTURE_PROGRAM")/program.out" >&2
    return 1
  fi
  echo "$id"
}

# Waits until no visible window's caption matches the pattern (at most 30 seconds).
await_window_gone() {
  local tries=0
  while xdotool search --onlyvisible --name "$1" >/dev/null; do
    tries=$((tries + 1))
    if [ "$tries" -gt 300 ]; then
      echo "picture: the window \"$1\" stayed" >&2
      return 1
    fi
    sleep 0.1
  done
}

# Opens a menu of a window with its Alt key and picks an entry with a key,
# once the menu has opened.
menu_command() {
  xdotool windowfocus --sync "$1" key "$2"
  sleep 0.5
  xdotool key "$3"
}

# Clicks at a point inside a window (its own coordinates).
click_in() {
  xdotool mousemove --window "$1" "$2" "$3" click 1
  sleep 0.2
}

# Writes the picture of one window, once what it shows has been painted.
crop_window() {
  local x y w h
  xdotool mousemove 1023 767  # no control under the pointer lights up
  sleep 1
  read -r x y w h < <(xwininfo -id "$1" | awk '
    /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    /Width:/ { w = $NF } /Height:/ { h = $NF } END { print x, y, w, h }')
  import -window root -crop "${w}x${h}+${x}+${y}" +repage "$PICTURE_FILE"
}
