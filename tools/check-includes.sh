#!/usr/bin/env bash
# Checks every #include of the sources against the dependency rules of
# DESIGN.md section 1 and fails, listing each crossing, when one breaks them:
# - a folder includes itself and the folders its rule below names;
# - a module's tests/ and testing/ folders include what the module may, and
#   the module itself; a testing/ folder serves tests, benchmarks and fuzzers;
# - a tests/ folder (the whole-program tests/ too) is included only from itself;
# - Qt headers appear only in the Qt layers of platform/.
# Run by ./test before it builds.
set -euo pipefail
cd "$(dirname "$0")/.."

# What each folder may include besides itself; "*" is anything.
declare -A may_include=(
  [console]="components transport engine ciphers install platform/*"
  [components]="platform/vcl platform/win platform/rtl"
  [transport]="platform/winsock platform/win platform/rtl"
  [engine]="ciphers platform/rtl platform/db platform/md5 platform/tokenlib platform/ezdsl platform/winsock/conv"
  [install]="ciphers platform/rtl platform/db"
  [ciphers]="platform/rtl"
  [platform/rtl]=""
  [platform/db]="platform/rtl"
  [platform/md5]="platform/rtl"
  [platform/tokenlib]="platform/rtl"
  [platform/ezdsl]="platform/rtl"
  [platform/winsock/conv]="platform/rtl"
  [platform/win]="platform/rtl"
  [platform/vcl]="platform/win platform/db platform/rtl"
  [platform/sendmail]="platform/win platform/rtl"
  [platform/tutility]="platform/db platform/vcl platform/rtl"
  [platform/winsock]="platform/win platform/winsock/conv platform/rtl"
  [siblings]="components engine ciphers install platform/*"
  [tests]="*"
  [bench]="*"
  [fuzz]="*"
)

# What a module's testing/ folder (its test rig) may include besides the above.
declare -A testing_may_also_include=(
  [engine]="install"
)

# The only folders whose files include Qt headers.
qt_folders="platform/win platform/vcl"

# Folders with a rule, longest first, so platform/winsock/conv wins over
# platform/winsock.
modules=$(printf '%s\n' "${!may_include[@]}" | awk '{ print length, $0 }' | sort -rn | cut -d' ' -f2)

# Prints the module a path lies in, or nothing.
module_of() {
  local module
  for module in $modules; do
    if [[ $1 == "$module"/* ]]; then
      echo "$module"
      return
    fi
  done
}

# Prints "tests", "testing" or "code": the part of its module a path lies in.
# The whole-program tests/ folder is all tests.
part_of() {
  local module=$1 path=$2
  local rest=${path#"$module"/}
  if [ "$module" = tests ]; then echo tests
  elif [[ $rest == tests/* ]]; then echo tests
  elif [[ $rest == testing/* ]]; then echo testing
  else echo code
  fi
}

# True when a folder is among the space-separated patterns.
matches_any() {
  local folder=$1 pattern patterns
  read -ra patterns <<< "$2"  # split on blanks, without expanding the globs
  for pattern in "${patterns[@]}"; do
    # shellcheck disable=SC2053  # the pattern is meant as a glob
    [[ $folder == $pattern ]] && return 0
  done
  return 1
}

# Prints why the include of target (a path of the tree) from file breaks the
# rules, or nothing when it keeps them.
crossing() {
  local file=$1 target=$2
  local from to from_part to_part
  from=$(module_of "$file")
  to=$(module_of "$target")
  if [ -z "$to" ]; then
    echo "no dependency rule covers the folder of $target (add it to tools/check-includes.sh)"
    return
  fi
  from_part=$(part_of "$from" "$file")
  to_part=$(part_of "$to" "$target")
  if [ "$to_part" = tests ]; then
    [ "$from" = "$to" ] && [ "$from_part" = tests ] && return
    echo "a tests/ folder is included only from itself; shared test helpers belong in a testing/ target"
    return
  fi
  if [ "$to_part" = testing ] && [ "$from_part" = code ] && ! matches_any "$from" "tests bench fuzz"; then
    echo "a testing/ folder serves tests, benchmarks and fuzzers only"
    return
  fi
  [ "$from" = "$to" ] && return
  matches_any "$to" "${may_include[$from]}" && return
  if [ "$from_part" = testing ] && matches_any "$to" "${testing_may_also_include[$from]:-}"; then
    return
  fi
  echo "$from may not include $to"
}

failures=0
report() {
  echo "$1: $2" >&2
  failures=$((failures + 1))
}

sources=$(git ls-files --cached --others --exclude-standard -- \
  '*.h' '*.hpp' '*.c' '*.cc' '*.cpp' '*.cxx')

for file in $sources; do
  [ -f "$file" ] || continue
  module=$(module_of "$file")
  if [ -z "$module" ]; then
    report "$file" "no dependency rule covers its folder (add it to tools/check-includes.sh)"
    continue
  fi
  while IFS=: read -r line text; do
    if [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<(Q[^\>]*)\> ]]; then
      matches_any "$module" "$qt_folders" ||
        report "$file:$line" "includes <${BASH_REMATCH[1]}>: Qt headers belong in the Qt layers of platform/ ($qt_folders)"
    elif [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]*)\" ]]; then
      include=${BASH_REMATCH[1]}
      # As the compiler does: beside the including file first, then from the root.
      if [ -f "$(dirname "$file")/$include" ]; then
        target=$(realpath -m --relative-to=. "$(dirname "$file")/$include")
      elif [ -f "$include" ]; then
        target=$include
      else
        continue  # not a header of this tree
      fi
      why=$(crossing "$file" "$target")
      [ -z "$why" ] || report "$file:$line" "includes \"$include\": $why"
    fi
  done < <(grep -n -E '^[[:space:]]*#[[:space:]]*include' "$file" || true)
done

if [ "$failures" -gt 0 ]; then
  echo "check-includes: $failures include(s) cross the dependency rules between the folders" >&2
  exit 1
fi
