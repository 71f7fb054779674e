#!/usr/bin/env bash
# Installs the Debian packages that tavlo needs (when some are missing) and
# builds it into build/.
#
#   bash scripts/setup.sh            install what is missing, then build
#   BUILD_DIR=dir BUILD_TYPE=type    build elsewhere or with another type
#   TAVLO_SKIP_BUILD=1               install only
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$root/build}"
build_type="${BUILD_TYPE:-RelWithDebInfo}"

# Recommended packages are not installed, so those that are needed are named:
# the page-image reader libwmf-bin finds no font without fonts-urw-base35.
packages=(
  build-essential cmake ninja-build pkg-config
  libsqlite3-dev sqlite3
  libpq-dev postgresql
  libcairo2-dev fonts-liberation poppler-utils
  libwmf-bin fonts-urw-base35
  libgtest-dev libgmock-dev googletest
  tmux
)

missing=()
for p in "${packages[@]}"; do
  status="$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)"
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]} > 0)); then
  if [[ "$(id -u)" != 0 ]]; then
    echo "setup: these Debian packages are missing: ${missing[*]}" >&2
    echo "setup: run this script as root, or install them with:" >&2
    echo "  sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

[[ "${TAVLO_SKIP_BUILD:-0}" == 1 ]] && exit 0

cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" \
  ${CMAKE_EXTRA_ARGS:-} >/dev/null
cmake --build "$build_dir"
