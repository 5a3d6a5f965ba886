#!/usr/bin/env bash
# stage-folder.sh BUILD_DIR FOLDER: stages a program folder from a build (the
# target program_folder): the program file, the sibling libraries, the help
# and the start-up picture beside it, each replaced when the build has a newer
# one, and whatever db/ tree and installation file are missing, made by
# makedbtree. An operator's tables, settings, logs and accept message are
# never touched. Prints the path of the staged program on its last line.
set -euo pipefail
build=$1
folder=$2

program=$(head -n 1 "$build/program-file" 2>/dev/null || true)
if [ -z "$program" ] || [ ! -x "$program" ]; then
  echo "stage-folder: $build holds no built program (build the target program_folder first)" >&2
  exit 1
fi
mkdir -p "$folder"
folder=$(cd "$folder" && pwd)

# Copies a file of the build into the folder when it differs; a new file is
# moved into place, so that a running copy keeps its own.
stage() {
  local from=$1 to=$2 mode=$3
  if cmp -s "$from" "$to"; then return; fi
  cp "$from" "$to.new"
  chmod "$mode" "$to.new"
  mv -f "$to.new" "$to"
}

built=$(dirname "$program")
staged="$folder/$(basename "$program")"
stage "$program" "$staged" 755
for file in "$built"/*.so "$built"/*.hlp "$built"/splash.bmp; do
  if [ -e "$file" ]; then stage "$file" "$folder/$(basename "$file")" 644; fi
done
if [ -d "$built/help" ]; then
  mkdir -p "$folder/help"
  for page in "$built"/help/*; do stage "$page" "$folder/help/$(basename "$page")" 644; done
fi
"$build/install/makedbtree" "$folder" >&2
echo "$staged"
