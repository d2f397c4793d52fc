#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz preset, clang) and runs each for a given
# time on its seeds, on what earlier runs found (build/fuzz/corpus/TARGET) and
# on the regressions in tests/fuzz; one after the other, or all at once with
# --parallel.
#   scripts/fuzz.sh [--parallel] [SECONDS] [TARGET...]   60 s each, every target by default
# An input that crashes, hangs, leaks or breaks a check is written to
# build/fuzz/artifacts/TARGET/; copy it into tests/fuzz/regressions/TARGET/
# once fixed, so that every build replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
parallel=0
if [[ "${1:-}" == "--parallel" ]]; then
  parallel=1
  shift
fi
seconds="${1:-60}"
shift || true
targets=("$@")

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target fuzz-all
# Every target of tests/fuzz/CMakeLists.txt by default.
[[ ${#targets[@]} -gt 0 ]] || mapfile -t targets < <(cd build/fuzz && ls -- *_fuzz)

work=build/fuzz/work
tests/fuzz/seeds.sh "$work/seeds"

# Runs one target; its log goes to work/TARGET.log. Its dictionary: the
# words of the module's tables for its input, then tests/fuzz/NAME.dict (the
# settings files' element names also serve exports_fuzz).
fuzz() {
  local target="$1" name="${1%_fuzz}" dict="$work/$1.dict" corpus="build/fuzz/corpus/$1" artifacts="build/fuzz/artifacts/$1/"
  build/fuzz/fuzz_dict "$name" >"$dict"
  [[ "$name" == exports ]] && cat tests/fuzz/settings.dict >>"$dict"
  [[ -f "tests/fuzz/$name.dict" ]] && cat "tests/fuzz/$name.dict" >>"$dict"
  local options=(-max_total_time="$seconds" -timeout=60 -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$artifacts")
  [[ -s "$dict" ]] && options+=(-dict="$dict")
  mkdir -p "$corpus" "$artifacts" "$work/seeds/$target"
  local inputs=("$corpus" "$work/seeds/$target")
  [[ -d "tests/fuzz/regressions/$target" ]] && inputs+=("tests/fuzz/regressions/$target")
  "build/fuzz/$target" "${options[@]}" "${inputs[@]}" >"$work/$target.log" 2>&1
}

declare -A status
for target in "${targets[@]}"; do
  echo "=== $target: $seconds s ===" >&2
  if [[ $parallel -eq 1 ]]; then
    fuzz "$target" &
    status[$target]=$!
  else
    fuzz "$target" && status[$target]=0 || status[$target]=$?
  fi
done
passed=0
failed=0
for target in "${targets[@]}"; do
  if [[ $parallel -eq 1 ]]; then
    wait "${status[$target]}" && status[$target]=0 || status[$target]=$?
  fi
  if [[ ${status[$target]} -eq 0 ]]; then
    passed=$((passed + 1))
    echo "$target: $(grep -E '^stat::number_of_executed_units' "$work/$target.log" | tr -dc 0-9) executions, no finding" >&2
  else
    failed=$((failed + 1))
    echo "FAIL $target (log: $work/$target.log)" >&2
    tail -n 40 "$work/$target.log" >&2
  fi
done
echo "fuzz: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
