#!/usr/bin/env bash
# Installs what is missing, builds the viewer (Release) and starts it on a DICOMDIR folder, or on the
# demo file set (pydicom's DICOMDIR test set, copied into the build folder) when none is given.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
bash tools/setup.sh
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQNZV_TESTS=OFF
ninja -C "$build" -j"$(nproc)"
viewer="$build/install-tree/bin/qnzv"
if [ $# -gt 0 ]; then
  exec "$viewer" DicomDir "$1"
fi
demo="$build/demo"
if [ ! -f "$demo/DICOMDIR" ]; then
  source=/usr/lib/python3/dist-packages/pydicom/data/test_files/dicomdirtests
  if [ ! -f "$source/DICOMDIR" ]; then
    echo "The demo file set ($source) is missing: install python3-pydicom or name a DICOMDIR folder." >&2
    exit 1
  fi
  rm -rf "$demo.tmp"
  cp -r "$source" "$demo.tmp"
  mv "$demo.tmp" "$demo"
fi
exec "$viewer" DicomDir "$demo"
