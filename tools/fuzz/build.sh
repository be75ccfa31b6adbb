#!/usr/bin/env bash
# Builds the codec fuzz targets with clang's libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer:
#   tools/fuzz/build.sh [output folder]       (default: build/fuzz)
# Run one with, for example:
#   build/fuzz/fuzz_jpeg -max_total_time=600 -rss_limit_mb=2048 build/fuzz/corpus_jpeg
# Seed corpora are made from the test files (the frames of ../shared/testdata and pydicom's data) by
# tools/fuzz/seed.py.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="${1:-$root/build/fuzz}"
mkdir -p "$out/obj"
flags=(-g -O1 -std=c++20 -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
       -I"$root/imageio" -I"$root/imageio/private" -I"$root/base" -I"$root" -I/usr/include/gdcm-3.0)
objs=()
# The codec sources only (the callbacks need the dataset library and are not fuzzed here).
for name in IFcodecBuffer IFjpegDriver IFjpeg8Plugin IFjpeg12Plugin IFjpegLs8Plugin IFjpegLs16Plugin IFjls IFrle; do
  src="$root/imageio/$name.cpp"
  o="$out/obj/$name.o"
  clang++ "${flags[@]}" -c "$src" -o "$o"
  objs+=("$o")
done
clang++ "${flags[@]}" -c "$root/base/BAstream.cpp" -o "$out/obj/BAstream.o"
objs+=("$out/obj/BAstream.o")
libs=(-ljpeg -lgdcmjpeg8 -lgdcmjpeg12 -lgdcmjpeg16 -lcharls -lpthread)
for t in fuzz_jpeg fuzz_jpegls fuzz_rle; do
  clang++ "${flags[@]}" -fsanitize=fuzzer "$root/tools/fuzz/$t.cpp" "${objs[@]}" "${libs[@]}" -o "$out/$t"
done
echo "fuzz targets in $out"
