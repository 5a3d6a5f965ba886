#!/usr/bin/env bash
# stage-folder.sh BUILD_DIR FOLDER: stages a program folder from a build (the
# target program_folder): the program file, replaced when the build has a newer
# one, and whatever db/ tree and installation file are missing, made by
# makedbtree. An operator's tables, settings, logs and accept message are never
# touched. Prints the path of the staged program on its last line.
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
staged="$folder/$(basename "$program")"
if ! cmp -s "$program" "$staged"; then
  # A new file moved into place, so that a running copy keeps its own.
  cp "$program" "$staged.new"
  chmod 755 "$staged.new"
  mv -f "$staged.new" "$staged"
fi
"$build/install/makedbtree" "$folder" >&2
echo "$staged"
