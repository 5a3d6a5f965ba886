#!/usr/bin/env bash
# main-window-picture.sh [FILE]: takes the picture of the console's main window
# for the README (main-window.png) as the program shows it after its start
# (see picture-session.sh).
source "$(dirname "$0")/picture-session.sh"

picture_steps() {
  # The caption tells that both listeners have started.
  crop_window "$(await_window 'Ostrel Radius Server:  ReActivated!')"
}

take_picture "${1:-$root/main-window.png}"
