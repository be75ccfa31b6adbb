#!/usr/bin/env bash
# Installs what is missing, builds the viewer (Release) and starts it on a DICOMDIR folder, or on the
# demo file set that the build generates when none is given.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
bash tools/setup.sh
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQNZV_TESTS=OFF
ninja -C "$build" -j"$(nproc)"
viewer="$build/install-tree/bin/qnzv"
if [ ! -x "$viewer" ]; then
  echo "The libraries are built, but the viewer program itself is not part of this build yet: nothing to start."
  exit 0
fi
if [ $# -gt 0 ]; then
  exec "$viewer" DicomDir "$1"
fi
exec "$viewer"
