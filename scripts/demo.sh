#!/usr/bin/env bash
# Builds tavlo, makes a demo company of 300 employees in out/demo.db and runs
# the service bonus on it three times: to the text file (Archivo), to page
# images with their index (MetaFile) and to a PDF print file (Disco).
# Running it again starts over from a new demo database.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/setup.sh

tavlo=build/tavlo
mkdir -p out
rm -f out/demo.db out/prima.syt out/prima.wsy out/prima[0-9][0-9][0-9].wmf out/prima.pdf
"$tavlo" init --db out/demo.db --demo 300 --seed 7

run() {
  echo
  echo "== tavlo run $*"
  "$tavlo" run --db out/demo.db --concept PRIM --period 24 --class 01 --replace "$@"
}
run --destination Archivo --output out/prima --no-print
run --destination MetaFile --output out/prima --no-print
run --destination Disco --output out/prima.pdf --print

echo
echo "Outputs in $root/out:"
for f in out/demo.db out/prima.syt out/prima.wsy out/prima[0-9][0-9][0-9].wmf out/prima.pdf; do
  if [[ -e "$f" ]]; then echo "  $f"; fi
done
echo "The novelties are in the table NVN of out/demo.db, for example:"
echo "  sqlite3 out/demo.db \"SELECT EMPLEADO, VALOR, HORAS FROM NVN LIMIT 5\""
