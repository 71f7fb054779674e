#!/bin/bash
# Builds the Debian package (cpack -G DEB) and installs it with apt-get into a
# fresh Debian 12 root made by mmdebstrap from the mirror apt uses here, then
# runs `tavlo --version` and a demo run inside that root. It takes a few
# minutes and needs the mirror, so scripts/test.sh and ctest leave it out.
# Run as root: bash scripts/package_test.sh
set -euo pipefail
cd "$(dirname "$0")/.."

command -v mmdebstrap >/dev/null || apt-get install -y mmdebstrap
[ -d build ] || bash scripts/setup.sh
cmake --build build
rm -f build/tavlo_*.deb
(cd build && cpack -G DEB >/dev/null)
deb=$(ls build/tavlo_*.deb)
echo "package: $deb"

demo='cd /tmp && tavlo init --db demo.db --demo 20 &&
  tavlo run --db demo.db --concept PRIM --period 24 --class 01 --destination Archivo'
# The installed command speaks Spanish when asked, in a root where that
# locale is not generated: its own messages, the host's, and libpq's in
# UTF-8 (its accents whole).
spanish=$(mktemp "${TMPDIR:-/tmp}/tavlo-spanish-XXXXXX.sh")
trap 'rm -f "$spanish"' EXIT
cat >"$spanish" <<'CHECK'
set -u
fail=0
expect() {
  got=$(env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=es_CO.UTF-8 "$@" 2>&1 | head -n 1)
  case "$got" in
    $want) echo "spanish: $got" ;;
    *) echo "not the Spanish expected: $*"; echo "  got:  $got"; echo "  want: $want"; fail=1 ;;
  esac
}
want="tavlo: comando desconocido rnu. ¿Quiso decir run?"
expect tavlo rnu
want="tavlo: el archivo de base de datos /tmp/ninguna.db no existe"
expect tavlo export --db /tmp/ninguna.db /tmp/salida
want="tavlo: no se puede conectar a la base de datos PostgreSQL \"nomina\" en el socket /tmp/ninguno (puerto 5432), usuario \"clerk\": falló la conexión*"
expect tavlo trace --db "postgresql://clerk@/nomina?host=/tmp/ninguno"
exit $fail
CHECK

# The root is thrown away (/dev/null): only the hooks' output matters.
mmdebstrap --variant=apt --quiet \
  --customize-hook="copy-in $deb /tmp" \
  --customize-hook="copy-in $spanish /tmp" \
  --customize-hook="chroot \"\$1\" apt-get install -y -q /tmp/$(basename "$deb")" \
  --customize-hook='chroot "$1" tavlo --version' \
  --customize-hook="chroot \"\$1\" sh -c '$demo'" \
  --customize-hook="chroot \"\$1\" sh /tmp/$(basename "$spanish")" \
  --customize-hook='test -f "$1/usr/share/man/man1/tavlo.1"' \
  --customize-hook='test -f "$1/usr/share/doc/tavlo/guia.md"' \
  bookworm /dev/null
echo "package test: the package installs in a fresh Debian 12 root, runs and speaks Spanish"
