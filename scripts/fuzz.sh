#!/usr/bin/env bash
# Builds every fuzz target (host/*/*_fuzz.cc) with libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer into build-fuzz/, then runs each one for a
# bounded time on a copy of its seed inputs (fuzz/corpus/<target>/). Prints one
# line per target and exits 1 when any target fails.
#
#   bash scripts/fuzz.sh                 build, then fuzz each target 30 s
#   FUZZ_SECONDS=n                       fuzz each target n seconds
#   FUZZ_JOBS=n                          targets fuzzed at once (default: cores)
#   FUZZ_TARGETS="sqlfmt wmf_writer"     only these targets
#
# A failing input is kept as build-fuzz/run/<target>/crash-* and its log as
# build-fuzz/run/<target>/log; replay it with build-fuzz/<target>_fuzz <file>.
set -uo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root" || exit 1
out="$root/build-fuzz"
seconds="${FUZZ_SECONDS:-30}"
parallel="${FUZZ_JOBS:-$(nproc)}"

packages=(clang libclang-rt-14-dev ninja-build pkg-config libsqlite3-dev libpq-dev libcairo2-dev libicu-dev)
source "$root/scripts/packages.sh"
ensure_packages fuzz "${packages[@]}" || exit 1

# The build: the host sources go into one archive, so that each target links
# only the objects it uses; every object is instrumented for the fuzzer. The
# host sources keep their warnings as warnings here: the compiler differs from
# the main build's.
targets=()
for f in host/*/*_fuzz.cc; do
  name="$(basename "$f" _fuzz.cc)"
  if [[ -n "${FUZZ_TARGETS:-}" && " $FUZZ_TARGETS " != *" $name "* ]]; then continue; fi
  targets+=("$name")
done
if ((${#targets[@]} == 0)); then
  echo "fuzz: no fuzz target to run" >&2
  exit 1
fi

mkdir -p "$out"
libs="$(pkg-config --libs sqlite3 libpq cairo) -lpthread -ldl"
cflags="$(pkg-config --cflags sqlite3 libpq cairo)"
{
  echo "sanitize = -fsanitize=address,undefined -fno-sanitize-recover=undefined"
  echo "cxxflags = -std=c++20 -g -O1 -fno-omit-frame-pointer -Wall -Wextra" \
    "-I$root/include -I$root $cflags"
  echo "rule cxx"
  echo "  command = clang++ \$cxxflags \$sanitize \$extra -MMD -MF \$out.d -c \$in -o \$out"
  echo "  depfile = \$out.d"
  echo "  deps = gcc"
  echo "rule ar"
  echo "  command = rm -f \$out && ar rcs \$out \$in"
  echo "rule link"
  echo "  command = clang++ \$sanitize -fsanitize=fuzzer \$in -o \$out $libs"
  objs=()
  for f in host/*/*.cc; do
    [[ "$f" == *_test.cc || "$f" == *_fuzz.cc ]] && continue
    obj="${f%.cc}.o"
    objs+=("$obj")
    echo "build $obj: cxx $root/$f"
    echo "  extra = -fsanitize=fuzzer-no-link"
  done
  echo "build libhost.a: ar ${objs[*]}"
  for t in "${targets[@]}"; do
    echo "build fuzz/${t}_fuzz.o: cxx $root/$(ls host/*/"${t}"_fuzz.cc)"
    echo "  extra = -fsanitize=fuzzer -Werror"
    echo "build ${t}_fuzz: link fuzz/${t}_fuzz.o libhost.a"
  done
} >"$out/build.ninja.new"
if ! cmp -s "$out/build.ninja.new" "$out/build.ninja"; then
  mv "$out/build.ninja.new" "$out/build.ninja"
else
  rm -f "$out/build.ninja.new"
fi
if ! ninja -C "$out" -j"$(nproc)" >"$out/build.log" 2>&1; then
  tail -n 40 "$out/build.log" >&2
  echo "fuzz: the build failed (see $out/build.log)" >&2
  exit 1
fi

# The runs: each target on a fresh copy of its seeds, FUZZ_JOBS at a time.
run_one() {
  local t="$1" dir="$out/run/$1"
  rm -rf "$dir"
  mkdir -p "$dir/corpus"
  if [[ -d "fuzz/corpus/$t" ]]; then cp -R "fuzz/corpus/$t/." "$dir/corpus/"; fi
  ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}" \
    "$out/${t}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$dir/" "$dir/corpus" >"$dir/log" 2>&1
  echo $? >"$dir/rc"
}

running=()
for t in "${targets[@]}"; do
  while (($(jobs -rp | wc -l) >= parallel)); do wait -n; done
  run_one "$t" &
  running+=($!)
done
for pid in "${running[@]}"; do wait "$pid"; done

status=0
for t in "${targets[@]}"; do
  dir="$out/run/$t"
  rc="$(cat "$dir/rc" 2>/dev/null || echo 1)"
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" | tail -n 1)"
  cov="$(grep -o 'cov: [0-9]*' "$dir/log" | tail -n 1)"
  if [[ "$rc" == 0 ]]; then
    printf 'fuzz: %-12s ok      %s runs, %s, %s inputs\n' "$t" "${runs:-?}" "${cov:-cov: ?}" \
      "$(find "$dir/corpus" -type f | wc -l)"
  else
    artifact="$(find "$dir" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' \
      -o -name 'timeout-*' -o -name 'oom-*' \) | head -n 1)"
    printf 'fuzz: %-12s FAILED  exit %s, input %s, log %s\n' "$t" "$rc" "${artifact:-none}" \
      "$dir/log"
    status=1
  fi
done
exit "$status"
