#!/usr/bin/env bash
# Builds the image readers' libFuzzer target with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) into build-fuzz/ and runs it.
# Usage: tools/fuzz.sh [seconds]        (default 600)
# Inputs that fail land in build-fuzz/fuzz-artifacts/; copy them to tests/imageload/corpus/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
build=build-fuzz

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCENTROVA_FUZZ=ON \
  -DCENTROVA_GUI=OFF -DCENTROVA_TESTS=OFF -DCENTROVA_BENCH=OFF >/dev/null
cmake --build "$build" --target imageload_fuzz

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
LIST
fi

"$build/bin/imageload_fuzz" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
  -rss_limit_mb=2560 -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" "$seeds"
