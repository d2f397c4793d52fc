#!/usr/bin/env bash
# The manual page renders without warnings, and its OPTIONS section lists the
# same options as the tool's --help.
#   manual.sh MANUAL HOST-COMMAND...
set -uo pipefail
manual="$1"; shift

warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$manual" 2>&1 >/dev/null)"
if [[ -n "$warnings" ]]; then
  echo "FAIL: man --warnings on $manual:"; echo "$warnings"; exit 1
fi

# The option at the head of each entry of the OPTIONS section: the line after .TP.
from_manual="$(awk '/^\.SH /{in_options = ($2 == "OPTIONS")} in_options && prev == ".TP" {print} {prev = $0}' "$manual" |
  grep -o '^\.[BIR]*  *\\-\\-[a-z\\-]*' | sed 's/.*\\-\\-/--/; s/\\-/-/g' | sort -u)"
# The options --help describes, each at the start of an indented line.
from_help="$("$@" --help 2>&1 | grep -o '^  --[a-z-]*' | sed 's/^ *//' | sort -u)"
if [[ -z "$from_help" || "$from_manual" != "$from_help" ]]; then
  echo "FAIL: the manual's options and --help's differ (< manual, > --help):"
  diff <(echo "$from_manual") <(echo "$from_help")
  exit 1
fi
echo "manual: renders without warnings; $(echo "$from_help" | wc -l) options, as --help lists them"
