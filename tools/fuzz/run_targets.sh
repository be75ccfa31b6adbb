#!/usr/bin/env bash
# Builds and runs each of the fuzz targets of build_targets.sh for a while, one after the other (or all
# at once with QNZV_FUZZ_PARALLEL=1, or that many at a time with QNZV_FUZZ_PARALLEL=N), seeded with the
# test files and the data files:
#   tools/fuzz/run_targets.sh [seconds per target] [build folder] [target ...]
# The memory limit of 2 GB makes an oversized allocation a finding. Exits non-zero on any finding (its
# input is left in the build folder's tools/fuzz/findings).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
seconds="${1:-60}"
out="${2:-$root/build/fuzz-targets}"
shift $(( $# > 2 ? 2 : $# ))
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_import fuzz_dicomdir fuzz_pstate fuzz_bmp fuzz_reportserver fuzz_reportevents
  fuzz_regfile fuzz_inifile fuzz_xmldefaults fuzz_textinfo fuzz_handover_uri fuzz_handover_frame fuzz_shell_open)
bash "$root/tools/fuzz/build_targets.sh" "$out" "${targets[@]}"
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
# A seed written out: seedText <corpus> <name> <printf format> [arguments...]
seedText() {
  local corpus="$1" name="$2"; shift 2
  mkdir -p "$corpus"
  # shellcheck disable=SC2059
  printf "$@" > "$corpus/seed_$name"
}
seedData() {  # seedData <corpus> <file of data/ ...>
  local corpus="$1"; shift
  mkdir -p "$corpus"
  for f in "$@"; do cp -n "$root/data/$f" "$corpus/seed_$f" 2>/dev/null || true; done
}
run() {
  local t="$1" corpus="$bin/corpus_${1#fuzz_}"
  case "$t" in
    fuzz_import|fuzz_pstate) seed "$corpus" -name '*.dcm' ;;
    fuzz_dicomdir) seed "$corpus" -name 'DICOMDIR*' ;;
    fuzz_bmp) seed "$corpus" \( -iname '*.bmp' -o -iname '*.dib' \) ;;
    fuzz_reportserver)
      seedText "$corpus" request '<p>{{JrvPatientName}} {{Other}}</p>\0TemplatePath=/t.html\nFolder=/tmp\nFileName=r.html\nField JrvPatientName=<A & "B">\r\nDocumentFormat\n' ;;
    fuzz_reportevents) seedText "$corpus" events 'DocumentFormat RTF\nSave\nSave2 1 text\nSave3 -1 a b 7\nTemplatePath /t\nQuit\n' ;;
    fuzz_regfile)
      seedText "$corpus" reg 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\TAVELIN]\r\n"S"="a \\"b\\""\r\n"D"=dword:0000002a\r\n"M"=hex(7):61,00,00,00,00,00\r\n@=hex:01,02\r\n[-HKEY_CURRENT_USER\\X]\r\n' ;;
    fuzz_inifile) seedData "$corpus" AppConfig.ini sopclasses.ini lut.ini ;;
    fuzz_xmldefaults) seedData "$corpus" HKEY_CURRENT_USER.reg.xml HKEY_LOCAL_MACHINE.reg.xml ;;
    fuzz_textinfo) seedData "$corpus" image_infos.xml ;;
    fuzz_handover_uri)
      seedText "$corpus" dicomdir 'dicomdir:/media/cdrom/PID/P1'
      seedText "$corpus" cnx 'cnx://name/STUDYUID/1.2.3'
      seedText "$corpus" file 'file:/tmp/x.dcm' ;;
    fuzz_handover_frame) seedText "$corpus" frame 'QNZV1\nWM_QNZV_OPENURI2\n\036\0\0\0dicomdir:/media/cdrom/DICOMDIR' ;;
    fuzz_shell_open) seedText "$corpus" open '[open("/data/study/DICOMDIR")]' ;;
  esac
  # An empty corpus still starts the fuzzer.
  [ -n "$(ls -A "$corpus")" ] || printf 'BM' > "$corpus/seed_min"
  (cd "$bin/findings" && "$bin/$t" -max_total_time="$seconds" -max_len=262144 -rss_limit_mb=2048 -timeout=30 \
    -print_final_stats=1 -artifact_prefix="$bin/findings/$t-" "$corpus" > "$bin/$t.log" 2>&1) ||
    { echo "$t: finding (see $bin/$t.log)"; tail -40 "$bin/$t.log"; return 1; }
  echo "$t: clean for $seconds s ($(grep -o 'stat::number_of_executed_units: *[0-9]*' "$bin/$t.log" | grep -o '[0-9]*$') runs)"
}
status=0
parallel="${QNZV_FUZZ_PARALLEL:-0}"
if [ "$parallel" = 1 ]; then
  pids=()
  for t in "${targets[@]}"; do run "$t" & pids+=($!); done
  for p in "${pids[@]}"; do wait "$p" || status=1; done
elif [ "$parallel" -gt 1 ] 2>/dev/null; then
  # That many at a time.
  for ((i = 0; i < ${#targets[@]}; i += parallel)); do
    pids=()
    for t in "${targets[@]:i:parallel}"; do run "$t" & pids+=($!); done
    for p in "${pids[@]}"; do wait "$p" || status=1; done
  done
else
  for t in "${targets[@]}"; do run "$t" || status=1; done
fi
exit $status
