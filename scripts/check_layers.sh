#!/usr/bin/env bash
# Checks that every folder's includes point down the layers, never up: a file
# may include the headers of its own layer and of the layers below it. The
# public headers in include/tavlo/ each belong to the host layer that
# implements them. Prints each offending #include line and fails if there is
# one.
#
# Tests (*_test.cc, *_fuzz.cc, *_testing.h) sit beside their modules but drive
# them through the real parts above them (each test binary links the whole
# procedure): they may include any layer and the test support library
# (tests/testing/).
set -uo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

# The layers, lowest first.
layers=(host/base host/db host/tables host/routines host/print host/runtime
  frame report bonus procedure app)

# The layer of each public header.
declare -A header_layer=(
  [ascii]=host/base [calendar]=host/base [exact_sum]=host/base
  [interrupt]=host/base [shown_text]=host/base [status]=host/base
  [types]=host/base
  [engine]=host/db
  [explanation]=host/tables [globals]=host/tables [host]=host/tables
  [records]=host/tables [report_lines]=host/tables [schema]=host/tables
  [table]=host/tables
  [routines]=host/routines
  [pictures]=host/print [report_engine]=host/print
  [staging]=host/print
  [tavlo]=procedure
)

declare -A rank=()
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done

# The layer of a file or of an included path; empty when it is no layer's.
layer_of() {
  local path="$1" dir
  case "$path" in
    include/tavlo/*.h | tavlo/*.h)
      local name="${path##*/}"
      echo "${header_layer[${name%.h}]:-?}"
      return
      ;;
  esac
  dir="${path%/*}"
  [[ -n "${rank[$dir]:-}" ]] && echo "$dir"
}

failures=0
files=()
for dir in "${layers[@]}" include/tavlo; do
  [[ -d "$dir" ]] || continue
  for f in "$dir"/*.cc "$dir"/*.h; do [[ -f "$f" ]] && files+=("$f"); done
done

for f in "${files[@]}"; do
  from="$(layer_of "$f")"
  if [[ "$from" == "?" || -z "$from" ]]; then
    echo "$f: a public header of no layer (add it to scripts/check_layers.sh)"
    failures=$((failures + 1))
    continue
  fi
  is_test=0
  [[ "$f" =~ _(test|fuzz)\.cc$|_testing\.h$ ]] && is_test=1
  while IFS= read -r line; do
    lineno="${line%%:*}"
    text="${line#*:}"
    inc="${text#*\"}"
    inc="${inc%%\"*}"
    if ((is_test)); then
      case "$inc" in tests/testing/*) continue ;; esac
    fi
    to="$(layer_of "$inc")"
    if [[ "$to" == "?" ]]; then
      echo "$f:$lineno: $text  (a public header of no layer)"
      failures=$((failures + 1))
    elif [[ -z "$to" ]]; then
      echo "$f:$lineno: $text  (outside the layers)"
      failures=$((failures + 1))
    elif ((!is_test && rank[$to] > rank[$from])); then
      echo "$f:$lineno: $text  ($from includes $to, a higher layer)"
      failures=$((failures + 1))
    fi
  done < <(grep -n '^#include "' "$f")
done

if ((failures)); then
  echo "check_layers: $failures include(s) against the layers (lowest first: ${layers[*]})" >&2
  exit 1
fi
echo "check_layers: ${#files[@]} files, every include points down"
