#!/usr/bin/env bash
# Makes the README's pictures from the portrait in tests/data/people:
#   docs/screenshot.png  the real tool under a virtual X server, the portrait
#                        opened and whitened with the log curve at level 7;
#   docs/strip.png       the three methods at levels 2, 5 and 8, through the
#                        tool's own library.
set -euo pipefail
cd "$(dirname "$0")/.."
photo=$PWD/tests/data/people/python-matplotlib-data_grace_hopper.jpg

bash scripts/setup.sh
missing=""
for p in xvfb xauth xdotool imagemagick x11-utils; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=" $p"
done
[ -z "$missing" ] || DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target quillane quillane-strip >/dev/null
mkdir -p docs

./build/bin/quillane-strip "$photo" docs/strip.png 200

xvfb-run -a -s '-screen 0 1400x800x24' bash -c '
  ./build/bin/quillane &
  tool=$!
  for _ in $(seq 50); do
    sleep 0.2
    win=$(xdotool search --name "^Quillane$" 2>/dev/null | head -1) && [ -n "$win" ] && break
  done
  sleep 1
  eval "$(xdotool getwindowgeometry --shell "$win")"
  click() { xdotool mousemove $((X + $1)) $((Y + $2)) click 1; sleep 0.5; }
  click 45 638                      # 选择图像
  sleep 1
  xdotool type --delay 10 "$0"
  xdotool key Return
  sleep 2
  click 840 640                     # the method list: 使用Log曲线
  xdotool key Down Return
  sleep 0.5
  click 632 638; click 632 638      # the level: 7
  sleep 1
  import -window root -crop "${WIDTH}x${HEIGHT}+$X+$Y" +repage docs/screenshot.png
  kill $tool
' "$photo"
echo "docs/screenshot.png and docs/strip.png"
