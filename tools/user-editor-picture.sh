#!/usr/bin/env bash
# user-editor-picture.sh [FILE]: takes the picture of the user and NAS editor
# for the README (user-editor.png) as the first steps leave it: the console
# unlocked with the empty password of a new installation, the NAS 127.0.0.1
# and the user alice added (see picture-session.sh).
source "$(dirname "$0")/picture-session.sh"

picture_steps() {
  local main password editor
  main=$(await_window 'Ostrel Radius Server:  ReActivated!')
  # File, Enter Server Password; OK with the empty password.
  menu_command "$main" alt+f e
  password=$(await_window '^Server Password$')
  xdotool windowfocus --sync "$password" key Return
  await_window_gone '^Server Password$'
  # Configure, User Database (its first entry).
  menu_command "$main" alt+c Return
  editor=$(await_window '^User and NAS Database$')
  # The fields are placed by the form: NAS address, secret and name, then Save
  # (Alt+V); the user's name and password, then Add (Alt+A).
  click_in "$editor" 496 194
  xdotool type 127.0.0.1
  click_in "$editor" 496 220
  xdotool type testing123
  click_in "$editor" 496 272
  xdotool type localhost
  xdotool key alt+v
  click_in "$editor" 128 110
  xdotool type alice
  click_in "$editor" 128 136
  xdotool type alice-pw
  xdotool key alt+a
  # The picture shows no secret, masked or not; the user's name has the focus.
  click_in "$editor" 496 220
  xdotool key ctrl+a BackSpace
  click_in "$editor" 128 110
  xdotool key End
  crop_window "$editor"
}

take_picture "${1:-$root/user-editor.png}"
