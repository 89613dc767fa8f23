#!/usr/bin/env bash
# Starts the real tool under a virtual X server and saves a screenshot of
# its window: scripts/screenshot.sh [OUTPUT.png]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-screenshot.png}

bash scripts/setup.sh
for p in xvfb imagemagick xauth x11-utils; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=" $p"
done
if [ -n "${missing:-}" ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target quillane >/dev/null

# Without a window manager the window has no frame: the screenshot is the
# client area, cut out of the screen at the window's place.
xvfb-run -a -s '-screen 0 1400x800x24' bash -c '
  ./build/bin/quillane &
  tool=$!
  geometry=""
  for _ in $(seq 50); do
    sleep 0.2
    geometry=$(xwininfo -name Quillane 2>/dev/null |
      awk "/Absolute upper-left X/ {x=\$4} /Absolute upper-left Y/ {y=\$4}
           /Width:/ {w=\$2} /Height:/ {h=\$2} END {if (w) print w \"x\" h \"+\" x \"+\" y}")
    [ -n "$geometry" ] && break
  done
  sleep 1
  import -window root -crop "${geometry:-1400x800+0+0}" +repage "$0"
  kill $tool
' "$out"
echo "screenshot: $out"
