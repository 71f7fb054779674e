# Sourced by the other scripts: installs the Debian packages that are missing.
#
#   ensure_packages NAME PACKAGE...
#
# NAME prefixes the messages. Only the missing packages are installed, without
# their recommended ones (so a script names every package it needs); as
# another user than root it names what is missing and fails.
ensure_packages() {
  local name="$1"
  shift
  local missing=() p status
  for p in "$@"; do
    status="$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)"
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
  done
  ((${#missing[@]} == 0)) && return 0
  if [[ "$(id -u)" != 0 ]]; then
    echo "$name: these Debian packages are missing: ${missing[*]}" >&2
    echo "$name: run this script as root, or install them with:" >&2
    echo "  sudo apt-get install ${missing[*]}" >&2
    return 1
  fi
  echo "$name: installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  { apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}"; } >&2
}
