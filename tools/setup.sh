#!/usr/bin/env bash
# Installs, idempotently, the Debian packages that the build and the tests need.
set -euo pipefail

PACKAGES=(
  # build
  g++ cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libexpat1-dev zlib1g-dev libpng-dev libssl-dev
  libjpeg62-turbo-dev libgdcm-dev libcharls-dev
  qt6-base-dev qt6-svg-dev
  # fonts the drawing context maps the classic face names to
  fonts-liberation fonts-dejavu-core
  # the desktop's opener, through which reports open in the system's viewer of their format
  xdg-utils
  # Chinese, Japanese and Korean names (fontconfig falls back to it for the glyphs the faces lack)
  fonts-wqy-microhei
  # tests: a real-world DICOM corpus and reference toolkits
  python3 python3-pydicom python3-numpy dcmtk libgdcm-tools imagemagick libjpeg-turbo-progs libpng-tools pngcheck procps ffmpeg dicom3tools poppler-utils
  # optical media for the automatic connection test (ISO images, loop-mounted where the machine can)
  genisoimage
  # the program in a real X server (start-up test and benchmark)
  xvfb x11-utils x11-apps
  # fuzz targets (tools/fuzz): clang with libFuzzer
  clang libclang-rt-14-dev
  # benchmarks only (the display-path resize benchmark compares against it; never a product dependency)
  libopencv-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=()
if [ "$(id -u)" -ne 0 ]; then
  SUDO=(sudo)
fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq || true
"${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
