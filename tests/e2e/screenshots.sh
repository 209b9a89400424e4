#!/usr/bin/env bash
# Makes the pictures of README.md again, from the source folder:
#
#   tests/e2e/screenshots.sh        (about a minute once the win64 build exists)
#
# It builds the win64 programs and e2e_screenshots (tests/e2e/screenshots.cpp),
# which installs kv6 into "C:\Program Files\Kelvane 6" of the build folder's Wine
# prefix with a small fixture (three Run values of made-up programs, a watched
# program, a new Run value for the guard to catch), opens each window on a
# virtual display and keeps it as a BMP in build/win64/artifacts/screenshots/,
# once with the German and once with the English language file. The report
# kv6 wrote is rendered in headless Chromium (render_report.py; Wine here has
# no HTML engine). ImageMagick turns each into a small PNG (64 colours) in
# docs/screenshots/de/ and docs/screenshots/en/. Needs what scripts/install-deps
# installs, and imagemagick. The Wine server and virtual display are ended
# afterwards. ./test builds e2e_screenshots but does not run it.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"

cmake --preset win64 >/dev/null
cmake --build --preset win64 --target e2e_screenshots

# Always a virtual display: a picture of the screen must show nothing but our windows.
unset DISPLAY
. scripts/wine-env
prefix=$root/build/win64/wineprefix
kv_wine_setup "$prefix"

shots=$root/build/win64/artifacts/screenshots
log=$root/build/win64/screenshots.log
rm -rf "$shots"
# The program runs as the fixture's backup tool (see screenshots.cpp), in a
# Wine desktop window of its own: there Wine draws the windows' frames and
# captions itself, as Windows does. That desktop does not pass on the exit
# status, so the log tells whether both languages passed.
self_dir="$WINEPREFIX/drive_c/Program Files/Northwind Backup"
trap 'rm -rf "$self_dir"; kv_wine_teardown "$prefix"' EXIT
mkdir -p "$self_dir"
# Debian's Wine does not find its Marlett font, and the caption buttons then
# show letters; a copy in the prefix's font folder is found.
cp /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
cp build/win64/tests/e2e/e2e_screenshots.exe "$self_dir/nwbackup.exe"
wine explorer /desktop=kvshots,1280x1024 'C:\Program Files\Northwind Backup\nwbackup.exe' </dev/null >"$log" 2>&1 || true
if ! grep -q '^\[  PASSED  \] 2 tests' "$log" || grep -q '^\[  FAILED  \]' "$log"; then
  cat "$log"
  echo "screenshots: the e2e program failed (output above, also in $log)" >&2
  exit 1
fi

# A reduced palette keeps the files small; Wine's text is not smoothed, so it stays sharp.
to_png() { convert "$1" "${@:3}" +dither -colors 64 -strip "PNG8:$2"; }

for language in de en; do
  out=$root/docs/screenshots/$language
  mkdir -p "$out"
  for picture in autostart processes information guard-alert; do
    to_png "$shots/$language/$picture.bmp" "$out/$picture.png"
  done
  if ! python3 tests/e2e/render_report.py "$shots/$language/report.html" "$shots/$language" \
       >"$shots/$language/render.log" 2>&1; then
    cat "$shots/$language/render.log"
    echo "screenshots: the report could not be rendered" >&2
    exit 1
  fi
  # The report's head and first chapters.
  to_png "$shots/$language/kv6-report.png" "$out/report.png" -crop 1024x900+0+0 +repage
done
ls -l docs/screenshots/de docs/screenshots/en
