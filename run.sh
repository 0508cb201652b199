#!/usr/bin/env bash
# Installs what is missing, builds, and grades the bundled sample scan.
#   ./run.sh          grade samples/sample.bmp on the command line
#   ./run.sh --gui    start the desktop program on the sample
set -euo pipefail
cd "$(dirname "$0")"
./tools/setup.sh
./tools/build.sh
if [ "${1:-}" = "--gui" ]; then
  # The desktop program reads its settings, pictures and manual from the folder it starts in.
  cd build/bin
  exec ./centrova ../../samples/sample.bmp
fi
exec build/bin/centrova-cli samples/sample.bmp
