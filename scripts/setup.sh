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
  libicu-dev
  libwmf-bin fonts-urw-base35
  libgtest-dev libgmock-dev googletest
  tmux gettext
)

source "$root/scripts/packages.sh"
ensure_packages setup "${packages[@]}"

[[ "${TAVLO_SKIP_BUILD:-0}" == 1 ]] && exit 0

cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" \
  ${CMAKE_EXTRA_ARGS:-} >/dev/null
cmake --build "$build_dir"
