#!/usr/bin/env bash
# Builds tavlo and runs every test: the release build, then a build with
# AddressSanitizer and UndefinedBehaviorSanitizer. A private PostgreSQL server
# is started for the tests that need one (TAVLO_PG_URL) and stopped on exit.
#
#   TAVLO_SANITIZE=0 bash scripts/test.sh    skip the sanitizer build
#   TAVLO_FUZZ=0 bash scripts/test.sh        skip the bounded fuzz run
#   FUZZ_SECONDS=N                           seconds per fuzz target (default 20)
set -uo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
jobs="$(nproc)"

bash scripts/setup.sh || exit 1

pg_dir=""
stop_server() {
  if [[ -n "$pg_dir" ]]; then
    bash scripts/pg_server.sh stop "$pg_dir" >/dev/null 2>&1 || true
    rm -rf "$pg_dir"
  fi
}
trap stop_server EXIT
trap 'exit 130' INT TERM

if [[ -f scripts/pg_server.sh ]]; then
  pg_dir="$(mktemp -d "${TMPDIR:-/tmp}/tavlo-pg-XXXXXX")"
  chmod 755 "$pg_dir"
  if url="$(bash scripts/pg_server.sh start "$pg_dir")" && [[ -n "$url" ]]; then
    export TAVLO_PG_URL="$url"
    echo "test: PostgreSQL server at $pg_dir"
  else
    echo "test: the PostgreSQL server did not start" >&2
    exit 1
  fi
fi

status=0
ctest --test-dir build --output-on-failure -j"$jobs" || status=$?

# The sanitizer build: the same tests with memory and undefined-behaviour
# checks. Set TAVLO_SANITIZE=0 to leave it out.
if [[ "${TAVLO_SANITIZE:-1}" != 0 ]]; then
  if BUILD_DIR="$root/build-asan" BUILD_TYPE=Debug CMAKE_EXTRA_ARGS="-DTAVLO_SANITIZE=ON" \
    bash scripts/setup.sh; then
    ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}" \
      LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp:print_suppressions=0}" \
      UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}" \
      ctest --test-dir build-asan --output-on-failure -j"$jobs" || {
      asan_status=$?
      ((status == 0)) && status=$asan_status
    }
  else
    ((status == 0)) && status=1
  fi
fi

# The fuzz targets, each for a bounded time on its committed corpus.
if [[ "${TAVLO_FUZZ:-1}" != 0 ]]; then
  FUZZ_SECONDS="${FUZZ_SECONDS:-20}" bash scripts/fuzz.sh || {
    fuzz_status=$?
    ((status == 0)) && status=$fuzz_status
  }
fi

exit "$status"
