#!/bin/bash
# Builds the Debian package (cpack -G DEB), checks it with lintian (no error
# allowed; the warnings are shown) and installs it with apt-get into a fresh
# Debian 12 root made by mmdebstrap from the mirror apt uses here, then runs
# `tavlo --version` and a demo run inside that root, hears its Spanish, and
# reads `man tavlo` in Spanish there. It takes a few minutes and needs the
# mirror, so scripts/test.sh and ctest leave it out.
# Run as root: bash scripts/package_test.sh
set -euo pipefail
cd "$(dirname "$0")/.."

command -v mmdebstrap >/dev/null || apt-get install -y mmdebstrap
command -v lintian >/dev/null || apt-get install -y lintian
[ -d build ] || bash scripts/setup.sh
cmake --build build
rm -f build/tavlo_*.deb
(cd build && cpack -G DEB >/dev/null)
deb=$(ls build/tavlo_*.deb)
echo "package: $deb"
# lintian exits non-zero when it finds an error; its warnings are shown.
lintian "$deb" || {
  echo "lintian reports errors in $deb"
  exit 1
}

demo='cd /tmp && tavlo init --db demo.db --demo 20 &&
  tavlo run --db demo.db --concept PRIM --period 24 --class 01 --destination Archivo'
# The installed command speaks Spanish when asked, in a root where that
# locale is not generated: its own messages, the host's, and libpq's in
# UTF-8 (its accents whole).
spanish=$(mktemp "${TMPDIR:-/tmp}/tavlo-spanish-XXXXXX.sh")
manual=$(mktemp "${TMPDIR:-/tmp}/tavlo-manual-XXXXXX.sh")
trap 'rm -f "$spanish" "$manual"' EXIT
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
# `man tavlo` in a root set up for Spanish (the locale generated, man
# installed): the Spanish page's headings and its text of --db, which comes
# from the catalogue; in C.UTF-8 the English page.
cat >"$manual" <<'CHECK'
set -u
fail=0
page() { env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG="$1" MANWIDTH=200 man -P cat tavlo 2>&1; }
expect() {
  if printf '%s\n' "$got" | grep -q -x -e "$1"; then
    echo "man under $lang: $1"
  else
    echo "man under $lang: no line '$1'"; fail=1
  fi
}
lang=es_CO.UTF-8; got=$(page $lang)
expect 'NOMBRE'
expect '       tavlo - calcula la prima de servicios legal de una nómina'
expect 'DESCRIPCIÓN'
expect 'ESTADO DE SALIDA'
expect '  *La base de datos de nómina: un archivo SQLite o una URL postgresql://. Obligatoria.'
lang=C.UTF-8; got=$(page $lang)
expect 'DESCRIPTION'
expect '  *The payroll database: an SQLite file or a postgresql:// URL. Required.'
exit $fail
CHECK

# The root is thrown away (/dev/null): only the hooks' output matters.
mmdebstrap --variant=apt --quiet \
  --customize-hook="copy-in $deb /tmp" \
  --customize-hook="copy-in $spanish /tmp" \
  --customize-hook="copy-in $manual /tmp" \
  --customize-hook="chroot \"\$1\" apt-get install -y -q /tmp/$(basename "$deb")" \
  --customize-hook='chroot "$1" tavlo --version' \
  --customize-hook="chroot \"\$1\" sh -c '$demo'" \
  --customize-hook="chroot \"\$1\" sh /tmp/$(basename "$spanish")" \
  --customize-hook='for f in man/man1/tavlo.1.gz man/es/man1/tavlo.1.gz doc/tavlo/guia.md \
      doc/tavlo/copyright doc/tavlo/changelog.gz; do test -f "$1/usr/share/$f" || {
      echo "not installed: /usr/share/$f"; exit 1; }; done' \
  --customize-hook='chroot "$1" apt-get install -y -q man-db locales' \
  --customize-hook='echo "es_CO.UTF-8 UTF-8" >>"$1/etc/locale.gen" && chroot "$1" locale-gen' \
  --customize-hook="chroot \"\$1\" sh /tmp/$(basename "$manual")" \
  bookworm /dev/null
echo "package test: lintian finds no error; the package installs in a fresh Debian 12 root, runs,"
echo "speaks Spanish and shows its manual page in Spanish"
