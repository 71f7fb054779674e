#!/usr/bin/env bash
# A private PostgreSQL server for the tests: its data in DIR/data, listening
# only on a Unix socket in DIR (no TCP), with a database `tavlo_test`.
#
#   scripts/pg_server.sh start DIR   install PostgreSQL when missing (as root),
#                                    create and start the server, print its URL
#   scripts/pg_server.sh stop DIR    stop the server of DIR
#   scripts/pg_server.sh url DIR     print the URL of the server of DIR
#
# Run as root, the server runs as the `postgres` user; otherwise as the caller.
# The server's superuser connects over the socket without a password; every
# other role must give its password (scram-sha-256). The server favours speed
# over durability (fsync off): it is for tests, not for payroll data.
# Both commands may be repeated: a running server is left as it is.
set -euo pipefail

die() {
  echo "pg_server: $*" >&2
  exit 1
}

usage() {
  echo "usage: $0 start|stop|url DIR" >&2
  exit 2
}

(($# == 2)) || usage
cmd="$1"
if [[ "$cmd" == start ]]; then
  mkdir -p "$2" 2>/dev/null || die "cannot create $2"
fi
[[ -d "$2" ]] || exit 0
dir="$(cd "$2" && pwd)"
data="$dir/data"
db=tavlo_test
# A server started here ignores the caller's libpq settings.
unset PGHOST PGHOSTADDR PGPORT PGUSER PGPASSWORD PGDATABASE PGSERVICE PGOPTIONS

find_bin() {
  local d
  d="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)"
  [[ -n "$d" && -x "$d/postgres" ]] && echo "$d"
}

install_server() {
  [[ "$(id -u)" == 0 ]] || die "PostgreSQL is not installed; as root run: apt-get install -y postgresql"
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y -qq postgresql >/dev/null 2>&1 ||
    { apt-get update -qq >/dev/null 2>&1 && apt-get install -y -qq postgresql >/dev/null 2>&1; } ||
    die "apt-get install postgresql failed"
}

if [[ "$(id -u)" == 0 ]]; then
  owner=postgres
  as_owner() { runuser -u postgres -- "$@"; }
else
  owner="$(id -un)"
  as_owner() { "$@"; }
fi

# The URL's host is the socket folder, percent-encoded.
url() {
  local s="$dir" out="" c i
  for ((i = 0; i < ${#s}; i++)); do
    c="${s:i:1}"
    case "$c" in
      [a-zA-Z0-9/._~-]) out+="$c" ;;
      *) out+="$(printf '%%%02X' "'$c")" ;;
    esac
  done
  echo "postgresql:///$db?host=$out&user=$owner"
}

running() {
  [[ -n "${bin:-}" && -f "$data/PG_VERSION" ]] && as_owner "$bin/pg_ctl" -D "$data" status >/dev/null 2>&1
}

start() {
  bin="$(find_bin)" || true
  if [[ -z "$bin" ]]; then
    install_server
    bin="$(find_bin)" || die "no PostgreSQL server under /usr/lib/postgresql"
  fi
  # A socket path longer than 107 bytes cannot be bound.
  ((${#dir} <= 90)) || die "the folder path is too long for a socket: $dir"
  if [[ "$owner" == postgres ]]; then
    id postgres >/dev/null 2>&1 || die "there is no postgres user"
    chown postgres: "$dir"
    as_owner test -x "$dir" || die "the postgres user cannot reach $dir"
  fi
  if [[ ! -f "$data/PG_VERSION" ]]; then
    as_owner "$bin/initdb" -D "$data" -U "$owner" -A trust -E UTF8 --locale=C.UTF-8 --no-sync \
      >"$dir/initdb.log" 2>&1 || die "initdb failed; see $dir/initdb.log"
    {
      echo "listen_addresses = ''"
      echo "unix_socket_directories = '$dir'"
      echo "fsync = off"
      echo "synchronous_commit = off"
      echo "full_page_writes = off"
      echo "max_connections = 50"
    } >>"$data/postgresql.conf"
    {
      echo "local all $owner trust"
      echo "local all all scram-sha-256"
    } >"$data/pg_hba.conf"
  fi
  if ! running; then
    as_owner "$bin/pg_ctl" -D "$data" -l "$dir/server.log" -w -t 60 start >/dev/null 2>&1 ||
      die "the server did not start; see $dir/server.log"
  fi
  local psql=("$bin/psql" -X -q -A -t -h "$dir" -U "$owner" -d postgres)
  if [[ "$("${psql[@]}" -c "SELECT 1 FROM pg_database WHERE datname = '$db'")" != 1 ]]; then
    "${psql[@]}" -c "CREATE DATABASE $db" >/dev/null || die "cannot create the database $db"
  fi
  url
}

stop() {
  bin="$(find_bin)" || true
  if running; then
    as_owner "$bin/pg_ctl" -D "$data" -m fast -w -t 60 stop >/dev/null 2>&1 ||
      die "the server did not stop; see $dir/server.log"
  fi
}

case "$cmd" in
  start) start ;;
  stop) stop ;;
  url) url ;;
  *) usage ;;
esac
