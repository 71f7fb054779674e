#!/usr/bin/env bash
# Runs two builds of tavlo on the same demo payrolls and compares everything
# they write: the ".syt", the ".wsy", every ".wmf" page, the text of the PDF
# print file, the command's summary and the rows of NVN and RRU (the date of
# recording, which is the day's, masked; a trace line with its place in the
# order of ID). Demos of 300 employees (seed 7) and of 3,000 (seed 5), on
# SQLite and on a private PostgreSQL server, with the trace off and on.
#
#   bash scripts/compare_outputs.sh REV       the revision REV, built in a
#                                             scratch worktree, against build/
#   BASE_BIN=DIR/tavlo bash scripts/compare_outputs.sh
#                                             a built command against build/
#   NEW_BIN=DIR/tavlo                         the command to compare (build/tavlo)
#   ENGINES="sqlite"                          leave PostgreSQL out
#   KEEP=1                                    keep the snapshots (printed)
#
# Exit status 0 when every file is byte-identical, 1 otherwise (the differing
# files are listed).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
work="$(mktemp -d "${TMPDIR:-/tmp}/tavlo-cmp-XXXXXX")"
chmod 755 "$work"
pg_dir=""
worktree=""
cleanup() {
  if [[ -n "$pg_dir" ]]; then bash scripts/pg_server.sh stop "$pg_dir" >/dev/null 2>&1 || true; fi
  if [[ -n "$worktree" ]]; then git -C "$root" worktree remove --force "$worktree" >/dev/null 2>&1 || true; fi
  if [[ "${KEEP:-0}" == 1 ]]; then echo "compare: snapshots kept in $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

new_bin="$(realpath "${NEW_BIN:-$root/build/tavlo}")"
[[ -x "$new_bin" ]] || { echo "compare: no command at $new_bin (run scripts/setup.sh)" >&2; exit 2; }
if [[ -n "${BASE_BIN:-}" ]]; then
  base_bin="$(realpath "$BASE_BIN")"
else
  (($# == 1)) || { echo "usage: $0 REV   (or BASE_BIN=path $0)" >&2; exit 2; }
  worktree="$work/base-src"
  git -C "$root" worktree add --detach "$worktree" "$1" >/dev/null 2>&1 ||
    { echo "compare: cannot check out $1" >&2; exit 2; }
  cmake -S "$worktree" -B "$work/base-build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$work/base-build" --target tavlo_cmd tavlo >/dev/null
  base_bin="$work/base-build/tavlo"
fi

engines="${ENGINES:-sqlite postgresql}"
psql_admin=()
if [[ "$engines" == *postgresql* ]]; then
  pg_dir="$work/pg"
  url="$(bash scripts/pg_server.sh start "$pg_dir")"
  pg_user="${url##*user=}"
  psql_admin=(env PGOPTIONS='-c client_min_messages=warning' psql -X -q -A -t -h "$pg_dir" -U "$pg_user")
fi

# dump DB: the rows of NVN and RRU in a fixed order, the day's date masked.
# A trace line shows its place in the order of ID, not the number itself: the
# numbers are the engine's (a PostgreSQL session takes them 1,000 at a time,
# so that a later session's numbers start past the ones an earlier left).
dump() {
  local db="$1" engine="$2" sql
  sql="SELECT * FROM NVN ORDER BY CONCEPTO, TIPO_NOM, CLASE_NOM, ANO, MES, PRD, ENVIO, SECUENCIA;
SELECT ROW_NUMBER() OVER (ORDER BY ID), LINEA FROM RRU ORDER BY ID;"
  if [[ "$engine" == sqlite ]]; then
    sqlite3 -separator '|' "$db" "$sql"
  else
    "${psql_admin[@]}" -d "$db" -F '|' -c "$sql"
  fi
}

# mask DIR: the day's date and the time of day in every file of DIR, each
# replaced by a text of its own length, so that binary pages keep their form.
mask() {
  local f
  for f in "$1"/*; do
    [[ "$f" == *.db ]] && continue
    DAY_ISO="$(date +%F)" DAY_DOT="$(date +%d.%m.%Y)" DAY_SLASH="$(date +%d/%m/%Y)" perl -0777 -pi -e '
      s/\Q$ENV{DAY_ISO}\E/YYYY-MM-DD/g; s/\Q$ENV{DAY_DOT}\E/DD.MM.YYYY/g;
      s/\Q$ENV{DAY_SLASH}\E/DD\/MM\/YYYY/g;
      s/(?<![0-9.])[0-2][0-9]\.[0-5][0-9]\.[0-5][0-9](?![0-9.])/HH.MM.SS/g' "$f"
  done
}

# snapshot BIN DIR: every case run by BIN, its outputs under DIR.
snapshot() {
  local bin="$1" out="$2" engine demo trace n seed case db
  for engine in $engines; do
    for demo in "300 7" "3000 5"; do
      read -r n seed <<<"$demo"
      for trace in 0 1; do
        case="$out/$engine-$n-trace$trace"
        mkdir -p "$case"
        if [[ "$engine" == sqlite ]]; then
          db=demo.db
          (cd "$case" && "$bin" init --db "$db" --demo "$n" --seed "$seed" >"$out.init.log" 2>&1) || { cat "$out.init.log" >&2; return 1; }
          if [[ "$trace" == 1 ]]; then
            sqlite3 "$case/$db" "UPDATE CVR SET VALOR = '1' WHERE CONCEPTO = 'PRIM' AND VARIABLE = 'DEBUG'"
          fi
        else
          local name
          name="cmp_$(basename "$out")_${n}_$trace"
          "${psql_admin[@]}" -d postgres -c "DROP DATABASE IF EXISTS $name" -c "CREATE DATABASE $name"
          db="postgresql:///$name?host=$pg_dir&user=$pg_user"
          (cd "$case" && "$bin" init --db "$db" --demo "$n" --seed "$seed" >"$out.init.log" 2>&1) || { cat "$out.init.log" >&2; return 1; }
          if [[ "$trace" == 1 ]]; then
            "${psql_admin[@]}" -d "$name" \
              -c "UPDATE CVR SET VALOR = '1' WHERE CONCEPTO = 'PRIM' AND VARIABLE = 'DEBUG'" >/dev/null
          fi
        fi
        local step=0 args
        for args in "--destination Archivo --output p --no-print" \
          "--destination MetaFile --output p --no-print" \
          "--destination Disco --output p.pdf --print"; do
          step=$((step + 1))
          # shellcheck disable=SC2086
          (cd "$case" && "$bin" run --db "$db" --concept PRIM --period 24 --class 01 --replace \
            --user cmp $args >"run$step.out" 2>&1; echo "exit $?" >>"run$step.out")
          if [[ "$engine" == sqlite ]]; then dump "$case/$db" sqlite >"$case/tables$step.txt"; else
            dump "$name" postgresql >"$case/tables$step.txt"
          fi
        done
        pdftotext -layout "$case/p.pdf" "$case/p.pdf.txt"
        rm -f "$case/p.pdf" "$case/demo.db"
        mask "$case"
        if [[ "$engine" == postgresql ]]; then "${psql_admin[@]}" -d postgres -c "DROP DATABASE $name"; fi
      done
    done
  done
}

echo "compare: base $base_bin"
echo "compare: new  $new_bin"
snapshot "$base_bin" "$work/base" &
base_pid=$!
snapshot "$new_bin" "$work/new" &
new_pid=$!
wait "$base_pid" || { echo "compare: the base snapshot failed" >&2; exit 2; }
wait "$new_pid" || { echo "compare: the new snapshot failed" >&2; exit 2; }

files="$(cd "$work/base" && find . -type f | sort)"
[[ "$files" == "$(cd "$work/new" && find . -type f | sort)" ]] ||
  { echo "compare: the two runs wrote different files" >&2; diff <(cd "$work/base" && find . -type f | sort) \
    <(cd "$work/new" && find . -type f | sort) >&2; exit 1; }
status=0
count=0
while read -r f; do
  count=$((count + 1))
  cmp -s "$work/base/$f" "$work/new/$f" || { echo "differs: $f"; status=1; }
done <<<"$files"
if ((status == 0)); then echo "compare: $count files, all byte-identical"; fi
exit "$status"
