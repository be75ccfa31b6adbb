#!/usr/bin/env bash
# Builds the libFuzzer targets of the import, the DICOMDIR loader, the presentation-state reader, the
# bitmap decoder and the parsers of the other outside input (Clang, AddressSanitizer,
# UndefinedBehaviorSanitizer) in a CMake build of their own:
#   tools/fuzz/build_targets.sh [build folder] [target ...]     (default: build/fuzz-targets, all)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="${1:-$root/build/fuzz-targets}"
shift $(( $# > 0 ? 1 : 0 ))
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_import fuzz_dicomdir fuzz_pstate fuzz_bmp fuzz_reportserver fuzz_reportevents
  fuzz_regfile fuzz_inifile fuzz_xmldefaults fuzz_textinfo fuzz_handover_uri fuzz_handover_frame fuzz_shell_open)
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DQNZV_SANITIZE=ON -DQNZV_TESTS=OFF -DQNZV_BENCH=OFF \
  -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link "${launcher[@]}" >/dev/null
ninja -C "$out" -j"${QNZV_FUZZ_JOBS:-$(nproc)}" "${targets[@]}"
echo "fuzz targets in $out/tools/fuzz"
