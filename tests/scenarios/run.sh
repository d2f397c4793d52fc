#!/usr/bin/env bash
# Plays every scenario through the host tool and compares its output.
#   run.sh HOST-COMMAND...
# SCENARIOS names the folders to play (a glob under the scenarios folder, or
# an absolute glob); all feature folders by default.
# A scenario is NAME.xml (settings), NAME.session and NAME.expected (the whole
# output, then "exit STATUS") in a folder per feature; NAME.args, when present,
# holds extra host arguments; @PLUGINS@ in them stands for the folder of the
# plug-ins the build made (INPUTMAP_PLUGINS), seen from the scenario's folder.
# A mismatch prints the first differing lines.
# REPEAT=N plays each scenario N times (a mismatch ends its runs), for output
# that must not depend on how the threads happen to be scheduled.
# With --observe among the host arguments (the real DLL under Wine), both
# sides go through observed.awk first, which says what it leaves out, and
# scenarios on the virtual clock are passed over: only the recording build
# has that clock. NAME.observed, when present, is expected there instead of
# NAME.expected (for what differs on the real system, such as absent devices).
# The host tool's own note on the settings file after the module's lines
# (where the load stopped, how many problems --check lists), which only the
# Linux build gives, is left out: tests/host/check.sh tests it.
set -uo pipefail
shopt -s nullglob
here="$(cd "$(dirname "$0")" && pwd)"
host=("$@")
[[ ${#host[@]} -gt 0 ]] || { echo "usage: run.sh HOST-COMMAND..." >&2; exit 2; }

passed=0
failed=0
observe=0
[[ " ${host[*]} " == *" --observe "* ]] && observe=1
glob="${SCENARIOS:-*}"
repeat="${REPEAT:-1}"
[[ "$glob" == /* ]] || glob="$here/$glob"
for expected in $glob/*.expected; do
  dir="$(dirname "$expected")"
  name="$(basename "$expected" .expected)"
  label="$(basename "$dir")/$name"
  args=()
  [[ -f "$dir/$name.args" ]] && read -r -a args <"$dir/$name.args"
  if [[ "${args[*]-}" == *@PLUGINS@* ]]; then
    if [[ -z "${INPUTMAP_PLUGINS:-}" ]]; then
      failed=$((failed + 1))
      echo "FAIL $label: INPUTMAP_PLUGINS is not set"
      continue
    fi
    plugins="$(realpath --relative-to="$dir" "$INPUTMAP_PLUGINS")"
    args=("${args[@]//@PLUGINS@/$plugins}")
  fi
  session=()
  [[ -f "$dir/$name.session" ]] && session=("$name.session")
  if [[ $observe -eq 1 && " ${args[*]} " == *" --virtual-time "* ]]; then
    echo "skip $label: on the virtual clock, which only the recording build has"
    continue
  fi
  want="$(cat "$expected")"
  if [[ $observe -eq 1 ]]; then
    source="$expected"
    [[ -f "$dir/$name.observed" ]] && source="$dir/$name.observed"
    left="$(awk -v note=1 -f "$here/observed.awk" "$source")"
    [[ -n "$left" ]] && echo "$label: not compared under Wine: $left"
    want="$(awk -f "$here/observed.awk" "$source")"
  fi
  for ((run = 1; run <= repeat; run++)); do
    actual="$(cd "$dir" && "${host[@]}" "${args[@]}" "$name.xml" "${session[@]}" 2>&1 | tr -d '\r' |
      grep -Ev '^[^ ]+\.xml(:[0-9]+)*: '; echo "exit ${PIPESTATUS[0]}")"
    [[ $observe -eq 1 ]] && actual="$(awk -f "$here/observed.awk" <<<"$actual")"
    if ! diff -u --label expected --label actual <(printf '%s\n' "$want") <(printf '%s\n' "$actual") >/tmp/scenario.$$.diff; then
      echo "FAIL $label$([[ $repeat -gt 1 ]] && echo " (run $run of $repeat)")"
      head -n 30 /tmp/scenario.$$.diff
      break
    fi
  done
  if [[ $run -gt $repeat ]]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
  fi
done
rm -f /tmp/scenario.$$.diff
echo "scenarios: $passed passed, $failed failed"
if [[ $((passed + failed)) -eq 0 ]]; then
  echo "no scenario found under $glob" >&2
  exit 1
fi
[[ $failed -eq 0 ]]
