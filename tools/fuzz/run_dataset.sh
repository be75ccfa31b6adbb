#!/usr/bin/env bash
# Builds and runs the dataset reader's fuzz target for a while, seeded with the DICOM files of
# pydicom's data and ../shared/testdata:
#   tools/fuzz/run_dataset.sh [seconds] [output folder]     (default: 60 s, build/fuzz)
# Exits non-zero when the fuzzer reports a fault (its input is left in the output folder).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
seconds="${1:-60}"
out="${2:-$root/build/fuzz}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
bash "$root/tools/fuzz/build_dataset.sh" "$out"
corpus="$out/corpus_dcread"
mkdir -p "$corpus"
for dir in /usr/lib/python3/dist-packages/pydicom/data "$root/../shared/testdata"; do
  [ -d "$dir" ] || continue
  find "$dir" -type f \( -name '*.dcm' -o -name 'DICOMDIR*' \) -size -256k -print0 |
    while IFS= read -r -d '' f; do cp -n "$f" "$corpus/seed_$(cksum < "$f" | cut -d' ' -f1)" 2>/dev/null || true; done
done
cd "$out"
"$out/fuzz_dcread" -max_total_time="$seconds" -max_len=262144 -rss_limit_mb=2048 -timeout=20 \
  -print_final_stats=1 "$corpus"
