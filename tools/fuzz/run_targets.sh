#!/usr/bin/env bash
# Builds and runs each of the import, DICOMDIR, presentation-state and bitmap fuzz targets for a while,
# one after the other (or all at once with QNZV_FUZZ_PARALLEL=1), seeded with the test files:
#   tools/fuzz/run_targets.sh [seconds per target] [build folder] [target ...]
# The memory limit of 2 GB makes an oversized allocation a finding. Exits non-zero on any finding (its
# input is left in the build folder's tools/fuzz/findings).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
seconds="${1:-60}"
out="${2:-$root/build/fuzz-targets}"
shift $(( $# > 2 ? 2 : $# ))
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_import fuzz_dicomdir fuzz_pstate fuzz_bmp)
bash "$root/tools/fuzz/build_targets.sh" "$out"
bin="$(cd "$out/tools/fuzz" && pwd)"
mkdir -p "$bin/findings"
seed() {  # seed <corpus> <find arguments...>
  local corpus="$1"; shift
  mkdir -p "$corpus"
  for dir in /usr/lib/python3/dist-packages/pydicom/data "$root/../shared/testdata"; do
    [ -d "$dir" ] || continue
    find "$dir" -type f "$@" -size -256k -print0 |
      while IFS= read -r -d '' f; do cp -n "$f" "$corpus/seed_$(cksum < "$f" | cut -d' ' -f1)" 2>/dev/null || true; done
  done
}
run() {
  local t="$1" corpus="$bin/corpus_${1#fuzz_}"
  case "$t" in
    fuzz_import|fuzz_pstate) seed "$corpus" -name '*.dcm' ;;
    fuzz_dicomdir) seed "$corpus" -name 'DICOMDIR*' ;;
    fuzz_bmp) seed "$corpus" \( -iname '*.bmp' -o -iname '*.dib' \) ;;
  esac
  # An empty corpus still starts the fuzzer.
  [ -n "$(ls -A "$corpus")" ] || printf 'BM' > "$corpus/seed_min"
  (cd "$bin/findings" && "$bin/$t" -max_total_time="$seconds" -max_len=262144 -rss_limit_mb=2048 -timeout=30 \
    -print_final_stats=1 -artifact_prefix="$bin/findings/$t-" "$corpus" > "$bin/$t.log" 2>&1) ||
    { echo "$t: finding (see $bin/$t.log)"; tail -40 "$bin/$t.log"; return 1; }
  echo "$t: clean for $seconds s ($(grep -o 'stat::number_of_executed_units: *[0-9]*' "$bin/$t.log" | grep -o '[0-9]*$') runs)"
}
status=0
if [ "${QNZV_FUZZ_PARALLEL:-0}" = 1 ]; then
  pids=()
  for t in "${targets[@]}"; do run "$t" & pids+=($!); done
  for p in "${pids[@]}"; do wait "$p" || status=1; done
else
  for t in "${targets[@]}"; do run "$t" || status=1; done
fi
exit $status
