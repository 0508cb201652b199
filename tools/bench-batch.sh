#!/usr/bin/env bash
# Grading throughput of the command-line grader: generates N scans of about 4 megapixels
# (24-bit BMP, a 24 x 28 mm stamp at 1591 dpi, seeds, margins and rotations varied) into a
# temporary folder, then grades them all with --jobs 1 and --jobs 2 and prints scans per
# second, wall and CPU time, and the load average before each run.
#
#   tools/bench-batch.sh [BUILD_DIR] [N]     (defaults: build, 100)
#
# BUILD_DIR must hold a Release build of centrova-cli and centrova-samplegen. Extra
# environment, such as GLIBC_TUNABLES, is passed on to the grader. With SCANS_DIR set, the
# scans are kept in that folder and reused by later runs instead of generated anew.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
count=${2:-100}
cli="$build/bin/centrova-cli"
gen="$build/bin/centrova-samplegen"
for tool in "$cli" "$gen"; do
  [[ -x $tool ]] || { echo "missing $tool: build it first (tools/build.sh)" >&2; exit 1; }
done

if [[ -n ${SCANS_DIR:-} ]]; then
  dir=$SCANS_DIR
  mkdir -p "$dir"
else
  dir=$(mktemp -d "${TMPDIR:-/tmp}/centrova-batch.XXXXXX")
  trap 'rm -rf "$dir"' EXIT
fi

if [[ ! -e $dir/scan$(printf %03d $((count - 1))).bmp ]]; then
  echo "generating $count scans in $dir"
  for ((i = 0; i < count; i++)); do
    margins="1.$((5 + i % 5)),1.$((4 + i % 6)),2.$((i % 9)),1.$((6 + i % 4))"
    rotation=$(awk -v i="$i" 'BEGIN { printf "%.1f", (i % 11 - 5) / 10 }')
    "$gen" --out "$dir/scan$(printf %03d "$i").bmp" --dpi 1591 --width-mm 24 --height-mm 28 \
      --margins "$margins" --rotation "$rotation" --noise 3 --texture --blur 0.7 --seed "$((i + 1))" \
      >/dev/null &
    # Two at a time: the machine has two cores.
    if (( i % 2 == 1 )); then wait; fi
  done
  wait
fi

scans=()
for ((i = 0; i < count; i++)); do scans+=("$dir/scan$(printf %03d "$i").bmp"); done
pixels=$(head -c 26 "${scans[0]}" | od -An -tu4 -j18 -N8 | awk '{printf "%.2f", $1 * $2 / 1e6}')
echo "$count scans of $pixels megapixels, $(du -sh "$dir" | cut -f1)"
# Read them once so that both runs find the files in the page cache.
cat "${scans[@]}" >/dev/null

for jobs in 1 2; do
  load=$(cut -d' ' -f1-3 /proc/loadavg)
  stats=$( { /usr/bin/time -f '%e %U %S' "$cli" --jobs "$jobs" --json "${scans[@]}" >/dev/null; } 2>&1 | tail -1)
  read -r wall user system <<<"$stats"
  awk -v n="$count" -v j="$jobs" -v w="$wall" -v u="$user" -v s="$system" -v l="$load" 'BEGIN {
    printf "--jobs %d: %6.1f scans/s  wall %6.2f s  cpu %6.2f s (user %.2f, system %.2f)  %5.1f ms cpu per scan  load before: %s\n",
      j, n / w, w, u + s, u, s, 1000 * (u + s) / n, l }'
done
