#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer)
# into build-fuzz/ and runs them: the image readers and the corrections file.
# Usage: tools/fuzz.sh [seconds]          every reader at once (default 600 seconds)
#        tools/fuzz.sh --each [seconds]   each reader alone from its own seeds, then the
#                                         corrections file (default 60 seconds each,
#                                         CENTROVA_JOBS fuzzers at a time)
# Inputs that fail land in build-fuzz/fuzz-artifacts/; copy them to tests/imageload/corpus/
# (images) or tests/grading/corrections-corpus/ (corrections files).
# Exits non-zero when a fuzzer finds a fault.
set -euo pipefail
cd "$(dirname "$0")/.."
each=0
if [ "${1:-}" = "--each" ]; then
  each=1
  shift
fi
seconds=${1:-$([ $each -eq 1 ] && echo 60 || echo 600)}
jobs=${CENTROVA_JOBS:-$(nproc 2>/dev/null || echo 2)}
build=build-fuzz

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCENTROVA_FUZZ=ON \
  -DCENTROVA_GUI=OFF -DCENTROVA_TESTS=OFF -DCENTROVA_BENCH=OFF >/dev/null
cmake --build "$build" --target imageload_fuzz corrections_fuzz

# Leaks inside the system's codec libraries are known and not ours: see the file.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tools/fuzz-leaks.supp}

corpus=$build/fuzz-corpus
seeds=$build/fuzz-seeds
artifacts=$build/fuzz-artifacts
mkdir -p "$corpus" "$seeds" "$artifacts"

# Seeds: the regression corpus, the public BMP suite when present, and one small file of each
# kind and depth from ImageMagick when it is installed.
cp tests/imageload/corpus/* "$seeds"/ 2>/dev/null || true
suite=../shared/testdata/bmpsuite
if [ -d "$suite" ]; then
  for d in g q b; do cp "$suite/$d"/*.bmp "$seeds"/ 2>/dev/null || true; done
fi
if command -v convert >/dev/null 2>&1; then
  src="$seeds/plasma.png"
  convert -seed 3 -size 19x11 plasma: -depth 8 "$src"
  i=0
  while read -r options output; do
    i=$((i + 1))
    # shellcheck disable=SC2086
    convert "$src" $options "${output%%:*}:$seeds/seed$i.${output##*.}" 2>/dev/null || true
  done <<'LIST'
-monochrome -compress none BMP3:x.bmp
+dither -colors 16 -compress RLE BMP3:x.bmp
+dither -colors 200 -compress RLE BMP3:x.bmp
-define bmp:subtype=RGB565 BMP:x.bmp
-alpha set BMP:x.bmp
+dither -colors 2 GIF:x.gif
+dither -colors 200 -interlace GIF GIF:x.gif
+dither -colors 200 PCX:x.pcx
-type truecolor PCX:x.pcx
+dither -colors 200 TGA:x.tga
-type truecolor -compress RLE TGA:x.tga
-type grayscale JPEG:x.jpg
-interlace plane JPEG:x.jpg
-colorspace cmyk JPEG:x.jpg
-monochrome -compress group4 TIFF:x.tif
+dither -colors 16 TIFF:x.tif
-type grayscale -depth 16 TIFF:x.tif
-colorspace cmyk TIFF:x.tif
-define tiff:tile-geometry=16x16 TIFF:x.tif
-compress jpeg TIFF:x.tif
-interlace plane TIFF:x.tif
+dither -colors 4 -define png:bit-depth=2 PNG8:x.png
-type grayscale -depth 16 PNG:x.png
-alpha set PNG32:x.png
-interlace PNG PNG24:x.png
-define webp:lossless=true WEBP:x.webp
-quality 80 WEBP:x.webp
-alpha set -define webp:lossless=true WEBP:x.webp
-quality 80 HEIC:x.heic
-quality 80 AVIF:x.avif
-orient RightTop -quality 90 JPEG:x.jpg
LIST
fi

fuzz() {  # fuzz corpus-folder seed-folder log
  local target=imageload_fuzz
  [ "${CENTROVA_FUZZ_READER:-}" = corrections ] && target=corrections_fuzz
  "$build/bin/$target" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
    -rss_limit_mb=2560 -print_final_stats=1 -artifact_prefix="$artifacts/" "$1" "$2" >"$3" 2>&1
}

if [ $each -eq 0 ]; then
  "$build/bin/imageload_fuzz" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
    -rss_limit_mb=2560 -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" "$seeds"
  exit
fi

# One fuzzer per reader, its seeds the files of its format (by their names' endings); the
# corrections file's fuzzer last, from its own seeds.
readers=("bmp:bmp" "gif:gif" "pcx:pcx" "tga:tga" "jpg:jpg jpeg" "tif:tif tiff" "png:png"
  "webp:webp" "heif:heic avif" "corrections:json")
cp tests/grading/corrections-corpus/* "$seeds"/ 2>/dev/null || true
failed=0
running=0
for entry in "${readers[@]}"; do
  reader=${entry%%:*}
  mkdir -p "$corpus-$reader" "$seeds-$reader"
  for ext in ${entry#*:}; do
    cp "$seeds"/*."$ext" "$seeds-$reader"/ 2>/dev/null || true
  done
  (
    export CENTROVA_FUZZ_READER=$reader
    fuzz "$corpus-$reader" "$seeds-$reader" "$build/fuzz-$reader.log"
  ) &
  running=$((running + 1))
  if [ $running -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while [ $running -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
for entry in "${readers[@]}"; do
  reader=${entry%%:*}
  log=$build/fuzz-$reader.log
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  if grep -q 'ERROR: libFuzzer\|ERROR: AddressSanitizer\|runtime error\|SUMMARY: ' "$log"; then
    echo "fuzz $reader: FAILED after $runs runs (see $log)"
    failed=1
  else
    echo "fuzz $reader: $runs runs, no fault"
  fi
done
exit $failed
