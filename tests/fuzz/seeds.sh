#!/usr/bin/env bash
# Writes the seed corpus of each fuzz target, from the scenarios and the
# examples, into OUT/TARGET/:
#   settings_fuzz  every settings file
#   session_fuzz   every session file
#   exports_fuzz   every settings file, alone and followed by a NUL byte and its session
#   macro_fuzz     every key Content text, as UTF-16LE
#   vj_fuzz        the same (joystick key contents are among them)
#   handset_fuzz   every key, touch, acc and event line of the session files
#   seeds.sh OUT
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="$1"
rm -rf "$out"
mkdir -p "$out"/{settings_fuzz,session_fuzz,exports_fuzz,macro_fuzz,vj_fuzz,handset_fuzz}
n=0
while IFS= read -r xml; do
  n=$((n + 1))
  cp "$xml" "$out/settings_fuzz/$n.xml"
  cp "$xml" "$out/exports_fuzz/$n.xml"
  session="${xml%.xml}.session"
  if [[ -f "$session" ]]; then
    cp "$session" "$out/session_fuzz/$n.session"
    { cat "$xml"; printf '\0'; cat "$session"; } >"$out/exports_fuzz/$n.calls"
    m=0
    { grep -E '^(key|touch|acc|event) ' "$session" || true; } | while IFS= read -r call; do
      m=$((m + 1))
      printf '%s' "$call" >"$out/handset_fuzz/$n-$m.txt"
    done
  fi
  m=0
  { grep -o '<Content>[^<]*</Content>' "$xml" || true; } | sed 's/<[^>]*>//g' | while IFS= read -r content; do
    m=$((m + 1))
    printf '%s' "$content" | iconv -f UTF-8 -t UTF-16LE >"$out/macro_fuzz/$n-$m.txt"
    cp "$out/macro_fuzz/$n-$m.txt" "$out/vj_fuzz/"
  done
done < <(find "$root/tests/scenarios" "$root/tests/dll" "$root/examples" -type f -name '*.xml' | sort)
