#!/usr/bin/env bash
# main-window-picture.sh [FILE]: takes the picture of the console's main window
# for the README under a virtual X display (Xvfb), on a program folder of its
# own staged from build-release, in a network of its own (run as root; needs
# the packages xvfb and imagemagick).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
picture=$(realpath -m "${1:-$root/main-window.png}")
build=${BUILD_DIR:-$root/build-release}
work=$(mktemp -d "${TMPDIR:-/tmp}/main-window.XXXXXX")
trap 'rm -rf "$work"' EXIT
program=$("$root/tools/stage-folder.sh" "$build" "$work/server" 2>/dev/null | tail -n 1)
cat > "$work/take.sh" <<TAKE
ip link set lo up
QT_NO_GLIB=1 "$program" > "$work/program.out" 2>&1 &
sleep 8
# The main window is the top-level window with the listening caption.
geometry=\$(xwininfo -root -tree | awk '/ReActivated/ { print \$(NF - 1); exit }')
import -window root -crop "\$geometry" +repage "$picture"
kill \$!
TAKE
unshare -n xvfb-run -a -s "-screen 0 800x600x24" bash "$work/take.sh"
echo "$picture"
