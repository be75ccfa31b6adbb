#!/usr/bin/env bash
# Builds the dataset reader's fuzz target with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer:
#   tools/fuzz/build_dataset.sh [output folder]      (default: build/fuzz)
# Run it with tools/fuzz/run_dataset.sh.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="${1:-$root/build/fuzz}"
mkdir -p "$out/obj-dataset"
flags=(-g -O1 -std=c++20 -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
       -I"$root/dicom" -I"$root/dicom/private" -I"$root/base" -I"$root/base/private" -I"$root/platform/sys" -I"$root")
objs=()
for src in "$root"/base/*.cpp "$root"/dicom/*.cpp "$root"/platform/sys/SYfile.cpp "$root"/platform/sys/SYdiagnostic.cpp; do
  o="$out/obj-dataset/$(basename "$(dirname "$src")")_$(basename "$src" .cpp).o"
  if [ ! -e "$o" ] || [ "$src" -nt "$o" ]; then
    clang++ "${flags[@]}" -c "$src" -o "$o"
  fi
  objs+=("$o")
done
clang++ "${flags[@]}" -fsanitize=fuzzer "$root/tools/fuzz/fuzz_dcread.cpp" "${objs[@]}" -lz -lexpat -lcrypto -lpthread \
  -o "$out/fuzz_dcread"
echo "fuzz target in $out/fuzz_dcread"
