#!/usr/bin/env bash
# Checks that every message of the command (each text in Tr() or N_() in
# app/, tests left out) has a Spanish translation in po/es.po, with the same
# placeholders. Exit status 0 when it does; otherwise the messages missing
# are listed.
#
#   bash scripts/check_messages.sh            check
#   POT=file bash scripts/check_messages.sh   also keep the template of the messages
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
pot="${POT:-$(mktemp "${TMPDIR:-/tmp}/tavlo-XXXXXX.pot")}"
[[ -n "${POT:-}" ]] || trap 'rm -f "$pot"' EXIT

sources=()
for f in app/*.cc; do
  [[ "$f" == *_test.cc ]] || sources+=("$f")
done
xgettext --language=C++ --from-code=UTF-8 --keyword=Tr --keyword=N_ \
  --flag=Format:1:c-format --no-location --sort-output --package-name=tavlo \
  -o "$pot" "${sources[@]}"
msgfmt --check -o /dev/null po/es.po
msgcmp po/es.po "$pot"
echo "messages: every one translated ($(grep -c '^msgid ' "$pot") with the header)"
