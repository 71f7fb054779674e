#!/bin/bash
# Runs the two commands of the README's Quick start in a fresh, minimal
# Debian 12 root (no compiler, no cmake) made by mmdebstrap from the mirror
# apt uses here: the demo, then every test. It takes a while and needs the
# mirror, so scripts/test.sh leaves it out. Run as root:
#
#   bash scripts/fresh_debian_test.sh          both commands
#   QUICK_START=demo bash ...                  the first only
set -euo pipefail
cd "$(dirname "$0")/.."

command -v mmdebstrap >/dev/null || apt-get install -y mmdebstrap
work="$(mktemp -d "${TMPDIR:-/tmp}/tavlo-fresh-XXXXXX")"
trap 'rm -rf "$work"' EXIT
git archive --format=tar --prefix=tavlo/ HEAD >"$work/tavlo.tar"

steps='cd /root/tavlo && bash scripts/demo.sh'
if [[ "${QUICK_START:-both}" != demo ]]; then
  steps="$steps && TAVLO_FUZZ=\${TAVLO_FUZZ:-1} bash scripts/test.sh"
fi
# The root is thrown away (/dev/null): only the hooks' output matters.
mmdebstrap --variant=apt --quiet \
  --customize-hook="copy-in $work/tavlo.tar /root" \
  --customize-hook='chroot "$1" tar -C /root -xf /root/tavlo.tar' \
  --customize-hook="chroot \"\$1\" bash -c '$steps'" \
  bookworm /dev/null
echo "fresh Debian 12: the Quick start passes"
